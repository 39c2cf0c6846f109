#pragma once

class QWidget;

namespace quorrin::app {

// The rules every one-line text box under `root` keeps, whatever its window (safe to call again):
// - a limit counts UTF-16 units, and a paste cut at the limit must not keep half of a character
//   outside the Basic Multilingual Plane (it would be stored as '?'): such a half is dropped;
// - a box without a limit of its own takes text of any length, rather than Qt's default 32,767.
void applyTextBoxRules(QWidget& root);

} // namespace quorrin::app
