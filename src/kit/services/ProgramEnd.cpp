#include "kit/services/ProgramEnd.h"

#include "data/Connection.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quorrin::app {

namespace {

std::unique_ptr<ProgramEndService>& current() {
    static std::unique_ptr<ProgramEndService> service = std::make_unique<ImmediateProgramEnd>();
    return service;
}

} // namespace

void ImmediateProgramEnd::endNow(int exitCode) {
    // No destructor runs after this: closing the connections here is what leaves the database file
    // complete on its own, without a -wal beside it that holds the newest saves.
    data::Connection::closeEveryConnection();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

ProgramEndService& programEnd() {
    return *current();
}

std::unique_ptr<ProgramEndService> setProgramEndService(std::unique_ptr<ProgramEndService> service) {
    if (!service)
        service = std::make_unique<ImmediateProgramEnd>();
    return std::exchange(current(), std::move(service));
}

void endProgramNow(int exitCode) {
    programEnd().endNow(exitCode);
}

} // namespace quorrin::app
