/*
 * Shows an error's description in a message box without an icon.
 */
#include "kit/windowkit/DataGuard.h"

#include "kit/services/MessageBox.h"

namespace quorrin::app {

void reportDataError(const Error& error) {
    showMessage(error.description(), applicationTitle(), MessageIcon::None);
}

} // namespace quorrin::app
