/*
 * Writes Qt's values and the data layer's to gtest's stream as readable text, an invalid date and
 * time included.
 */
#include "GTestPrinters.h"

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << "QByteArray(\"" << bytes.toStdString() << "\")";
}

void PrintTo(const QDateTime& dateTime, std::ostream* out) {
    *out << (dateTime.isValid() ? dateTime.toString(Qt::ISODateWithMs).toStdString()
                                : std::string("(invalid date and time)"));
}

namespace quorrin::data {

void PrintTo(const Value& value, std::ostream* out) {
    switch (value.type()) {
    case ValueType::Null:
        *out << "Null";
        return;
    case ValueType::Integer:
        *out << "Integer " << value.toInteger();
        return;
    case ValueType::Double:
        *out << "Double " << value.toDouble();
        return;
    // Text goes through the QString printer, which adds the quotes, so a failed check tells Text
    // "12" from Integer 12.
    case ValueType::Text:
        *out << "Text ";
        ::PrintTo(value.toText(), out);
        return;
    case ValueType::DateTime:
        *out << "DateTime " << DateText::format(value.toDateTime()).toStdString();
        return;
    }
}

} // namespace quorrin::data
