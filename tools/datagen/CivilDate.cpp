/*
 * Turns calendar days into their fixed text once, at construction, so that text() can hand out a
 * view without formatting again, and draws random days from a range.
 */
#include "CivilDate.h"

namespace quorrin::tools {

namespace {
// Fills from the right, which pads with zeros: 7 with a count of 2 becomes "07".
void writeDigits(char* out, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}
} // namespace

CivilDate CivilDate::of(int year, unsigned month, unsigned day) {
    return CivilDate(
        std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day)));
}

CivilDate::CivilDate(std::chrono::sys_days day) : day_(day) {
    // Written by hand: a million rows each carry a date, and snprintf would be the slowest part.
    const std::chrono::year_month_day ymd(day_);
    writeDigits(text_, unsigned(int(ymd.year())), 4);
    text_[4] = '-';
    writeDigits(text_ + 5, unsigned(ymd.month()), 2);
    text_[7] = '-';
    writeDigits(text_ + 8, unsigned(ymd.day()), 2);
    const std::string_view midnight = " 00:00:00";
    midnight.copy(text_ + 10, midnight.size());
    text_[19] = '\0';
}

int CivilDate::year() const {
    return int(std::chrono::year_month_day(day_).year());
}

// first must not be after last. The added 1 makes last reachable: equal days give below(1), which
// is 0, and so that day.
CivilDate dayBetween(Random& random, CivilDate first, CivilDate last) {
    return first.plusDays(int(random.below(std::uint32_t(first.daysUntil(last) + 1))));
}

} // namespace quorrin::tools
