#include "Harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>

namespace quorrin::bench {

namespace {

// Enough runs for a stable median, bounded so that the slowest measure stays within seconds.
constexpr int MinRuns = 5;
constexpr int MaxRuns = 51;
constexpr double SecondsPerMeasure = 3.0;

volatile Checksum sink;

double secondsOf(const std::function<Checksum()>& work) {
    const auto start = std::chrono::steady_clock::now();
    sink = sink + work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Timing {
    std::vector<double> ours, baseline, ratios;
};

// Ours and the baseline run in pairs, each pair back to back and in alternating order, so that
// whatever the machine does meanwhile weighs on both; the ratio is the median of the pairs' ratios.
Timing measure(const TimedComparison& comparison) {
    const double warmUp = secondsOf(comparison.ours) + secondsOf(comparison.baseline);
    const int runs = std::clamp(int(SecondsPerMeasure / std::max(warmUp, 1e-6)), MinRuns, MaxRuns);
    Timing timing;
    for (int run = 0; run < runs; ++run) {
        double ours, baseline;
        if (run % 2 == 0) {
            ours = secondsOf(comparison.ours);
            baseline = secondsOf(comparison.baseline);
        } else {
            baseline = secondsOf(comparison.baseline);
            ours = secondsOf(comparison.ours);
        }
        timing.ours.push_back(ours);
        timing.baseline.push_back(baseline);
        timing.ratios.push_back(ours / baseline);
    }
    return timing;
}

std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%10.2f ms", seconds * 1000);
    return text;
}

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%10.2f MB", bytes / (1024 * 1024));
    return text;
}

std::string figure(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 1, ' ');
}

} // namespace

void Registry::runAll(std::ostream& out, const std::vector<std::string>& only) const {
    const auto selected = [&only](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    std::vector<std::string> lastLines;
    out << padded("measure", 32) << padded("runs", 6)
        << "     ours min  ours median    base min  base median  ratio\n";
    for (const TimedComparison& comparison : timed_) {
        if (!selected(comparison.name))
            continue;
        const Timing timing = measure(comparison);
        const double ratio = median(timing.ratios);
        out << padded(comparison.name, 32) << padded(std::to_string(timing.ours.size()), 6)
            << milliseconds(*std::min_element(timing.ours.begin(), timing.ours.end()))
            << milliseconds(median(timing.ours))
            << milliseconds(*std::min_element(timing.baseline.begin(), timing.baseline.end()))
            << milliseconds(median(timing.baseline)) << "  " << figure(ratio) << '\n'
            << std::flush;
        lastLines.push_back("ratio " + comparison.name + ' ' + figure(ratio));
    }
    out << '\n' << padded("memory", 38) << "         ours    baseline  ratio\n";
    for (const MemoryComparison& comparison : memory_) {
        if (!selected(comparison.name))
            continue;
        const double ours = comparison.ours();
        const double baseline = comparison.baseline();
        out << padded(comparison.name, 38) << megabytes(ours) << megabytes(baseline) << "  "
            << figure(ours / baseline) << '\n';
        lastLines.push_back("mem " + comparison.name + ' ' + figure(ours / baseline));
    }
    out << '\n';
    for (const std::string& line : lastLines)
        out << line << '\n';
}

} // namespace quorrin::bench
