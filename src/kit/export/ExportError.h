#pragma once

#include "data/Error.h"

namespace quorrin::app {

// A failed export step, with a Chinese sentence the window shows as it stands.
class ExportError : public Error {
public:
    using Error::Error;
};

} // namespace quorrin::app
