#include "kit/database/ServerIdentity.h"

#include "kit/database/ConninfoValues.h"

namespace quorrin::app {

using namespace Qt::StringLiterals;

QString serverDatabaseIdentity(const QString& conninfo) {
    const std::optional<QMap<QString, QString>> given = conninfoValues(conninfo);
    if (!given)
        return {};
    QMap<QString, QString> values = conninfoDefaults();
    values.insert(*given);
    QString host = values.value(u"host"_s);
    if (host.isEmpty())
        host = values.value(u"hostaddr"_s);
    // Without a database name, libpq connects to the database named as the user.
    QString database = values.value(u"dbname"_s);
    if (database.isEmpty())
        database = values.value(u"user"_s);
    return u"host=%1\nport=%2\ndbname=%3"_s.arg(host, values.value(u"port"_s), database);
}

} // namespace quorrin::app
