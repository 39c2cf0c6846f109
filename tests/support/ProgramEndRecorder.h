#pragma once

// Replaces the end of the program for as long as it lives: endProgramNow() records its exit code and
// returns, so the test goes on and can check that the program would have ended.

#include "kit/services/ProgramEnd.h"

#include <memory>
#include <vector>

namespace quorrin::test {

class ProgramEndRecorder {
public:
    ProgramEndRecorder() : previous_(app::setProgramEndService(std::make_unique<Service>(*this))) {}
    ~ProgramEndRecorder() { app::setProgramEndService(std::move(previous_)); }
    ProgramEndRecorder(const ProgramEndRecorder&) = delete;
    ProgramEndRecorder& operator=(const ProgramEndRecorder&) = delete;

    bool ended() const { return !exitCodes_.empty(); }
    // One entry per call, in order.
    const std::vector<int>& exitCodes() const { return exitCodes_; }

private:
    class Service final : public app::ProgramEndService {
    public:
        explicit Service(ProgramEndRecorder& recorder) : recorder_(recorder) {}
        void endNow(int exitCode) override { recorder_.exitCodes_.push_back(exitCode); }

    private:
        ProgramEndRecorder& recorder_;
    };

    std::vector<int> exitCodes_;
    std::unique_ptr<app::ProgramEndService> previous_;
};

} // namespace quorrin::test
