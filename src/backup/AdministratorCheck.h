#pragma once

#include <QString>

namespace quorrin::app {

// Whether `name` and `password` (surrounding spaces removed, as at the login) are those of an account
// whose privilege is exactly "Administrators". The password is checked against its stored hash, and
// an unknown name costs as long as a known one. Throws data::DbError.
bool isAdministrator(const QString& name, const QString& password);

} // namespace quorrin::app
