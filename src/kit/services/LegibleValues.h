#pragma once

class QWidget;

namespace quorrin::app {

// The windows disable their fields while browsing, so that nothing can be changed by mistake; Qt would
// then paint the values pale grey on grey. Every text box, combo box, date box and multi-line box
// under `root` keeps its normal text colour while disabled: still unchangeable, but readable. A text
// box without a tooltip of its own shows its whole text as its tooltip whenever the text is wider than
// the box (a long address), password boxes excepted.
void keepDisabledValuesLegible(QWidget& root);

} // namespace quorrin::app
