#pragma once

namespace quorrin::app {

// Alt with a letter or digit is an access key. When no shortcut takes it (its button is hidden or
// disabled, or no control has that letter), Qt hands it on as an ordinary key press, and a text box
// would type the letter into the value it holds. From the first call on, such a key is swallowed with
// a beep wherever it would be typed. Calling it again changes nothing.
void guardAccessKeys();

} // namespace quorrin::app
