/*
 * Holds the current note and the function that shows it in one static object, created on first
 * use.
 */
#include "kit/services/StatusNote.h"

#include <utility>

namespace quorrin::app {

namespace {

struct StatusNotes {
    QString current;
    StatusNoteShower shower;
};

StatusNotes& notes() {
    static StatusNotes notes;
    return notes;
}

} // namespace

void showStatusNote(const QString& note) {
    // Stored first, so that a shower asking for the current note gets this one.
    notes().current = note;
    if (notes().shower)
        notes().shower(note);
}

QString currentStatusNote() {
    return notes().current;
}

StatusNoteShower setStatusNoteShower(StatusNoteShower shower) {
    return std::exchange(notes().shower, std::move(shower));
}

} // namespace quorrin::app
