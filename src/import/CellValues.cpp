#include "import/CellValues.h"

#include <QRegularExpression>
#include <cmath>

namespace quorrin::import {

namespace {

using namespace Qt::StringLiterals;

// Beyond this a spreadsheet number no longer holds every digit.
constexpr double kExactDigitsLimit = 1e15;

std::optional<QDate> dateFromSerial(double serial, DateSystem system) {
    // The first day is 1 in the 1900 system and 0 in the 1904 one; beyond 9999-12-31 no date exists.
    const double first = system == DateSystem::From1904 ? 0 : 1;
    if (!std::isfinite(serial) || serial < first || serial > 2'958'465)
        return std::nullopt;
    const QDate origin = system == DateSystem::From1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    auto days = static_cast<qint64>(std::floor(serial));
    // The 1900 system counts a 29 February 1900 that never was (serial 60); serials before it are one
    // day off from the origin that holds for all later ones.
    if (system == DateSystem::From1900 && days == 60)
        return std::nullopt;
    if (system == DateSystem::From1900 && days < 60)
        ++days;
    const QDate date = origin.addDays(days);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDate> dateFromText(const QString& text) {
    static const QRegularExpression written(
        uR"(^(\d{4})(?:-(\d{1,2})-(\d{1,2})|/(\d{1,2})/(\d{1,2})|年(\d{1,2})月(\d{1,2})日)(?: \d{1,2}:\d{2}(?::\d{2})?)?$)"_s);
    const QRegularExpressionMatch match = written.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int month = 0;
    int day = 0;
    for (int group = 2; group <= 6; group += 2)
        if (match.hasCaptured(group)) {
            month = match.captured(group).toInt();
            day = match.captured(group + 1).toInt();
        }
    const QDate date(match.captured(1).toInt(), month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

std::optional<QDate> dateFromCell(const SourceCell& cell, DateSystem system) {
    const QString text = cell.text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression serialText(uR"(^\d+(\.\d+)?$)"_s);
    if (cell.isNumber || serialText.match(text).hasMatch()) {
        bool ok = false;
        const double serial = text.toDouble(&ok);
        return ok ? dateFromSerial(serial, system) : std::nullopt;
    }
    return dateFromText(text);
}

QString textFromCell(const SourceCell& cell, bool* lostDigits) {
    *lostDigits = false;
    if (!cell.isNumber)
        return cell.text;
    bool ok = false;
    const double number = cell.text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return cell.text;
    if (std::fabs(number) >= kExactDigitsLimit) {
        *lostDigits = true;
        return {};
    }
    if (number == std::trunc(number))
        return QString::number(static_cast<qint64>(number));
    // A fraction keeps the shortest digits that give back the same number.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace quorrin::import
