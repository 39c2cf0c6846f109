#pragma once

// An SQLite VFS that stands between SQLite and the disk and stages the disk's faults, as SQLite's own
// crash tests do. It wraps the default (unix) VFS and, like a disk's cache, keeps every write that no
// sync has followed in a layer of its own: reads see it, the file does not. Then:
//
//   - a power cut after a number of writes: the layer is thrown away (or part of it reaches the disk,
//     or the write in flight is torn in its last sector), and every file opened through the VFS fails
//     from then on, as a machine without power does, until the power is back;
//   - a failing disk: reads or writes fail after a number of them, until the disk is healed.
//
//     FaultVfs vfs;                             // registered for as long as it lives
//     connection.setVfsName(FaultVfs::Name);
//     vfs.cutPowerAfterWrites(40, PowerCut::LastSectorTorn);
//     ... saves until one fails, every connection closed ...
//     vfs.restorePower();
//
// One thread at a time: the fault cases drive SQLite from the test's thread only.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3_vfs;

namespace quorrin::faults {

enum class PowerCut {
    UnsyncedWritesLost,     // nothing that was not synced reaches the disk
    SomeUnsyncedWritesKept, // the disk had written out every other unsynced write, in any order
    LastSectorTorn,         // unsynced writes lost; the write in flight reached the disk up to the
                            // middle of its last sector
};

enum class DiskOperation { Read, Write };

class FaultVfs {
public:
    static constexpr char Name[] = "quorrin-faults";

    enum class Registration { Named, AsDefault };
    // AsDefault: every connection opened without a VFS name goes through it, the program's too.
    explicit FaultVfs(Registration registration = Registration::Named);
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // The power goes off when the write after the next `writes` arrives.
    void cutPowerAfterWrites(int writes, PowerCut how);
    bool powerIsOff() const { return powerOff_; }
    // False when a write that the cut lets reach the disk could not be made.
    bool cutIsStaged() const { return cutIsStaged_; }
    // The power is back; the files hold what had reached the disk.
    void restorePower();

    // Operations of `operation`'s kind fail once `count` more of them succeeded, until heal().
    void failAfter(DiskOperation operation, int count);
    void heal();
    int failures() const { return failures_; }

    // Syncs that went through the VFS since it was made.
    int syncs() const { return syncs_; }

    // For the VFS's own file methods.
    struct PendingWrite {
        std::int64_t offset;
        QByteArray bytes;
    };
    // A file's writes not synced yet and the size a truncation gave it meanwhile; shared by every
    // handle on the file, as the system's cache is.
    struct UnsyncedLayer {
        std::vector<PendingWrite> writes;
        std::optional<std::int64_t> truncatedTo;
    };
    UnsyncedLayer& layerOf(const std::string& path) { return layers_[path]; }
    void dropLayer(const std::string& path) { layers_.erase(path); }
    // Counts the operation; false when it must fail (the power is off, or the disk fails).
    bool allows(DiskOperation operation);
    // Called at each write before it is held: true when the power goes off with this write.
    bool powerFailsAt(const std::string& path, std::int64_t offset, const QByteArray& bytes);
    sqlite3_vfs* underlying() const { return underlying_; }
    void noteSynced() { ++syncs_; }

private:
    void applyPowerCut(const std::string& inFlightPath, std::int64_t offset, const QByteArray& bytes);

    std::unique_ptr<sqlite3_vfs> vfs_;
    sqlite3_vfs* underlying_ = nullptr;
    std::map<std::string, UnsyncedLayer> layers_;
    std::optional<int> writesBeforeCut_;
    PowerCut cut_ = PowerCut::UnsyncedWritesLost;
    bool powerOff_ = false;
    bool cutIsStaged_ = true;
    std::optional<DiskOperation> failing_;
    int operationsBeforeFailure_ = 0;
    int failures_ = 0;
    int syncs_ = 0;
};

} // namespace quorrin::faults
