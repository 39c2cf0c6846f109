/*
 * Reads the process's memory use from glibc and the kernel, and empties the heap's and the page
 * cache's spare memory so that a measure can start cold.
 */
#include "ProcessMemory.h"

#include <QFile>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace quorrin::bench {

std::size_t heapBytesInUse() {
    // uordblks leaves out blocks that malloc mapped on their own, so hblkhd is added.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void releaseFreeHeap() {
    malloc_trim(0);
}

double residentBytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    // The first two fields are total and resident size, counted in pages.
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

// Dirty pages are written back first, because the kernel's advice does not drop them; a file that
// cannot be opened is passed over.
void dropFromCache(const QString& filePath) {
    for (const QString& path :
         {filePath, filePath + QStringLiteral("-wal"), filePath + QStringLiteral("-shm")}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace quorrin::bench
