#pragma once

// Ending the program at once: no further window event and no unload step runs. It goes through a
// replaceable service so that tests can observe it instead of losing the test process.
//
// Rule for callers: call endProgramNow() and then return at once, doing nothing more. The real service
// never returns; a test's recorder does, and whatever the caller did afterwards would be a step the
// real program never takes.

#include <memory>

namespace quorrin::app {

class ProgramEndService {
public:
    virtual ~ProgramEndService() = default;
    virtual void endNow(int exitCode) = 0;
};

// Closes every database connection, flushes standard output and error and leaves the process with
// std::_Exit: no destructor, no event.
class ImmediateProgramEnd final : public ProgramEndService {
public:
    [[noreturn]] void endNow(int exitCode) override;
};

ProgramEndService& programEnd();
// Makes `service` the current one (null: the immediate end again) and returns the previous one.
std::unique_ptr<ProgramEndService> setProgramEndService(std::unique_ptr<ProgramEndService> service);

// Ends the program at once through the current service; see the rule above.
void endProgramNow(int exitCode);

} // namespace quorrin::app
