#pragma once

// The lines that fault_writer and the fault cases exchange. Texts travel as the hex of their UTF-8, so
// that quotes, control characters and line breaks pass unchanged; descriptions, which end a line, as
// UTF-8 with their line breaks made spaces.
//
//     session: open | add HEX | save | pending       replies: ok [FIELDS] | error NUMBER DESCRIPTION
//     burst:   one line per save that returned: its number
//     hold:    "holding" once the write transaction holds the lock, "released" after its commit

#include <QByteArray>
#include <QString>

namespace quorrin::faults::protocol {

inline QByteArray encodeText(const QString& text) {
    return text.toUtf8().toHex();
}
inline QString decodeText(const QByteArray& hex) {
    return QString::fromUtf8(QByteArray::fromHex(hex));
}

// The line from its word `index` (counted from 0, words separated by single spaces) to its end, and
// that word alone.
inline QByteArray wordsFrom(const QByteArray& line, int index) {
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype space = line.indexOf(' ', start);
        if (space < 0)
            return {};
        start = space + 1;
    }
    return line.mid(start);
}
inline QByteArray word(const QByteArray& line, int index) {
    const QByteArray rest = wordsFrom(line, index);
    return rest.left(rest.indexOf(' ') < 0 ? rest.size() : rest.indexOf(' '));
}

inline QByteArray okReply(const QByteArray& fields = {}) {
    return fields.isEmpty() ? QByteArrayLiteral("ok") : QByteArrayLiteral("ok ") + fields;
}
inline QByteArray errorReply(int number, const QString& description) {
    QString line = description;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QByteArrayLiteral("error ") + QByteArray::number(number) + ' ' + line.toUtf8();
}

inline constexpr char Holding[] = "holding";
inline constexpr char Released[] = "released";

// The table and code column that burst writes to; a burst's codes are "E" and the save's number.
inline constexpr char BurstTable[] = "员工评价";
inline constexpr char BurstColumn[] = "员工编号";
inline QString burstCode(long number) {
    return QStringLiteral("E%1").arg(number);
}

// The table and row that hold adds from "another program".
inline constexpr char HoldTable[] = "员工职务";
inline constexpr char HoldColumn[] = "员工职务";
inline QString heldRow() {
    return QStringLiteral("另一个程序保存的职务");
}

} // namespace quorrin::faults::protocol
