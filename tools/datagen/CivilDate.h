#pragma once

#include "Random.h"

#include <chrono>
#include <string_view>

namespace quorrin::tools {

// A calendar day, written in the file's one text form of dates: "YYYY-MM-DD 00:00:00".
class CivilDate {
public:
    static CivilDate of(int year, unsigned month, unsigned day);

    CivilDate plusDays(int days) const { return CivilDate(day_ + std::chrono::days(days)); }
    int daysUntil(CivilDate later) const { return int((later.day_ - day_).count()); }
    int year() const;

    // The 19 characters of the text form; the view stays valid as long as this object.
    std::string_view text() const { return {text_, 19}; }

private:
    explicit CivilDate(std::chrono::sys_days day);

    std::chrono::sys_days day_;
    char text_[20];
};

// A day drawn evenly from first to last, both included.
CivilDate dayBetween(Random& random, CivilDate first, CivilDate last);

} // namespace quorrin::tools
