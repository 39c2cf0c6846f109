#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace quorrin::bench {

// What a measured function read, summed, so that the compiler cannot drop the reading.
using Checksum = std::uint64_t;

// Our code and the baseline it is held against, doing the same work. beforeOurs and afterOurs run
// untimed around each run of ours: they set the state the measure is about (a cold cache, a cold
// memory pool) or wait for work that our code leaves running in the background; beforeBaseline and
// afterBaseline do the same around the baseline.
struct TimedComparison {
    std::string name;
    std::function<Checksum()> ours;
    std::function<Checksum()> baseline;
    std::function<void()> beforeOurs = {};
    std::function<void()> afterOurs = {};
    std::function<void()> beforeBaseline = {};
    std::function<void()> afterBaseline = {};
};

// Bytes that our code holds against the bytes of the data itself.
struct MemoryComparison {
    std::string name;
    std::function<double()> ours;
    std::function<double()> baseline;
};

// A figure that stands alone, in milliseconds: the longest stall of the UI thread.
struct MillisecondFigure {
    std::string name;
    std::function<double()> measure;
};

// The named measures of one run. Each area (recordsets, windows, export, queries) adds its own.
class Registry {
public:
    void add(TimedComparison comparison) { timed_.push_back(std::move(comparison)); }
    void add(MemoryComparison comparison) { memory_.push_back(std::move(comparison)); }
    void add(MillisecondFigure figure) { figures_.push_back(std::move(figure)); }

    // Prints a table of the absolute figures, then as its last lines "ratio NAME VALUE ±SPREAD" for
    // every timed measure (VALUE = ours / baseline, the median of paired runs; SPREAD the half-width of
    // the 95% confidence interval of that median), "mem NAME VALUE" for every memory measure and
    // "ms NAME VALUE" for every figure. With names given, only the measures of those names run.
    void runAll(std::ostream& out, const std::vector<std::string>& only = {}) const;

private:
    std::vector<TimedComparison> timed_;
    std::vector<MemoryComparison> memory_;
    std::vector<MillisecondFigure> figures_;
};

} // namespace quorrin::bench
