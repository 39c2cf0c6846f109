/*
 * Keeps the message twice: as UTF-8 for what(), and as the QString for message().
 */
#include "import/readers/ImportError.h"

namespace quorrin::import {

ImportError::ImportError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

} // namespace quorrin::import
