#pragma once

#include <QMap>
#include <QString>
#include <optional>

namespace quorrin::app {

// The options of a libpq conninfo that have a value, by keyword, as libpq reads them; none when libpq
// cannot read the conninfo. libpq's own message is dropped: it may quote a part of the string, and with
// it a password.
std::optional<QMap<QString, QString>> conninfoValues(const QString& conninfo);

// libpq's defaults, from the environment (PGHOST, PGPORT, ...) or its built-in values, by keyword.
QMap<QString, QString> conninfoDefaults();

} // namespace quorrin::app
