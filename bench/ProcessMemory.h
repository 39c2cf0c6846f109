#pragma once

#include <QString>
#include <cstddef>

namespace quorrin::bench {

// Bytes the allocator has handed out and not had back: small blocks, pooled chunks and mapped blocks.
std::size_t heapBytesInUse();

// Gives the allocator's free memory back to the system, so that the next allocations are cold.
void releaseFreeHeap();

// The process's resident set, in bytes.
double residentBytes();

// Drops the file's pages from the system's cache, as after a reboot (for files this user may read;
// no privilege needed). The -wal and -shm files beside it are dropped too.
void dropFromCache(const QString& filePath);

} // namespace quorrin::bench
