/*
 * Tells whether a row holds nothing but whitespace; a row without cells counts as blank.
 */
#include "import/readers/SourceRow.h"

#include <algorithm>

namespace quorrin::import {

bool SourceRow::isBlank() const {
    return std::all_of(cells.begin(), cells.end(),
                       [](const SourceCell& cell) { return cell.text.trimmed().isEmpty(); });
}

} // namespace quorrin::import
