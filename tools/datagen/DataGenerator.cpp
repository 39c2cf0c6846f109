/*
 * Fills an open database with departments, job titles, employees and evaluations inside one
 * transaction. Both public functions lead to generate, which hands a single random generator
 * through the steps in a fixed order. Employees come before evaluations because an evaluation
 * copies the code, name and department of a staff member already inserted. An added or removed
 * draw therefore shifts the data that follows it, even for the same seed.
 */
#include "DataGenerator.h"

#include "Employee.h"
#include "RatingChoices.h"
#include "RowInserter.h"
#include "Vocabulary.h"
#include "data/Sqlite.h"

#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace quorrin::tools {

using namespace vocabulary;

namespace {

constexpr std::uint64_t SampleSeed = 20240601;
constexpr long SampleEmployees = 30;
constexpr long SampleEvaluations = 100;

// What an evaluation copies from its employee.
struct StaffMember {
    // code and name are owned here, moved out of the inserted employee; department remains a view
    // of the vocabulary's text.
    std::string code;
    std::string name;
    std::string_view department;
    CivilDate joined;
};

void addLists(sqlite3* db) {
    RowInserter departments(db, QStringLiteral("部门管理"));
    RowInserter titles(db, QStringLiteral("员工职务"));
    std::vector<std::string_view> titlesAdded;
    for (const Department& department : kDepartments) {
        departments.text(department.name).insert();
        for (const auto& title : department.titles) {
            // A title of weight 0 is never drawn for an employee, so it is left out. A title
            // shared by two departments is inserted once, at its first appearance.
            if (title.weight == 0 || std::ranges::find(titlesAdded, title.value) != titlesAdded.end())
                continue;
            titlesAdded.push_back(title.value);
            titles.text(title.value).insert();
        }
    }
}

// Values are bound by position, so this order must match the columns of 员工档案. A swap of two texts
// would go unnoticed, since RowInserter checks the number of values and not their meaning.
void insert(RowInserter& row, const Employee& e) {
    row.text(e.code).text(e.name).text(e.gender).text(e.nativePlace).text(e.birthday.text());
    row.text(e.education).text(e.speciality).text(e.idNumber).text(e.maritalStatus).text(e.politicalStatus);
    row.text(e.phone).text(e.postCode).text(e.email).text(e.address).text(e.joined.text());
    row.text(e.salaryStart.text()).text(e.department).text(e.inDepartmentSince.text()).text(e.title);
    row.text(e.titleSince.text()).text(e.formerStatus).text(e.formerPost).text(e.formerEmployer);
    row.text(e.startedWork.text()).text(e.experience).text(e.remarks);
    if (e.shift)
        row.text(*e.shift);
    else
        row.null();
    row.insert();
}

// Wide enough for the highest number, so that all codes of a run have equal length: 30 employees
// give 4 digits, 123456 give 6.
int codeDigitsFor(long employees) {
    return std::max(4, int(std::to_string(employees).size()));
}

std::vector<StaffMember> addEmployees(sqlite3* db, long count, Random& random) {
    RowInserter row(db, QStringLiteral("员工档案"));
    EmployeeFactory factory(random, codeDigitsFor(count));
    std::vector<StaffMember> staff;
    staff.reserve(std::size_t(count));
    for (long number = 1; number <= count; ++number) {
        Employee employee = factory.make(number);
        // Must come before the moves below, because the statement binds views of the employee's
        // strings until the row is inserted.
        insert(row, employee);
        staff.push_back(
            {std::move(employee.code), std::move(employee.name), employee.department, employee.joined});
    }
    return staff;
}

void addEvaluations(sqlite3* db, const std::vector<StaffMember>& staff, long count, Random& random) {
    RowInserter row(db, QStringLiteral("员工评价"));
    const RatingChoices choices;
    for (long i = 0; i < count; ++i) {
        const StaffMember& employee = random.pick(staff);
        const RatingChoices::Choice& choice = choices.draw(random);
        // Starts at the joining day, so no evaluation is dated before its employee joined.
        const CivilDate day = dayBetween(random, employee.joined, EmployeeFactory::lastDay());
        // About half the evaluations get a remark, chosen to suit the star level; the others store
        // an empty text, not null.
        const std::string_view remark = random.chance(50)
                                            ? random.pick(kEvaluationRemarks[std::size_t(choice.level)])
                                            : std::string_view();
        const auto& ratings = choice.stored.ratings;
        row.text(employee.code).text(employee.name).text(employee.department).text(day.text());
        row.text(ratings[0]).text(ratings[1]).text(ratings[2]).text(ratings[3]).text(remark);
        row.text(choice.stored.starLevel).integer(choice.stored.score).insert();
    }
}

void generate(sqlite3* db, long employees, long evaluations, std::uint64_t seed) {
    data::Transaction transaction(db, QString::fromUtf8(sqlite3_db_filename(db, "main")));
    Random random(seed);
    addLists(db);
    const std::vector<StaffMember> staff = addEmployees(db, employees, random);
    addEvaluations(db, staff, evaluations, random);
    // An exception in the steps above skips this line, so the partly filled tables are not
    // committed.
    transaction.commit();
}

} // namespace

void addSampleData(sqlite3* db) {
    generate(db, SampleEmployees, SampleEvaluations, SampleSeed);
}

void addSyntheticData(sqlite3* db, const SyntheticSize& size) {
    if (size.employees < 0 || size.evaluations < 0)
        throw std::invalid_argument("sizes must not be negative");
    if (size.employees > SyntheticSize::MaxEmployees)
        throw std::invalid_argument("too many employees for the codes of 员工编号");
    // With no staff, random.pick would index an empty vector.
    if (size.evaluations > 0 && size.employees == 0)
        throw std::invalid_argument("evaluations need employees");
    generate(db, size.employees, size.evaluations, size.seed);
}

} // namespace quorrin::tools
