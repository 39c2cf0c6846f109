#pragma once

#include "Harness.h"
#include "kit/export/SpreadsheetLauncher.h"

#include <QString>

namespace quorrin::bench {

// Removes a written workbook and gives its size, so that every run leaves the disk as it found it.
Checksum removeWorkbook(const QString& path);

// From the first use on, exports open nothing in the run: the workbook each one hands to the launcher
// is noted instead.
class CaughtWorkbooks {
public:
    CaughtWorkbooks();

    // The last workbook an export opened, removed; throws when there was none.
    Checksum removeLast();
};

} // namespace quorrin::bench
