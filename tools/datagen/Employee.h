#pragma once

#include "CivilDate.h"
#include "Random.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorrin::tools {

// One row of 员工档案, its fields in ordinal order.
struct Employee {
    std::string code;
    std::string name;
    std::string_view gender;
    std::string_view nativePlace;
    CivilDate birthday;
    std::string_view education;
    std::string_view speciality;
    std::string idNumber;
    std::string_view maritalStatus;
    std::string_view politicalStatus;
    std::string phone;
    std::string_view postCode;
    std::string email;
    std::string address;
    CivilDate joined;
    CivilDate salaryStart;
    std::string_view department;
    CivilDate inDepartmentSince;
    std::string_view title;
    CivilDate titleSince;
    std::string_view formerStatus;
    std::string_view formerPost;
    std::string_view formerEmployer;
    CivilDate startedWork;
    std::string experience;
    std::string_view remarks;
    std::optional<std::string_view> shift;
};

// Makes plausible employees of the branch: dates that follow one another (born, started work,
// joined the branch, moved into the department, got the title), an identity card number that
// matches the native place, birthday and gender, and a history that matches the former status.
class EmployeeFactory {
public:
    // The first day and the last day on which employees joined: twenty years, so that a one-year
    // range of 进入公司时间 holds about one employee in twenty.
    static CivilDate firstJoiningDay();
    static CivilDate lastDay();

    // Codes are "E" and the number, zero-padded to codeDigits digits.
    EmployeeFactory(Random& random, int codeDigits) : random_(random), codeDigits_(codeDigits) {}

    Employee make(long number);

private:
    std::string identityCardNumber(std::string_view regionCode, const CivilDate& birthday, bool male);
    std::string phone();
    std::string digits(int count);

    Random& random_;
    int codeDigits_;
};

} // namespace quorrin::tools
