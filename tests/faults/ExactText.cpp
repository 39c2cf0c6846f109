/*
 * Carries texts into and out of SQL as the hex of their UTF-8, so that quotes, NUL characters and
 * collations cannot change them, and shortens long ones for printing.
 */
#include "ExactText.h"

#include <QCryptographicHash>

namespace quorrin::faults {

QString textLiteral(const QString& text) {
    // Hex digits hold no quote that could end the literal: a'b becomes X'612762'.
    return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(text.toUtf8().toHex()));
}

std::vector<QStringList> decodedRows(const test::TestDatabase& db, const QString& hexSql) {
    std::vector<QStringList> rows = db.rows(hexSql);
    for (QStringList& row : rows)
        for (QString& value : row)
            value = QString::fromUtf8(QByteArray::fromHex(value.toLatin1()));
    return rows;
}

QString fingerprint(const QString& text) {
    constexpr qsizetype kShownBytes = 40;
    const QByteArray utf8 = text.toUtf8();
    // Up to 80 bytes the hex is complete; from 81 on only the first and last 40 bytes are shown,
    // with a digest of the whole text.
    if (utf8.size() <= 2 * kShownBytes)
        return QString::fromLatin1(utf8.toHex(' '));
    const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("%1 UTF-16 units: %2 … %3 (sha256 %4)")
        .arg(text.size())
        .arg(QString::fromLatin1(utf8.left(kShownBytes).toHex(' ')),
             QString::fromLatin1(utf8.right(kShownBytes).toHex(' ')), QString::fromLatin1(digest));
}

QStringList fingerprints(const QStringList& texts) {
    QStringList result;
    for (const QString& text : texts)
        result << fingerprint(text);
    return result;
}

} // namespace quorrin::faults
