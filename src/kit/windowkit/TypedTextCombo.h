#pragma once

class QComboBox;

namespace quorrin::app {

// Makes `combo` an editable combo box whose text is exactly what the user typed or picked, the rule
// for every editable combo box of the program: windows read and store the text that stands in the box.
//
// Qt's editable combo box completes typed text inline from its list and, on Enter or when the focus
// leaves, swaps a text for a list entry that matches it ignoring letter case. Here the list only
// suggests: while the user types, the entries that begin with the text, in any letter case, drop down
// in a popup, and the text changes only when the user picks one of them there (Enter on an entry, or a
// click) or in the combo's own list, which then reports the pick as `activated`. Moving through the
// popup changes nothing, and Enter never adds the typed text to the list. Call it once, before the list
// is filled; the combo keeps its model.
void makeTypedTextCombo(QComboBox& combo);

// After the combo of such a box was given a new model: the suggestions come from it from now on.
void followComboModel(QComboBox& combo);

} // namespace quorrin::app
