#pragma once

#include <cstdint>
#include <iterator>

namespace quorrin::tools {

// A small deterministic generator (splitmix64): the same seed gives the same data on every machine
// and standard library, which std::uniform_int_distribution does not promise.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, bound); bound > 0.
    std::uint32_t below(std::uint32_t bound) {
        return std::uint32_t(((next() >> 32) * std::uint64_t(bound)) >> 32);
    }
    int between(int low, int high) { return low + int(below(std::uint32_t(high - low + 1))); }
    bool chance(int percent) { return below(100) < std::uint32_t(percent); }

    template <class Items> const auto& pick(const Items& items) {
        return items[below(std::uint32_t(std::size(items)))];
    }

    // Items carry an int weight; an item of weight 0 is never picked.
    template <class Items> const auto& pickWeighted(const Items& items) {
        int total = 0;
        for (const auto& item : items)
            total += item.weight;
        int left = int(below(std::uint32_t(total)));
        for (const auto& item : items) {
            if (left < item.weight)
                return item;
            left -= item.weight;
        }
        return items[0];
    }

private:
    std::uint64_t state_;
};

} // namespace quorrin::tools
