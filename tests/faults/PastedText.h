#pragma once

// Text pasted into a window's text boxes, as a user does with Ctrl+V: through the clipboard, over
// whatever the box holds, cut by the box the way a paste is (QLineEdit's maxLength).
//
//     const Box code{"TxtCode", 10};
//     pasteInto(*child<QWidget>(&window, code.name), text);
//     ... keptByPaste(text, code.limit) is what the box should hold ...

#include <QString>

class QWidget;

namespace quorrin::faults {

// A text box of a window: its object name, the limit it has of its own in UTF-16 units (0: none), and
// whether it takes several lines. An editable combo box is a one-line box.
struct Box {
    const char* name;
    int limit = 0;
    bool multiLine = false;
};

// Puts `text` on the clipboard and pastes it over what the box holds: a line edit, an editable combo
// box or a multi-line box.
void pasteInto(QWidget& box, const QString& text);

// What the box holds: its text, the combo box's current text, the multi-line box's value.
QString textOf(const QWidget& box);

} // namespace quorrin::faults
