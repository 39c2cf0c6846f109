#include "kit/services/UntrappedError.h"

#include "kit/services/MessageBox.h"
#include "kit/services/ProgramEnd.h"

namespace quorrin::app {

void endOnUntrappedError(const std::exception& error) {
    // The data layer's errors carry their Chinese description as UTF-8 in what().
    showMessage(QString::fromUtf8(error.what()), applicationTitle(), MessageIcon::Error);
    endProgramNow(1);
}

} // namespace quorrin::app
