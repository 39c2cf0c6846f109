#include "ConnectionString.h"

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
} // namespace

QString forApplicationFolder(const QString& applicationFolder) {
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
           quotedIfNeeded(applicationFolder + QStringLiteral("\\DateBase\\DateBase.mdb")) +
           QStringLiteral(";Persist Security Info=False");
}

QString dataSource(const QString& connectionString) {
    const QString& s = connectionString;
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
        if (key.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0) {
            value.replace(QLatin1Char('\\'), QLatin1Char('/'));
            return value;
        }
    }
    return {};
}

} // namespace quorrin::data::ConnectionString
