#include "data/Value.h"

#include <QDate>
#include <QTime>
#include <array>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>

using namespace quorrin::data;

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

std::string canonical(const QDate& date, const QTime& time, char between = ' ') {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d%c%02d:%02d:%02d", date.year(), date.month(),
                  date.day(), between, time.hour(), time.minute(), time.second());
    return text.data();
}

// What Qt makes of a text of the written form, read character by character: the key of the moment it
// names, or nothing.
std::optional<std::int64_t> keyByQt(const std::string& text) {
    static constexpr const char* Shape = "0000-00-00 00:00:00";
    if (text.size() != 19)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool fits = Shape[i] == '0' ? (c >= '0' && c <= '9')
                          : i == 10       ? (c == ' ' || c == 'T')
                                          : c == Shape[i];
        if (!fits)
            return std::nullopt;
    }
    const auto number = [&text](std::size_t at, std::size_t digits) {
        return std::stoi(text.substr(at, digits));
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (number(0, 4) == 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toJulianDay() * MsPerDay + time.msecsSinceStartOfDay();
}

// The first and last day of every month of the years 1 to 9999, then every day of two leap cycles,
// each given to check until one fails.
template <class Check> void walkTheCalendar(Check&& check) {
    for (int year = 1; year <= 9999; ++year)
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            if (!check(first) || !check(first.addDays(first.daysInMonth() - 1)))
                return;
        }
    for (QDate date(1896, 1, 1); date < QDate(2404, 1, 1); date = date.addDays(1))
        if (!check(date))
            return;
}

} // namespace

// The first and last day of every month of the years 1 to 9999, and every day of two leap cycles, in
// the form the program writes, each at another time of day and half of them with a T: each keys as Qt
// counts its days and milliseconds, and the key turns back into the same moment.
TEST(DateTextTest, DaysOfTheWholeCalendarKeyAsQtCountsThem) {
    long checked = 0;
    const auto check = [&checked](const QDate& date) {
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(date.toJulianDay() * 7'919'000 % MsPerDay));
        const std::int64_t expected = date.toJulianDay() * MsPerDay + time.msecsSinceStartOfDay();
        const std::string text = canonical(date, time, checked++ % 2 ? 'T' : ' ');
        std::int64_t key = 0;
        if (!DateText::parseKey(text, key) || key != expected) {
            ADD_FAILURE() << text << " keyed as " << key << ", not " << expected;
            return false;
        }
        if (checked % 997 == 0 && DateText::fromKey(key) != QDateTime(date, time, Qt::UTC)) {
            ADD_FAILURE() << text << " turned back into " << DateText::fromKey(key).toString().toStdString();
            return false;
        }
        return true;
    };
    walkTheCalendar(check);
    EXPECT_EQ(checked, 9999 * 24 + QDate(1896, 1, 1).daysTo(QDate(2404, 1, 1)));
}

// Each character of written dates replaced by every byte there is: the text is a date exactly where
// Qt reads a real moment in it, and then the same one.
class DateTextCharacter : public ::testing::TestWithParam<const char*> {};

TEST_P(DateTextCharacter, AnyOtherCharacterIsADateOnlyWhereQtReadsOne) {
    const std::string written = GetParam();
    for (std::size_t at = 0; at < written.size(); ++at)
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = written;
            text[at] = char(byte);
            std::int64_t key = 0;
            const bool parsed = DateText::parseKey(text, key);
            const std::optional<std::int64_t> expected = keyByQt(text);
            ASSERT_EQ(parsed, expected.has_value()) << "byte " << byte << " at " << at << " of " << written;
            if (parsed) {
                ASSERT_EQ(key, *expected) << "byte " << byte << " at " << at << " of " << written;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(, DateTextCharacter,
                         ::testing::Values("2024-02-29 23:59:59", "2023-02-28 00:00:00",
                                           "1900-12-31T12:30:45", "0001-01-01 00:00:00",
                                           "9999-12-31 23:59:59", "2000-10-10 10:10:10"),
                         [](const auto& info) { return "date_" + std::to_string(info.index); });

// The text made in place is format()'s, from a key and from a moment alike: the first and last day of
// every month of the years 1 to 9999 and every day of two leap cycles, each at another time of day
// with milliseconds that the text drops.
TEST(DateTextTest, TextMadeInPlaceIsTheFormattedText) {
    long checked = 0;
    const auto check = [&checked](const QDate& date) {
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(date.toJulianDay() * 7'919'037 % MsPerDay));
        const QDateTime moment(date, time, Qt::UTC);
        const std::string expected = DateText::format(moment).toStdString();
        char fromKey[DateText::TextCapacity];
        char fromMoment[DateText::TextCapacity];
        const int keyLength = DateText::formatKeyInto(DateText::toKey(moment), fromKey);
        const int momentLength = DateText::formatInto(moment, fromMoment);
        ++checked;
        if (fromKey != expected || keyLength != int(expected.size()) || fromMoment != expected ||
            momentLength != int(expected.size())) {
            ADD_FAILURE() << expected << " made in place as " << fromKey << " and " << fromMoment;
            return false;
        }
        return true;
    };
    walkTheCalendar(check);
    EXPECT_EQ(checked, 9999 * 24 + QDate(1896, 1, 1).daysTo(QDate(2404, 1, 1)));
}

// Moments that no stored date has are written with their fields as they are, from a key too.
class DateTextOutsideTheYears : public ::testing::TestWithParam<std::pair<QDateTime, const char*>> {};

TEST_P(DateTextOutsideTheYears, AreWrittenFieldByField) {
    const auto& [moment, expected] = GetParam();
    char text[DateText::TextCapacity];
    EXPECT_EQ(DateText::formatInto(moment, text), int(std::strlen(expected)));
    EXPECT_STREQ(text, expected);
    if (moment.isValid()) {
        EXPECT_EQ(DateText::formatKeyInto(DateText::toKey(moment), text), int(std::strlen(expected)));
        EXPECT_STREQ(text, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(, DateTextOutsideTheYears,
                         ::testing::Values(std::pair{QDateTime(QDate(10000, 1, 1), QTime(1, 2, 3), Qt::UTC),
                                                     "10000-01-01 01:02:03"},
                                           std::pair{QDateTime(QDate(-1, 12, 31), QTime(23, 59, 59), Qt::UTC),
                                                     "-001-12-31 23:59:59"},
                                           std::pair{QDateTime(QDate(-4713, 1, 1), QTime(0, 0), Qt::UTC),
                                                     "-4713-01-01 00:00:00"},
                                           std::pair{QDateTime(), "0000-00-00 -1:-1:-1"}),
                         [](const auto& info) { return "moment_" + std::to_string(info.index); });
