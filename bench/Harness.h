#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace quorrin::bench {

// What a measured function read, summed, so that the compiler cannot drop the reading.
using Checksum = std::uint64_t;

// Our code and the baseline it is held against, doing the same work.
struct TimedComparison {
    std::string name;
    std::function<Checksum()> ours;
    std::function<Checksum()> baseline;
};

// Bytes that our code holds against the bytes of the data itself.
struct MemoryComparison {
    std::string name;
    std::function<double()> ours;
    std::function<double()> baseline;
};

// The named measures of one run. Each area (recordsets, windows, export, queries) adds its own.
class Registry {
public:
    void add(TimedComparison comparison) { timed_.push_back(std::move(comparison)); }
    void add(MemoryComparison comparison) { memory_.push_back(std::move(comparison)); }

    // Prints a table of the absolute figures, then as its last lines "ratio NAME VALUE" for every
    // timed measure and "mem NAME VALUE" for every memory measure (VALUE = ours / baseline).
    // With names given, only the measures of those names run.
    void runAll(std::ostream& out, const std::vector<std::string>& only = {}) const;

private:
    std::vector<TimedComparison> timed_;
    std::vector<MemoryComparison> memory_;
};

} // namespace quorrin::bench
