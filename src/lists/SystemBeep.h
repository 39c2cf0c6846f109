#pragma once

// The system beep, behind one replaceable function so that tests can hear it.

#include <functional>

namespace quorrin::lists {

using BeepFunction = std::function<void()>;

// Sounds the beep through the current function; QApplication::beep until one is set.
void systemBeep();

// Makes `beep` the current function (empty: the real beep again) and returns the previous one, so
// that a test can put it back.
BeepFunction setBeepFunction(BeepFunction beep);

} // namespace quorrin::lists
