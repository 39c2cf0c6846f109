/*
 * Wraps SQLite's default VFS and keeps writes and truncations in a layer in memory, one per path,
 * until SQLite syncs the file. Reads lay that layer over the disk's content, syncFile carries it
 * to the underlying VFS, and a power cut throws it away apart from what the chosen kind of cut
 * lets through. SQLite calls the file and VFS methods as plain C functions, so they reach the
 * single FaultVfs through theVfs and ask it whether the disk still works. After a cut, reading,
 * writing, syncing and opening fail until restorePower.
 */
#include "FaultVfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

namespace quorrin::faults {

namespace {

// The size of a disk sector, the unit a power cut tears.
constexpr std::int64_t kSectorSize = 4096;

// Set by the constructor and cleared by the destructor. The callbacks use it without a check, so
// connections through this VFS have to be closed before the object goes.
FaultVfs* theVfs = nullptr;

// A file opened through the VFS; the underlying VFS's file follows it in the same allocation.
struct FaultFile {
    // Has to come first: SQLite hands back a pointer to this member, and faultFile casts it to the
    // whole FaultFile.
    sqlite3_file base;
    std::string* path; // the key of its unsynced layer
    sqlite3_file* real;
};

FaultFile& faultFile(sqlite3_file* file) {
    return *reinterpret_cast<FaultFile*>(file);
}
sqlite3_file* realOf(sqlite3_file* file) {
    return faultFile(file).real;
}
FaultVfs::UnsyncedLayer& layerOf(sqlite3_file* file) {
    return theVfs->layerOf(*faultFile(file).path);
}

// Closing does not sync: the layer stays under its path for whoever opens that path next.
int closeFile(sqlite3_file* file) {
    FaultFile& fault = faultFile(file);
    const int rc = fault.real->pMethods ? fault.real->pMethods->xClose(fault.real) : SQLITE_OK;
    delete fault.path;
    fault.path = nullptr;
    return rc;
}

// What of the file is on the disk: its size there, cut by a truncation not synced yet. No exception
// may pass through SQLite: none when its size cannot be read.
std::optional<std::int64_t> sizeOnDisk(sqlite3_file* file) {
    sqlite3_int64 size = 0;
    if (realOf(file)->pMethods->xFileSize(realOf(file), &size) != SQLITE_OK)
        return std::nullopt;
    const FaultVfs::UnsyncedLayer& layer = layerOf(file);
    // Bytes beyond a pending truncation are still on the disk but count as gone: 8192 bytes with a
    // truncation to 4096 give 4096.
    return layer.truncatedTo ? std::min<std::int64_t>(size, *layer.truncatedTo) : size;
}

// The size the file has with its unsynced layer.
std::optional<std::int64_t> layeredSize(sqlite3_file* file) {
    std::optional<std::int64_t> size = sizeOnDisk(file);
    if (size)
        for (const FaultVfs::PendingWrite& write : layerOf(file).writes)
            size = std::max<std::int64_t>(*size, write.offset + write.bytes.size());
    return size;
}

int readFile(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    if (!theVfs->allows(DiskOperation::Read))
        return SQLITE_IOERR_READ;
    const FaultVfs::UnsyncedLayer& layer = layerOf(file);
    auto* bytes = static_cast<char*>(buffer);
    // SQLite requires the part that a short read could not fill to be zero; this also fills gaps
    // between the disk's end and a later write.
    std::memset(bytes, 0, std::size_t(amount));
    const std::optional<std::int64_t> onDisk = sizeOnDisk(file);
    const std::optional<std::int64_t> size = layeredSize(file);
    if (!onDisk || !size)
        return SQLITE_IOERR_READ;
    // Only the part before the disk's end comes from the disk. With 4096 bytes there, a read of
    // 8192 at 0 takes 4096, and a read at 8192 takes none, as the negative difference is clamped
    // to 0.
    const std::int64_t fromDisk = std::clamp<std::int64_t>(*onDisk - offset, 0, amount);
    if (fromDisk > 0) {
        const int rc = realOf(file)->pMethods->xRead(realOf(file), bytes, int(fromDisk), offset);
        if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
            return rc;
    }
    // Applied in the order they were made, so a later write covers an earlier one. For a read of
    // 4096 at 4096 and a write of 4096 at 6144, the overlap is 6144 to 8192: 2048 bytes go to
    // position 2048 of the buffer.
    for (const FaultVfs::PendingWrite& write : layer.writes) {
        const std::int64_t begin = std::max<std::int64_t>(offset, write.offset);
        const std::int64_t end = std::min<std::int64_t>(offset + amount, write.offset + write.bytes.size());
        if (begin < end)
            std::memcpy(bytes + (begin - offset), write.bytes.constData() + (begin - write.offset),
                        std::size_t(end - begin));
    }
    return offset + amount > *size ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int writeFile(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    const QByteArray bytes(static_cast<const char*>(buffer), amount);
    // The power cut is asked first, so a write that allows then refuses has still used up one of
    // the writes before the cut.
    if (theVfs->powerFailsAt(*faultFile(file).path, offset, bytes) || !theVfs->allows(DiskOperation::Write))
        return SQLITE_IOERR_WRITE;
    layerOf(file).writes.push_back({offset, bytes});
    return SQLITE_OK;
}

int truncateFile(sqlite3_file* file, sqlite3_int64 size) {
    if (!theVfs->allows(DiskOperation::Write))
        return SQLITE_IOERR_TRUNCATE;
    const std::optional<std::int64_t> current = layeredSize(file);
    if (!current)
        return SQLITE_IOERR_TRUNCATE;
    if (size >= *current)
        return SQLITE_OK; // reads past the end see zeros anyway
    FaultVfs::UnsyncedLayer& layer = layerOf(file);
    // The smallest size wins: the disk's old bytes beyond it stay dead even if the file grew again
    // in between.
    layer.truncatedTo = std::min<std::int64_t>(size, layer.truncatedTo.value_or(size));
    for (FaultVfs::PendingWrite& write : layer.writes)
        if (write.offset + write.bytes.size() > size)
            write.bytes.truncate(std::max<qsizetype>(0, size - write.offset));
    return SQLITE_OK;
}

// The layer reaches the disk, then the underlying sync makes it durable.
int syncFile(sqlite3_file* file, int flags) {
    if (theVfs->powerIsOff())
        return SQLITE_IOERR_FSYNC;
    sqlite3_file* real = realOf(file);
    FaultVfs::UnsyncedLayer& layer = layerOf(file);
    // The truncation goes first, because writes made after it may lie beyond its size and would be
    // cut off if it came last.
    if (layer.truncatedTo)
        if (const int rc = real->pMethods->xTruncate(real, *layer.truncatedTo); rc != SQLITE_OK)
            return rc;
    for (const FaultVfs::PendingWrite& write : layer.writes)
        if (const int rc =
                real->pMethods->xWrite(real, write.bytes.constData(), int(write.bytes.size()), write.offset);
            rc != SQLITE_OK)
            return rc;
    // Emptied only once all writes have succeeded; after an error above the layer is still whole,
    // and the next sync writes it again from the start.
    layer = {};
    theVfs->noteSynced();
    return real->pMethods->xSync(real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    if (theVfs->powerIsOff())
        return SQLITE_IOERR_FSTAT;
    const std::optional<std::int64_t> layered = layeredSize(file);
    if (!layered)
        return SQLITE_IOERR_FSTAT;
    *size = *layered;
    return SQLITE_OK;
}

int lockFile(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xLock(realOf(file), level);
}
int unlockFile(sqlite3_file* file, int level) {
    return realOf(file)->pMethods->xUnlock(realOf(file), level);
}
int checkReservedLock(sqlite3_file* file, int* reserved) {
    return realOf(file)->pMethods->xCheckReservedLock(realOf(file), reserved);
}
int fileControl(sqlite3_file* file, int operation, void* argument) {
    if (operation == SQLITE_FCNTL_SIZE_HINT)
        return SQLITE_OK; // growing the file ahead would bypass the layer
    return realOf(file)->pMethods->xFileControl(realOf(file), operation, argument);
}
int sectorSize(sqlite3_file* file) {
    return realOf(file)->pMethods->xSectorSize(realOf(file));
}
int deviceCharacteristics(sqlite3_file* file) {
    return realOf(file)->pMethods->xDeviceCharacteristics(realOf(file));
}
// The shared memory of WAL mode is memory, not disk: it passes through.
int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return realOf(file)->pMethods->xShmMap(realOf(file), region, size, extend, memory);
}
int shmLock(sqlite3_file* file, int offset, int count, int flags) {
    return realOf(file)->pMethods->xShmLock(realOf(file), offset, count, flags);
}
void shmBarrier(sqlite3_file* file) {
    realOf(file)->pMethods->xShmBarrier(realOf(file));
}
int shmUnmap(sqlite3_file* file, int deleteFlag) {
    return realOf(file)->pMethods->xShmUnmap(realOf(file), deleteFlag);
}

// The entries are matched by position. xFetch and xUnfetch are null, as pages mapped from the real
// file would miss the layer's writes.
const sqlite3_io_methods kFileMethods = {
    2, // shared memory, no memory mapping
    closeFile, readFile,   writeFile,         truncateFile, syncFile,   fileSize,
    lockFile,  unlockFile, checkReservedLock, fileControl,  sectorSize, deviceCharacteristics,
    shmMap,    shmLock,    shmBarrier,        shmUnmap,     nullptr,    nullptr,
};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    FaultFile& fault = faultFile(file);
    // SQLite calls xClose only on a file whose pMethods is set, so it stays null until the open
    // has succeeded.
    fault.base.pMethods = nullptr;
    fault.real = reinterpret_cast<sqlite3_file*>(&fault + 1);
    sqlite3_vfs* underlying = theVfs->underlying();
    if (theVfs->powerIsOff())
        return SQLITE_CANTOPEN;
    const int rc = underlying->xOpen(underlying, name, fault.real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // With base.pMethods null SQLite will not call closeFile, so a half-opened real file has
        // to be closed here.
        if (fault.real->pMethods)
            fault.real->pMethods->xClose(fault.real);
        return rc;
    }
    // A file without a name (a temporary one) has a layer of its own.
    fault.path =
        new std::string(name ? name : "temporary " + std::to_string(reinterpret_cast<quintptr>(file)));
    fault.base.pMethods = &kFileMethods;
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDirectory) {
    if (theVfs->powerIsOff())
        return SQLITE_IOERR_DELETE;
    // Without this a new file of the same name would start with the old one's writes. The deletion
    // itself goes to the underlying VFS at once and does not wait for a sync.
    theVfs->dropLayer(name);
    return theVfs->underlying()->xDelete(theVfs->underlying(), name, syncDirectory);
}

int access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return theVfs->underlying()->xAccess(theVfs->underlying(), name, flags, result);
}
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return theVfs->underlying()->xFullPathname(theVfs->underlying(), name, size, out);
}
int randomness(sqlite3_vfs*, int size, char* out) {
    return theVfs->underlying()->xRandomness(theVfs->underlying(), size, out);
}
int sleep(sqlite3_vfs*, int microseconds) {
    return theVfs->underlying()->xSleep(theVfs->underlying(), microseconds);
}
int currentTime(sqlite3_vfs*, double* now) {
    return theVfs->underlying()->xCurrentTime(theVfs->underlying(), now);
}
int lastError(sqlite3_vfs*, int size, char* out) {
    return theVfs->underlying()->xGetLastError(theVfs->underlying(), size, out);
}

// What reaches the disk at the cut, written past SQLite: the power is off by then and the VFS's own
// methods refuse. Closing the descriptor drops the process's locks on the file, which matters no more:
// every connection to it fails from now on and is closed before the power comes back.
bool writeToDisk(const std::string& path, std::int64_t offset, const QByteArray& bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT; // the file was never made on the disk
    const bool written =
        ::pwrite(descriptor, bytes.constData(), std::size_t(bytes.size()), off_t(offset)) == bytes.size();
    ::close(descriptor);
    return written;
}

} // namespace

FaultVfs::FaultVfs(Registration registration) : vfs_(std::make_unique<sqlite3_vfs>()) {
    if (theVfs)
        throw std::logic_error("only one FaultVfs at a time");
    // Looked up before registering: afterwards the default could be this wrapper, which would then
    // call itself.
    underlying_ = sqlite3_vfs_find(nullptr);
    *vfs_ = sqlite3_vfs{};
    vfs_->iVersion = 1;
    // SQLite allocates szOsFile bytes per open file, so this has to cover the FaultFile and the
    // real file behind it.
    vfs_->szOsFile = int(sizeof(FaultFile)) + underlying_->szOsFile;
    vfs_->mxPathname = underlying_->mxPathname;
    vfs_->zName = Name;
    vfs_->xOpen = openFile;
    vfs_->xDelete = deleteFile;
    vfs_->xAccess = access;
    vfs_->xFullPathname = fullPathname;
    vfs_->xRandomness = randomness;
    vfs_->xSleep = sleep;
    vfs_->xCurrentTime = currentTime;
    vfs_->xGetLastError = lastError;
    theVfs = this;
    sqlite3_vfs_register(vfs_.get(), registration == Registration::AsDefault ? 1 : 0);
}

FaultVfs::~FaultVfs() {
    sqlite3_vfs_unregister(vfs_.get());
    // Unregistering the default makes another VFS the default; the one it wrapped, as before.
    sqlite3_vfs_register(underlying_, 1);
    theVfs = nullptr;
}

void FaultVfs::cutPowerAfterWrites(int writes, PowerCut how) {
    // With 2, two writes pass and the third triggers the cut; 0 cuts at the next write.
    writesBeforeCut_ = writes;
    cut_ = how;
}

void FaultVfs::restorePower() {
    // Writes dropped by the cut do not return. A cut that was armed but not reached is cancelled
    // as well.
    powerOff_ = false;
    writesBeforeCut_.reset();
}

void FaultVfs::failAfter(DiskOperation operation, int count) {
    failing_ = operation;
    operationsBeforeFailure_ = count;
}

void FaultVfs::heal() {
    failing_.reset();
}

bool FaultVfs::allows(DiskOperation operation) {
    if (powerOff_)
        return false;
    if (failing_ != operation)
        return true;
    // With a count of 2, two operations pass, and from the third on each one fails until heal.
    if (operationsBeforeFailure_ > 0) {
        --operationsBeforeFailure_;
        return true;
    }
    ++failures_;
    return false;
}

bool FaultVfs::powerFailsAt(const std::string& path, std::int64_t offset, const QByteArray& bytes) {
    if (powerOff_)
        return true;
    if (!writesBeforeCut_)
        return false;
    if (*writesBeforeCut_ > 0) {
        --*writesBeforeCut_;
        return false;
    }
    applyPowerCut(path, offset, bytes);
    return true;
}

void FaultVfs::applyPowerCut(const std::string& inFlightPath, std::int64_t offset, const QByteArray& bytes) {
    powerOff_ = true;
    writesBeforeCut_.reset();
    // Only SomeUnsyncedWritesKept lets held-back writes through, those at odd positions: of five,
    // numbered 0 to 4, writes 3 and 1 reach the disk in that order. Pending truncations are lost.
    for (const auto& [path, layer] : layers_) {
        if (cut_ != PowerCut::SomeUnsyncedWritesKept)
            continue;
        // The disk wrote out the later ones first: the order among unsynced writes is its own.
        for (std::size_t i = layer.writes.size(); i-- > 0;)
            if (i % 2 == 1)
                cutIsStaged_ &= writeToDisk(path, layer.writes[i].offset, layer.writes[i].bytes);
    }
    layers_.clear();
    if (cut_ == PowerCut::LastSectorTorn) {
        const std::int64_t end = offset + bytes.size();
        // Using end - 1 keeps a write that ends on a sector boundary in its own last sector, and
        // max stops a small write from starting before its offset. A write of 8192 at 0 has its
        // last sector at 4096; half of that sector is added, so 6144 bytes reach the disk.
        const std::int64_t lastSector = std::max(offset, (end - 1) / kSectorSize * kSectorSize);
        const std::int64_t torn = (lastSector - offset) + (end - lastSector) / 2;
        cutIsStaged_ &= writeToDisk(inFlightPath, offset, bytes.left(qsizetype(torn)));
    }
}

} // namespace quorrin::faults
