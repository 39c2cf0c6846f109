#pragma once

// What an error that no handler traps does: its text is shown and the program ends at once. Qt code
// may not let an exception leave a slot or an event handler, so each boundary where such an error can
// arrive catches it and passes it here.

#include <exception>

namespace quorrin::app {

// Shows the error's text (error icon, title "Quorrin") and ends the program at once with exit code 1.
// As with endProgramNow(), the caller returns at once afterwards.
void endOnUntrappedError(const std::exception& error);

} // namespace quorrin::app
