#pragma once

// The program speaks Simplified Chinese whatever the system's locale: Qt's own texts (a text box's
// context menu, the calendar's month and day names, standard buttons) come from Qt's zh_CN
// translation, and dates are shown in the zh_CN locale. Run installChineseTexts() once at start-up,
// after the QApplication exists and before any window is made.

namespace quorrin::app {

// Returns whether Qt's translation was found (Debian's qt6-translations-l10n); without it Qt's own
// texts stay English and the program still runs.
bool installChineseTexts();

} // namespace quorrin::app
