#pragma once

// The arithmetic of date keys (milliseconds since the start of the Julian day count) and the reader of
// the one form the program writes, inline for loops over every date cell of a table. Within the data
// layer only; elsewhere DateText is the interface.

#include <bit>
#include <cstdint>
#include <cstring>

namespace quorrin::data::dateKey {

constexpr std::int64_t MsPerDay = 86'400'000;

// Writes the key of a valid date and time; false for a day or time that does not exist.
[[gnu::always_inline]] inline bool validKey(int year, int month, int day, int hour, int minute, int second,
                                            int ms, std::int64_t& key) {
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static constexpr int daysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (year < 1 || unsigned(month - 1) > 11 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return false;
    const unsigned centuries = unsigned(year) / 100;
    const bool leap = (year & 3) == 0 && (unsigned(year) != centuries * 100 || (centuries & 3) == 0);
    if (day > monthDays[month - 1] + (month == 2 && leap))
        return false;
    // The Julian day number of the Gregorian date, as QDate gives it, without building a QDate for
    // every cell of a snapshot: the days of the years before, of the months before, then the day.
    const unsigned before = unsigned(year) - 1;
    const std::int64_t julianDay = 1'721'425 + 365 * before + before / 4 - before / 100 + before / 400 +
                                   unsigned(daysBeforeMonth[month - 1] + (month > 2 && leap) + day);
    key = julianDay * MsPerDay + ((hour * 60 + minute) * 60 + second) * 1000 + ms;
    return true;
}

inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// "yyyy-MM-dd HH:mm:ss" (or with a T), the form this program writes every date in, read eight bytes at
// a time: a snapshot parses every date cell of its table. Each word of characters, XORed with its
// pattern, holds 0-9 where a digit belongs and 0 where its separator does, and anything else fails.
[[gnu::always_inline]] inline bool canonical(const char* p, std::int64_t& key) {
    constexpr std::uint64_t HighBits = 0x8080808080808080;
    // Byte i of a word is character i: "yyyy-MM-", "dd HH:mm", "HH:mm:ss".
    std::uint64_t date = load8(p) ^ 0x2D30302D30303030;
    std::uint64_t middle = load8(p + 8) ^ 0x30303A3030203030;
    std::uint64_t time = load8(p + 11) ^ 0x30303A30303A3030;
    middle ^= std::uint64_t(p[10] == 'T') * (std::uint64_t('T' ^ ' ') << 16);
    // Adding 0x76 sets a byte's high bit from 10 up, adding 0x7F from 1 up; no byte below 0x80 carries.
    constexpr std::uint64_t DateLimits = 0x7F76767F76767676, TimeLimits = 0x76767F76767F7676;
    if ((((date + DateLimits) | date | (middle + TimeLimits) | middle | (time + TimeLimits) | time) &
         HighBits) != 0)
        return false;
    // Byte i of a word's pairs is the number of characters i and i + 1.
    date = date * 10 + (date >> 8);
    middle = middle * 10 + (middle >> 8);
    time = time * 10 + (time >> 8);
    const auto at = [](std::uint64_t pairs, int byte) { return int((pairs >> (8 * byte)) & 0xFF); };
    return validKey(at(date, 0) * 100 + at(date, 2), at(date, 5), at(middle, 0), at(middle, 3), at(middle, 6),
                    at(time, 6), 0, key);
}

} // namespace quorrin::data::dateKey
