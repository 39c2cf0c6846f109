#pragma once

// How gtest shows Qt's values and the data layer's in a failed check: text as text (UTF-8, in quotes),
// a value with its type, rather than a dump of their bytes. gtest finds these by argument-dependent
// lookup; a test gets them by including this header.

#include "GTestRows.h"
#include "data/Value.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <ostream>

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);
void PrintTo(const QDateTime& dateTime, std::ostream* out);

namespace quorrin::data {
void PrintTo(const Value& value, std::ostream* out);
} // namespace quorrin::data
