#include "data/DbError.h"

namespace quorrin::data {

DbError::DbError(std::int32_t number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number), description_(description) {}

} // namespace quorrin::data
