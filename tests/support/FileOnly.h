#pragma once

#include "TestDatabase.h"

#include <QTest>

// For a window test of what only a database file has (its lock, its path, the statements SQLite
// runs): skipped when the tests run on a server, where the same window is tested by the rest.
#define QUORRIN_QSKIP_UNLESS_FILE(what)                                                                      \
    if (::quorrin::test::TestDatabase::engineUnderTest() == ::quorrin::test::Engine::Server)                 \
    QSKIP(what ": only a database file has it, skipped on a server")

// Its twin for a window test of what only a server has (restarted or stopped under the program):
// skipped when the tests run on a database file.
#define QUORRIN_QSKIP_UNLESS_SERVER(what)                                                                    \
    if (::quorrin::test::TestDatabase::engineUnderTest() != ::quorrin::test::Engine::Server)                 \
    QSKIP(what ": only a server has it, skipped on a database file")
