/*
 * Converts field values to other types, and dates between text, QDateTime and a 64-bit key. A key
 * is the Julian day times the milliseconds of a day, plus the time of day, so keys sort in time
 * order. Parsing goes from text to a key and, where wanted, on to a QDateTime. The fast formatter
 * works from the key and falls back to snprintf for dates it can't lay out in fixed columns.
 */
#include "data/Value.h"

#include "data/DateKey.h"

#include <cstdio>

namespace quorrin::data {

namespace {
// Needs exactly `count` ASCII digits, so signs and spaces are refused; `out` is written only on
// success.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Any other accepted form: a date alone, or with minutes, seconds and a fraction of a second.
bool parseFields(std::string_view s, int& year, int& month, int& day, int& hour, int& minute, int& second,
                 int& ms) {
    // The size test comes first, as it keeps s[4] and s[7] inside the text. Only the shape is
    // tested here: month 13 passes.
    if (s.size() < 10 || !digits(s, 0, 4, year) || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
        !digits(s, 8, 2, day))
        return false;
    std::size_t pos = 10;
    if (pos < s.size()) {
        // An hour needs its minutes: "2024-05-01 10" ends where the colon must stand and is
        // refused.
        if ((s[pos] != ' ' && s[pos] != 'T') || !digits(s, pos + 1, 2, hour) || pos + 3 >= s.size() ||
            s[pos + 3] != ':' || !digits(s, pos + 4, 2, minute))
            return false;
        pos += 6;
        if (pos < s.size()) {
            if (s[pos] != ':' || !digits(s, pos + 1, 2, second))
                return false;
            pos += 3;
            if (pos < s.size()) {
                if (s[pos] != '.')
                    return false;
                // Three digits count and later ones are dropped, not rounded: ".5" gives 5 * 1000
                // / 10 = 500 ms, ".1239" gives 123 ms.
                int fraction = 0, scale = 1, n = 0;
                for (++pos; pos < s.size(); ++pos, ++n) {
                    const char c = s[pos];
                    if (c < '0' || c > '9')
                        return false;
                    if (n < 3) {
                        fraction = fraction * 10 + (c - '0');
                        scale *= 10;
                    }
                }
                if (n == 0)
                    return false;
                ms = fraction * 1000 / scale;
            }
        }
    }
    return true;
}

bool anyFormKey(std::string_view s, std::int64_t& key) {
    // Parts missing from the text keep these zeros, so a date alone means midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    return parseFields(s, year, month, day, hour, minute, second, ms) &&
           dateKey::validKey(year, month, day, hour, minute, second, ms, key);
}
} // namespace

Value Value::fromDateTime(const QDate& date, const QTime& time) {
    return Value::fromDateTime(QDateTime(date, time, Qt::UTC));
}

Value Value::fromDateTime(const QDateTime& dateTime) {
    Value v;
    // The clock reading is relabelled as UTC, not converted: 08:30 in any zone stays 08:30. An
    // invalid date leaves the value null.
    if (dateTime.isValid())
        v.v_ = QDateTime(dateTime.date(), dateTime.time(), Qt::UTC);
    return v;
}

QString Value::toText() const {
    switch (type()) {
    case ValueType::Null:
        return {};
    case ValueType::Integer:
        return QString::number(std::get<std::int64_t>(v_));
    case ValueType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 reads as 0.3.
        return QString::number(std::get<double>(v_), 'g', 15);
    case ValueType::Text:
        return std::get<QString>(v_);
    case ValueType::DateTime:
        return DateText::format(std::get<QDateTime>(v_));
    }
    return {};
}

std::int64_t Value::toInteger() const {
    switch (type()) {
    case ValueType::Integer:
        return std::get<std::int64_t>(v_);
    case ValueType::Double:
        return static_cast<std::int64_t>(std::get<double>(v_));
    case ValueType::Text:
        return std::get<QString>(v_).trimmed().toLongLong();
    default:
        return 0;
    }
}

double Value::toDouble() const {
    switch (type()) {
    case ValueType::Integer:
        return static_cast<double>(std::get<std::int64_t>(v_));
    case ValueType::Double:
        return std::get<double>(v_);
    case ValueType::Text:
        return std::get<QString>(v_).trimmed().toDouble();
    default:
        return 0.0;
    }
}

QDateTime Value::toDateTime() const {
    if (type() == ValueType::DateTime)
        return std::get<QDateTime>(v_);
    if (type() == ValueType::Text) {
        const QByteArray utf8 = std::get<QString>(v_).trimmed().toUtf8();
        if (auto parsed = DateText::parse(std::string_view(utf8.constData(), utf8.size())))
            return *parsed;
    }
    return {};
}

QVariant Value::toVariant() const {
    switch (type()) {
    case ValueType::Null:
        return {};
    case ValueType::Integer:
        // std::int64_t is `long` on some platforms, which is a different variant type; the cast
        // gives qlonglong on each.
        return QVariant::fromValue(static_cast<qlonglong>(std::get<std::int64_t>(v_)));
    case ValueType::Double:
        return std::get<double>(v_);
    case ValueType::Text:
        return std::get<QString>(v_);
    case ValueType::DateTime:
        return std::get<QDateTime>(v_);
    }
    return {};
}

namespace {

// Four digits is only the least width, so year 12345 is written in full; an invalid date has zeros
// for year, month and day.
int writeFields(char (&text)[DateText::TextCapacity], const QDateTime& dateTime) {
    int year = 0, month = 0, day = 0;
    dateTime.date().getDate(&year, &month, &day);
    const QTime time = dateTime.time();
    return std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, time.hour(),
                         time.minute(), time.second());
}

// `number` must be below 100. Returns the place after the two digits and writes no NUL.
char* twoDigits(char* out, unsigned number) {
    out[0] = char('0' + number / 10);
    out[1] = char('0' + number % 10);
    return out + 2;
}

} // namespace

namespace DateText {

QString format(const QDateTime& dateTime) {
    return dateTime.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           dateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

int formatInto(const QDateTime& dateTime, char (&text)[TextCapacity]) {
    // An invalid date has no usable Julian day, and toKey() would overflow multiplying it.
    if (!dateTime.isValid())
        return writeFields(text, dateTime);
    return formatKeyInto(toKey(dateTime), text);
}

int formatKeyInto(std::int64_t key, char (&text)[TextCapacity]) {
    std::int64_t days = key / dateKey::MsPerDay;
    std::int64_t ms = key % dateKey::MsPerDay;
    // Division rounds toward zero, so a negative key needs a step down: key -1 becomes day -1 at
    // its last millisecond.
    if (ms < 0) {
        ms += dateKey::MsPerDay;
        --days;
    }
    // The Gregorian date of a Julian day by integer arithmetic alone (days counted from 0000-03-01, in
    // eras of 400 years), where QDate would take a call per field; snprintf took most of a date's time.
    const std::int64_t sinceMarch = days - 1'721'120;
    // Rounds down for days before the epoch too: day -1 falls in era -1 as its day 146,096.
    const std::int64_t era = (sinceMarch >= 0 ? sinceMarch : sinceMarch - 146'096) / 146'097;
    const auto dayOfEra = unsigned(sinceMarch - era * 146'097);
    // Takes out the leap days so that every year counts 365. For 2000-01-01, Julian day 2,451,545,
    // sinceMarch is 730,425, era 4 and dayOfEra 146,037; this gives year 399 and dayOfYear 306.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March last 153 days. Day 306 gives 1532 / 153 = 10, which is January, and
    // day 306 - 306 + 1 = 1.
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    // January and February close a year begun in March, so they belong to the next one: 399 + 1600
    // + 1 = 2000.
    const std::int64_t year = std::int64_t(yearOfEra) + era * 400 + (month <= 2);
    // The columns below hold four unsigned digits, so other years must leave before the cast.
    if (year < 1 || year > 9999)
        return writeFields(text, fromKey(key));
    const auto seconds = unsigned(ms / 1000);
    char* out = twoDigits(text, unsigned(year) / 100);
    out = twoDigits(out, unsigned(year) % 100);
    *out++ = '-';
    out = twoDigits(out, month);
    *out++ = '-';
    out = twoDigits(out, day);
    *out++ = ' ';
    // Second 45,296 of the day gives 12, then 754 % 60 = 34, then 56.
    out = twoDigits(out, seconds / 3600);
    *out++ = ':';
    out = twoDigits(out, seconds / 60 % 60);
    *out++ = ':';
    out = twoDigits(out, seconds % 60);
    *out = '\0';
    // The length is 19 here, without the NUL.
    return int(out - text);
}

bool parseKey(std::string_view text, std::int64_t& key) {
    // Length alone picks the parser: a 19-character text that canonical() refuses isn't tried
    // again by fields.
    return text.size() == 19 ? dateKey::canonical(text.data(), key) : anyFormKey(text, key);
}

std::optional<std::int64_t> parseKey(std::string_view text) {
    std::int64_t key = 0;
    if (parseKey(text, key))
        return key;
    return std::nullopt;
}

std::optional<QDateTime> parse(std::string_view text) {
    if (auto key = parseKey(text))
        return fromKey(*key);
    return std::nullopt;
}

QDateTime fromKey(std::int64_t key) {
    std::int64_t day = key / dateKey::MsPerDay;
    std::int64_t ms = key % dateKey::MsPerDay;
    if (ms < 0) {
        ms += dateKey::MsPerDay;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                     Qt::UTC);
}

// Reads the date and clock fields as they stand, whatever the time zone. The date must be valid;
// fromKey() is the inverse.
std::int64_t toKey(const QDateTime& dateTime) {
    return dateTime.date().toJulianDay() * dateKey::MsPerDay + dateTime.time().msecsSinceStartOfDay();
}

} // namespace DateText
} // namespace quorrin::data
