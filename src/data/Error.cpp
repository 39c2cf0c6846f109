/*
 * Converts the text once, at construction, so that reading it later cannot throw.
 */
#include "data/Error.h"

namespace quorrin {

Error::Error(const QString& description)
    : std::runtime_error(description.toStdString()), description_(description) {}

} // namespace quorrin
