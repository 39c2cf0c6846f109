/*
 * Runs the registered measures and prints their results. For a timed comparison, runAll calls
 * measure, which collects pairs of timings through secondsOf until medianSpread is small enough or
 * a limit is reached; memory comparisons and single figures are taken once. Each result is printed
 * as soon as it is known and also kept as a short line, and these lines are written together at
 * the end.
 */
#include "Harness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace quorrin::bench {

namespace {

// Paired runs go on until the median ratio is known to within ±TargetSpread, or the measure has
// had its time (on the clock, its untimed preparations included); never fewer than MinRuns, so that
// even the slowest measure has a median and a spread.
constexpr int MinRuns = 7;
// Ceiling for quick measures whose ratio stays noisy. It is odd, so a full set of 301 has one
// middle value, values[150].
constexpr int MaxRuns = 301;
// Looked at after a whole pair, so a slow pair can carry a measure past it.
constexpr double SecondsPerMeasure = 20.0;
// An absolute distance on the ratio, not a share of it: 1.50 ± 0.03 meets it, and so does 0.40 ±
// 0.03.
constexpr double TargetSpread = 0.03;

// Volatile, so the compiler must carry out the addition and therefore the work behind it. The sum
// may wrap, which is well defined for an unsigned type.
volatile Checksum sink;

// The hooks run outside the two clock readings. An empty one is skipped, since calling an empty
// std::function throws.
double secondsOf(const std::function<Checksum()>& work, const std::function<void()>& before = {},
                 const std::function<void()>& after = {}) {
    if (before)
        before();
    const auto start = std::chrono::steady_clock::now();
    sink = sink + work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (after)
        after();
    return seconds;
}

// Takes a copy because sorting would break the pairing by index in Timing. The vector must not be
// empty: with n = 0 the index n / 2 - 1 would wrap round.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Half the width of the distribution-free 95% confidence interval of the median: the order
// statistics n/2 ± 0.98·√n of the sorted values.
double medianSpread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double n = double(values.size());
    const double reach = 0.98 * std::sqrt(n);
    // With n = 100 the reach is 9.8, so the bounds are values[40] and values[60]. With n = 7 it is
    // about 2.59, which gives 0 and, after clamping 7 to n - 1, 6: the whole range of the runs.
    const auto low = std::size_t(std::clamp(std::floor(n / 2 - reach), 0.0, n - 1));
    const auto high = std::size_t(std::clamp(std::ceil(n / 2 + reach), 0.0, n - 1));
    return (values[high] - values[low]) / 2;
}

// The three vectors run in step: index i belongs to the same pair in each. The median of ratios
// need not equal the quotient of the two medians.
struct Timing {
    std::vector<double> ours, baseline, ratios;
};

// Ours and the baseline run in pairs, each pair back to back and in alternating order, so that
// whatever the machine does meanwhile weighs on both; the ratio is the median of the pairs' ratios.
Timing measure(const TimedComparison& comparison) {
    const auto runOurs = [&comparison] {
        return secondsOf(comparison.ours, comparison.beforeOurs, comparison.afterOurs);
    };
    const auto runBaseline = [&comparison] {
        return secondsOf(comparison.baseline, comparison.beforeBaseline, comparison.afterBaseline);
    };
    runOurs(); // warm-up: fixtures made, code paged in
    runBaseline();
    Timing timing;
    // Read after the warm-up, so that building a fixture does not use up the measure's time.
    const auto began = std::chrono::steady_clock::now();
    for (int run = 0; run < MaxRuns; ++run) {
        double ours, baseline;
        if (run % 2 == 0) {
            ours = runOurs();
            baseline = runBaseline();
        } else {
            baseline = runBaseline();
            ours = runOurs();
        }
        timing.ours.push_back(ours);
        timing.baseline.push_back(baseline);
        timing.ratios.push_back(ours / baseline);
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // run + 1 is the number of pairs finished, so the earliest exit is after the seventh,
        // whatever the spread or the time.
        if (run + 1 >= MinRuns && (medianSpread(timing.ratios) <= TargetSpread || spent >= SecondsPerMeasure))
            break;
    }
    return timing;
}

// The fixed width keeps the columns aligned: 0.0123 s becomes 12.30 behind five spaces, then the
// unit.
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

// Leaves at least one space, so a name as long as its column or longer still stands apart from the
// next one. The width counts bytes, not characters.
std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 1, ' ');
}

} // namespace

void Registry::runAll(std::ostream& out, const std::vector<std::string>& only) const {
    const auto selected = [&only](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    // Gathered across the three loops and written last, so that the summary follows the tables
    // without a break.
    std::vector<std::string> lastLines;
    out << padded("measure", 32) << padded("runs", 6)
        << "     ours min  ours median    base min  base median  ratio  spread\n";
    for (const TimedComparison& comparison : timed_) {
        if (!selected(comparison.name))
            continue;
        const Timing timing = measure(comparison);
        const double ratio = median(timing.ratios);
        const double spread = medianSpread(timing.ratios);
        // Flushed after each row, so a long run shows its progress and keeps the finished rows if
        // a later measure throws.
        out << padded(comparison.name, 32) << padded(std::to_string(timing.ours.size()), 6)
            << milliseconds(*std::min_element(timing.ours.begin(), timing.ours.end()))
            << milliseconds(median(timing.ours))
            << milliseconds(*std::min_element(timing.baseline.begin(), timing.baseline.end()))
            << milliseconds(median(timing.baseline)) << "  " << figure(ratio) << "  ±" << figure(spread)
            << '\n'
            << std::flush;
        lastLines.push_back("ratio " + comparison.name + ' ' + figure(ratio) + " ±" + figure(spread));
    }
    out << '\n' << padded("memory", 38) << "         ours    baseline  ratio\n";
    for (const MemoryComparison& comparison : memory_) {
        if (!selected(comparison.name))
            continue;
        // Each side is asked once, ours first, with no warm-up or pairing as in the timed
        // measures.
        const double ours = comparison.ours();
        const double baseline = comparison.baseline();
        out << padded(comparison.name, 38) << megabytes(ours) << megabytes(baseline) << "  "
            << figure(ours / baseline) << '\n'
            << std::flush;
        lastLines.push_back("mem " + comparison.name + ' ' + figure(ours / baseline));
    }
    out << '\n' << padded("figure", 38) << "        value\n";
    for (const MillisecondFigure& figureMeasure : figures_) {
        if (!selected(figureMeasure.name))
            continue;
        const double value = figureMeasure.measure();
        out << padded(figureMeasure.name, 38) << "   " << figure(value) << " ms\n" << std::flush;
        lastLines.push_back("ms " + figureMeasure.name + ' ' + figure(value));
    }
    out << '\n';
    for (const std::string& line : lastLines)
        out << line << '\n';
}

} // namespace quorrin::bench
