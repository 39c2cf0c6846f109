/*
 * Keeps the number unchecked; the class's tests later compare it with ErrorNumber's codes.
 */
#include "data/DbError.h"

namespace quorrin::data {

DbError::DbError(std::int32_t number, const QString& description) : Error(description), number_(number) {}

} // namespace quorrin::data
