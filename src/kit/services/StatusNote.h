#pragma once

// A note for the user that needs no answer, such as where an export was written. The main window shows
// it in its status bar until the next command; without one (in tests of a single window) the note is
// kept for whoever asks.

#include <QString>
#include <functional>

namespace quorrin::app {

using StatusNoteShower = std::function<void(const QString& note)>;

// Shows `note` (an empty one clears it) and keeps it as the current note.
void showStatusNote(const QString& note);
// The note shown last, until cleared.
QString currentStatusNote();

// Makes `shower` the one that shows notes (null: none) and returns the previous one.
StatusNoteShower setStatusNoteShower(StatusNoteShower shower);

} // namespace quorrin::app
