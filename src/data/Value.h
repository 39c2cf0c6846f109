#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace quorrin::data {

enum class ValueType : std::uint8_t { Null, Integer, Double, Text, DateTime };

// A field value: null, integer, double, text or a date and time of day (a wall-clock time without
// time zone). Dates are kept as QDateTime in UTC so that no local-time rule can shift them.
class Value {
public:
    Value() = default;
    Value(std::int64_t v) : v_(v) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(const QString& v) : v_(v) {}
    Value(const char*) = delete; // say QStringLiteral or QString::fromUtf8

    static Value fromDateTime(const QDate& date, const QTime& time = QTime(0, 0));
    static Value fromDateTime(const QDateTime& dateTime);

    ValueType type() const noexcept { return static_cast<ValueType>(v_.index()); }
    bool isNull() const noexcept { return type() == ValueType::Null; }

    // Plain conversions, as a window reads a field: null gives "" and 0.
    QString toText() const;
    std::int64_t toInteger() const;
    double toDouble() const;
    QDateTime toDateTime() const; // invalid when the value is not a date or date text
    QVariant toVariant() const;   // null gives an invalid QVariant
    // The text or date held, without a copy, for loops over many values; null for any other type.
    const QString* heldText() const noexcept { return std::get_if<QString>(&v_); }
    const QDateTime* heldDateTime() const noexcept { return std::get_if<QDateTime>(&v_); }

    bool operator==(const Value& other) const = default;

private:
    std::variant<std::monostate, std::int64_t, double, QString, QDateTime> v_;
};

// The one text form of dates in the file: "YYYY-MM-DD HH:MM:SS".
namespace DateText {
QString format(const QDateTime& dateTime);
// Also accepts "YYYY-MM-DD", a 'T' between date and time, "HH:MM" and fractional seconds.
std::optional<QDateTime> parse(std::string_view text);
// Room for format()'s text of any date, with a closing NUL.
inline constexpr std::size_t TextCapacity = 32;
// format()'s text written into `text` (NUL-terminated) without a QString, for loops over every date of
// an export or an import; its length. A date that is invalid or outside the years 1 to 9999 is written
// with its fields as they are.
int formatInto(const QDateTime& dateTime, char (&text)[TextCapacity]);
int formatKeyInto(std::int64_t key, char (&text)[TextCapacity]); // a date key's text, the same way
QDateTime fromKey(std::int64_t key);                             // the compact form used in storage
std::int64_t toKey(const QDateTime& dateTime);
std::optional<std::int64_t> parseKey(std::string_view text);
// The same, for loops over many cells: an optional comes back through memory, a bool in a register.
bool parseKey(std::string_view text, std::int64_t& key);
} // namespace DateText

} // namespace quorrin::data
