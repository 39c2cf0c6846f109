#pragma once

// A disk that fills up: a small tmpfs mounted on a folder, and a file that takes its free space.

#include <QString>
#include <QtGlobal>

namespace quorrin::faults {

// Mounts a tmpfs of `bytes` on `folder` for as long as the object lives. Needs root; unmounted at
// destruction, lazily when a file on it is still open.
class MountGuard {
public:
    MountGuard(const QString& folder, qint64 bytes);
    ~MountGuard();
    MountGuard(const MountGuard&) = delete;
    MountGuard& operator=(const MountGuard&) = delete;

    // Empty when mounted; otherwise why not, for the skip message.
    const QString& unavailableReason() const { return unavailable_; }

private:
    QString folder_;
    QString unavailable_;
};

// Takes the free space of the filesystem that holds `filePath`, all but `keepFree` bytes, for as long
// as it lives or until release().
class DiskFiller {
public:
    DiskFiller(const QString& filePath, qint64 keepFree);
    ~DiskFiller() { release(); }
    DiskFiller(const DiskFiller&) = delete;
    DiskFiller& operator=(const DiskFiller&) = delete;

    // Whether the disk was filled as asked.
    bool isFilled() const { return filled_; }
    void release();

private:
    QString filePath_;
    bool filled_ = false;
};

} // namespace quorrin::faults
