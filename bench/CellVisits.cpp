/*
 * Sums a whole recordset row by row, taking both counts once before the loops; an empty one gives
 * 0.
 */
#include "CellVisits.h"

#include "data/Recordset.h"

namespace quorrin::bench {

Checksum visitEveryCell(const data::Recordset& recordset) {
    Checksum sum = 0;
    const long rows = recordset.recordCount();
    const int columns = recordset.fieldCount();
    for (long row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            sum += touch(recordset.cellAt(row, column));
    return sum;
}

} // namespace quorrin::bench
