#include "data/ConnectionString.h"

#include <QFileInfo>

namespace quorrin::data::ConnectionString {

namespace {
// Values that hold a separator or a quote are written in double quotes, inner quotes doubled.
QString quotedIfNeeded(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && value.trimmed() == value)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Backslashes are the connection string's separators, as in its own "\DateBase\DateBase.mdb". Yet a
// folder name here may hold a backslash of its own: a leading folder that exists as written keeps
// its backslashes, unless the path with every backslash a separator names a file.
QString filePathOf(const QString& written) {
    QString separated = written;
    separated.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!written.contains(QLatin1Char('\\')) || QFileInfo::exists(separated))
        return separated;
    for (qsizetype cut = written.lastIndexOf(QLatin1Char('\\')); cut > 0;
         cut = written.lastIndexOf(QLatin1Char('\\'), cut - 1)) {
        const QString folder = written.left(cut);
        if (folder.contains(QLatin1Char('\\')) && QFileInfo(folder).isDir())
            return folder + separated.mid(cut);
    }
    return separated;
}

} // namespace

QString forApplicationFolder(const QString& applicationFolder) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
           quotedIfNeeded(applicationFolder + QStringLiteral("\\DateBase\\DateBase.mdb")) +
           QStringLiteral(";Persist Security Info=False");
}

namespace {
// The value of `wanted` (matched ignoring case; optionally in double quotes, inner quotes doubled),
// or an empty text when the string has no such key.
QString valueOf(const QString& s, QLatin1String wanted) {
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype equals = s.indexOf(QLatin1Char('='), i);
        if (equals < 0)
            break;
        const QString key = s.mid(i, equals - i).trimmed();
        qsizetype j = equals + 1;
        while (j < s.size() && s.at(j) == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < s.size() && s.at(j) == QLatin1Char('"')) {
            for (++j; j < s.size(); ++j) {
                if (s.at(j) == QLatin1Char('"')) {
                    if (j + 1 < s.size() && s.at(j + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s.at(j);
            }
            const qsizetype semicolon = s.indexOf(QLatin1Char(';'), j);
            i = semicolon < 0 ? s.size() : semicolon + 1;
        } else {
            const qsizetype semicolon = s.indexOf(QLatin1Char(';'), j);
            value = s.mid(j, semicolon < 0 ? -1 : semicolon - j).trimmed();
            i = semicolon < 0 ? s.size() : semicolon + 1;
        }
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}
} // namespace

QString dataSource(const QString& connectionString) {
    return filePathOf(valueOf(connectionString, QLatin1String("Data Source")));
}

QString forServer(const QString& conninfo) {
    QString quoted = conninfo;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("Provider=PostgreSQL;Server=\"") + quoted + QLatin1Char('"');
}

QString server(const QString& connectionString) {
    return valueOf(connectionString, QLatin1String("Server"));
}

} // namespace quorrin::data::ConnectionString
