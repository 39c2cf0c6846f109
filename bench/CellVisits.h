#pragma once

#include "Harness.h"
#include "data/CellStore.h"

#include <cstddef>

namespace quorrin::data {
class Recordset;
}

namespace quorrin::bench {

// What a reader of a cell sums: its size and first byte, so that every cell must really be read.
inline Checksum touch(const char* bytes, std::size_t size) {
    return size + (size ? static_cast<unsigned char>(bytes[0]) : 0);
}

inline Checksum touch(const data::CellView& cell) {
    return touch(cell.data, cell.size);
}

// Every field of every row, read in place through cellAt.
Checksum visitEveryCell(const data::Recordset& recordset);

} // namespace quorrin::bench
