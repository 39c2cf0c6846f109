/*
 * Copies libpq's option arrays into maps of keyword to value, so that callers hold nothing that
 * libpq allocated.
 */
#include "kit/database/ConninfoValues.h"

#include <libpq-fe.h>
#include <memory>

namespace quorrin::app {

namespace {

struct ConninfoOptionsDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using ConninfoOptions = std::unique_ptr<PQconninfoOption, ConninfoOptionsDeleter>;

QMap<QString, QString> valuesOf(const ConninfoOptions& options) {
    QMap<QString, QString> values;
    // The array ends at an entry whose keyword is null. A null array, as PQconndefaults returns
    // when memory runs out, gives an empty map.
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val && *option->val)
            values.insert(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
    }
    return values;
}

} // namespace

std::optional<QMap<QString, QString>> conninfoValues(const QString& conninfo) {
    char* message = nullptr;
    const ConninfoOptions options(PQconninfoParse(conninfo.toUtf8().constData(), &message));
    // libpq allocates the message when parsing fails; on success it is null, which PQfreemem
    // accepts.
    PQfreemem(message);
    if (!options)
        return std::nullopt;
    return valuesOf(options);
}

QMap<QString, QString> conninfoDefaults() {
    return valuesOf(ConninfoOptions(PQconndefaults()));
}

} // namespace quorrin::app
