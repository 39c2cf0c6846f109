/*
 * Builds one employee at a time from weighted vocabulary entries and random days. make first draws
 * the joining day, then works backwards to the birthday and the start of work, and forwards to the
 * department and title dates, so that each range is bounded by a day already known. The texts,
 * identity number and code are then derived from those values. All draws come from the caller's
 * generator, so their order is part of the result.
 */
#include "Employee.h"

#include "Vocabulary.h"

#include <array>

namespace quorrin::tools {

using namespace vocabulary;

namespace {
// Leap days are ignored, so ages made with this are a few days short of calendar years: 21 years
// are 7665 days.
constexpr int DaysPerYear = 365;

std::string text(std::string_view a, std::string_view b = {}, std::string_view c = {},
                 std::string_view d = {}) {
    std::string result;
    result.reserve(a.size() + b.size() + c.size() + d.size());
    return result.append(a).append(b).append(c).append(d);
}

std::string yearOf(const CivilDate& date) {
    return std::to_string(date.year());
}

// Pads but never cuts: 42 at width 4 gives "0042", and 12345 at width 4 stays "12345".
std::string zeroPadded(long number, int width) {
    std::string digits = std::to_string(number);
    return std::string(std::size_t(std::max(0, width - int(digits.size()))), '0') + digits;
}
} // namespace

CivilDate EmployeeFactory::firstJoiningDay() {
    return CivilDate::of(2005, 1, 1);
}
CivilDate EmployeeFactory::lastDay() {
    return CivilDate::of(2024, 12, 31);
}

std::string EmployeeFactory::phone() {
    std::string number = text(random_.pick(kMobilePrefixes));
    return number + digits(9);
}

std::string EmployeeFactory::digits(int count) {
    std::string result(std::size_t(count), '0');
    for (char& c : result)
        c = char('0' + random_.below(10));
    return result;
}

// Region, birthday, two digits of sequence, a gender digit (odd for men) and the ISO 7064 check digit.
std::string EmployeeFactory::identityCardNumber(std::string_view regionCode, const CivilDate& birthday,
                                                bool male) {
    // regionCode must have six digits: with eight for the birthday, two of sequence and one for
    // gender that makes the 17 that the weights below cover.
    std::string number = text(regionCode);
    // The first ten characters are the date without the time; dropping the hyphens turns
    // "1990-05-17" into "19900517".
    for (char c : birthday.text().substr(0, 10))
        if (c != '-')
            number += c;
    number += digits(2);
    // Twice a number from 0 to 4 is even, and the 1 for men makes it odd: a draw of 3 gives 7 for
    // a man and 6 for a woman.
    number += char('0' + 2 * random_.below(5) + (male ? 1 : 0));
    static constexpr std::array<int, 17> weights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        sum += (number[i] - '0') * weights[i];
    // The remainder picks the character: a sum of 167 leaves 2 and gives 'X'.
    number += "10X98765432"[sum % 11];
    return number;
}

Employee EmployeeFactory::make(long number) {
    const bool male = random_.chance(50);
    const NativePlace& place = random_.pick(kNativePlaces);
    const Department& department = random_.pickWeighted(kDepartments);
    const std::string_view title = random_.pickWeighted(department.titles).value;
    const FormerStatus& status = random_.pickWeighted(kFormerStatuses).value;
    const District& district = random_.pick(kDistricts);

    const CivilDate joined = dayBetween(random_, firstJoiningDay(), lastDay());
    // Graduates join at 21 to 25; the others after some years elsewhere.
    const bool graduate = status.origin == Origin::Graduate;
    // Others are at least 24 years old on joining, which keeps the ranges for startedWork below
    // from being empty.
    const CivilDate birthday = dayBetween(random_, joined.plusDays((graduate ? -25 : -45) * DaysPerYear),
                                          joined.plusDays((graduate ? -21 : -24) * DaysPerYear));
    CivilDate startedWork = joined;
    std::string_view formerPost, formerEmployer;
    switch (status.origin) {
    case Origin::Graduate:
        break;
    case Origin::Hired:
        // From 19 years of age up to the joining day; as the youngest is 24, the range spans at
        // least five years.
        startedWork = dayBetween(random_, birthday.plusDays(19 * DaysPerYear), joined);
        formerPost = random_.pick(kFormerPosts);
        formerEmployer = random_.pick(kFormerEmployers);
        break;
    case Origin::Veteran:
        // Work starts at 18 or later and at least two years before joining. For the youngest, aged
        // 24, that leaves the years from 18 to 22.
        startedWork =
            dayBetween(random_, birthday.plusDays(18 * DaysPerYear), joined.plusDays(-2 * DaysPerYear));
        formerPost = kVeteranPost;
        formerEmployer = kVeteranEmployer;
        break;
    }
    // Six in ten stay in the department they joined. The title's range starts at this day, so the
    // title never precedes the department.
    const CivilDate inDepartmentSince = random_.chance(60) ? joined : dayBetween(random_, joined, lastDay());
    const CivilDate titleSince = dayBetween(random_, inDepartmentSince, lastDay());
    // Age is measured on lastDay, not on joining; it decides the chance of being married below.
    const bool olderThan30 = birthday.daysUntil(lastDay()) >= 30 * DaysPerYear;

    std::string experience;
    // Graduates have no former employer, so their history starts with the branch.
    if (!formerEmployer.empty())
        experience = text(yearOf(startedWork), " 年起在", formerEmployer, text("任", formerPost, "。\n"));
    experience += text(yearOf(joined), " 年进入本行，现任", department.name, text(title, "。"));

    // One draw per statement: the order of draws inside one call's arguments is unspecified, and
    // the data must not depend on the compiler.
    const std::string_view road = random_.pick(kRoads);
    std::string address = text("南京市", district.name, road, std::to_string(random_.between(1, 300)) + "号");
    if (random_.chance(50)) {
        const int building = random_.between(1, 30);
        const int floor = random_.between(1, 6);
        const int flat = random_.between(1, 4);
        // Floor and flat form one number: floor 3, flat 2 gives 302.
        address += std::to_string(building) + "栋" + std::to_string(floor * 100 + flat) + "室";
    }

    const std::string codeNumber = zeroPadded(number, codeDigits_);
    const std::string_view surname = random_.pick(kSurnames);
    const std::string_view givenName = male ? random_.pick(kMaleGivenNames) : random_.pick(kFemaleGivenNames);
    // Draws inside this braced list are made in the written order, which the language guarantees,
    // unlike for call arguments. Moving a field that draws would change the generated data.
    return Employee{
        .code = text("E", codeNumber),
        .name = text(surname, givenName),
        .gender = male ? "男" : "女",
        .nativePlace = place.name,
        .birthday = birthday,
        .education = random_.pickWeighted(kEducations).value,
        .speciality = random_.pick(kSpecialities),
        .idNumber = identityCardNumber(place.regionCode, birthday, male),
        .maritalStatus = random_.chance(olderThan30 ? 85 : 30) ? "已婚" : "未婚",
        .politicalStatus = random_.pickWeighted(kPoliticalStatuses).value,
        .phone = phone(),
        .postCode = district.postCode,
        .email = text("e", codeNumber, "@example.com"),
        .address = std::move(address),
        .joined = joined,
        .salaryStart = joined,
        .department = department.name,
        .inDepartmentSince = inDepartmentSince,
        .title = title,
        .titleSince = titleSince,
        .formerStatus = status.name,
        .formerPost = formerPost,
        .formerEmployer = formerEmployer,
        .startedWork = startedWork,
        .experience = std::move(experience),
        .remarks = random_.chance(40) ? random_.pick(kEmployeeRemarks) : std::string_view(),
        .shift = random_.chance(15) ? std::nullopt : std::optional(random_.pick(kShifts)),
    };
}

} // namespace quorrin::tools
