#pragma once

#include "TestDatabase.h"

#include <memory>

namespace quorrin::test {

// Another writer's lock on the whole database while the object lives, or until release(): on a file
// its write transaction (BEGIN IMMEDIATE); on a server another workstation's transaction holding the
// program's five tables in EXCLUSIVE mode. Others read on; every write waits for it.
class WriteLock {
public:
    explicit WriteLock(const TestDatabase& db); // throws std::runtime_error when it cannot lock
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock();

    void release();

    struct Holder; // what holds it, on each engine

private:
    std::unique_ptr<Holder> holder_;
};

} // namespace quorrin::test
