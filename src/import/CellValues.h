#pragma once

// How the cells of a file become values of the table: dates from serial numbers or the written forms
// clerks use, and text from text or numeric cells without losing leading zeros or digits.

#include "import/readers/SourceRow.h"

#include <QDate>
#include <QString>
#include <optional>

namespace quorrin::import {

// A date from a spreadsheet serial number (a numeric cell, or a text of digits; a fraction, the time of
// day, is dropped) or from the text "yyyy-MM-dd", "yyyy/M/d" or "yyyy年M月d日" (surrounding spaces
// ignored), each optionally followed by a time of day, as the program's own export writes dates
// ("2023-01-05 00:00:00"); the time is dropped. Empty when the cell holds no such date.
std::optional<QDate> dateFromCell(const SourceCell& cell, DateSystem system);

// The text a text column receives. A text cell gives its text; a numeric cell the number in plain
// digits ("1.5E+3" → "1500"). Empty, with `lostDigits` set, when the number has more significant digits
// than a spreadsheet keeps (15): an 18-digit identity number stored as a number has lost its last ones.
QString textFromCell(const SourceCell& cell, bool* lostDigits);

} // namespace quorrin::import
