#pragma once

// One running copy of the program per database file. The lock is an flock on a small file in the
// user's private runtime folder ($XDG_RUNTIME_DIR, or a folder of mode 0700 in the user's cache), named from
// the database file's device and inode, so that every path to the file (a link, another mount of the
// same folder) meets the same lock. The database file itself is only looked at (stat), never opened:
// SQLite is the only one that opens it. The kernel releases the lock when the process ends in any
// way, a crash included, so no stale lock ever blocks the next start.
//
// A database on a server has its lock in the same folder, named from a digest of the host, port and
// database name the conninfo reaches (never the user or the password): one copy per database on each
// workstation, while other workstations, with locks of their own, work on it at the same time.

#include <QString>
#include <cstdint>
#include <memory>

namespace quorrin::app {

// A database on a PostgreSQL server, named by a libpq conninfo.
struct ServerDatabase {
    QString conninfo;
};

class RunningCopyLock {
public:
    enum class State {
        Held,              // this object holds the lock until it goes
        HeldByAnotherCopy, // another running copy has the file open
        NoFile,            // there is no file to lock; opening it will say so
        Unavailable,       // the lock could not be made; reason() says why
    };

    explicit RunningCopyLock(const QString& databaseFile);
    explicit RunningCopyLock(const ServerDatabase& server);
    ~RunningCopyLock();
    RunningCopyLock(const RunningCopyLock&) = delete;
    RunningCopyLock& operator=(const RunningCopyLock&) = delete;

    State state() const { return state_; }
    const QString& reason() const { return reason_; }
    // The identity of the database file the lock stands for.
    bool isFor(const QString& databaseFile) const;
    bool isFor(const ServerDatabase& server) const;

    // The folder of the lock files: $XDG_RUNTIME_DIR when it is set, else ~/.cache/quorrin.
    static QString lockFolder();
    // The lock file that stands for the database file; empty when there is no such file.
    static QString lockFileFor(const QString& databaseFile);
    // The lock file that stands for the server's database; empty when the conninfo cannot be read.
    static QString lockFileForServer(const ServerDatabase& server);

private:
    static QString lockFileName(std::uint64_t device, std::uint64_t inode);
    void lock(const QString& lockFile);

    State state_ = State::NoFile;
    QString reason_;
    QString lockFile_;
    int fd_ = -1;
};

// Start-up's guard: takes the lock for `databaseFile` and keeps it for the rest of the run (a lock
// already held by this process for the same file is kept). Returns the lock's state.
RunningCopyLock::State holdRunningCopyLock(const QString& databaseFile, QString* reason = nullptr);
RunningCopyLock::State holdRunningCopyLock(const ServerDatabase& server, QString* reason = nullptr);
// Lets go of the lock that holdRunningCopyLock keeps: the end of a run, when runs follow one another
// in one process, as in tests.
void releaseRunningCopyLock();

} // namespace quorrin::app
