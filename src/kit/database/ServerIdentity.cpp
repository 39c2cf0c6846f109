#include "kit/database/ServerIdentity.h"

#include <QMap>
#include <libpq-fe.h>
#include <memory>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

struct ConninfoOptionsDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using ConninfoOptions = std::unique_ptr<PQconninfoOption, ConninfoOptionsDeleter>;

// The options that have a value, by keyword.
QMap<QString, QString> valuesOf(const ConninfoOptions& options) {
    QMap<QString, QString> values;
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val && *option->val)
            values.insert(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
    }
    return values;
}

} // namespace

QString serverDatabaseIdentity(const QString& conninfo) {
    char* message = nullptr;
    const ConninfoOptions given(PQconninfoParse(conninfo.toUtf8().constData(), &message));
    PQfreemem(message);
    if (!given)
        return {};
    const ConninfoOptions defaults(PQconndefaults());
    QMap<QString, QString> values = valuesOf(defaults);
    values.insert(valuesOf(given));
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
