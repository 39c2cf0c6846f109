/*
 * Describes the importable tables as data that the matching, planning and writing steps read.
 * Small helpers build the recurring kinds of column, and importTables() builds the list once, on
 * first use. Column order is binding: a planned row holds its values in this order, the insert
 * statement binds them by it, and keyColumn is an index into it.
 */
#include "import/ImportTable.h"

namespace quorrin::import {

namespace {

using namespace Qt::StringLiterals;

// The other fields keep their ImportColumn defaults, so the column is optional and its spaces are
// kept.
ImportColumn text(const QString& name, int maxLength = 0) {
    return {name, ColumnKind::Text, maxLength};
}
ImportColumn date(const QString& name) {
    return {name, ColumnKind::Date};
}
// A value chosen from a list or a code: required, and compared without surrounding spaces.
ImportColumn listValue(const QString& name, int maxLength = 0) {
    return {name, ColumnKind::Text, maxLength, Presence::Required, Spaces::Trimmed};
}
ImportColumn rating(const QString& name, int group) {
    return {name, ColumnKind::Rating, 0, Presence::Required, Spaces::Trimmed, group};
}

// The planner finds 所在部门 by name, so renaming it here needs the same change there. The closing 0
// makes 员工编号 the key.
ImportTable employees() {
    return {TableKind::Employees,
            u"员工档案"_s,
            {listValue(u"员工编号"_s, 10),
             text(u"员工姓名"_s, 10),
             listValue(u"性别"_s),
             text(u"籍贯"_s, 20),
             date(u"出生日期"_s),
             text(u"学历"_s, 10),
             text(u"专业"_s, 20),
             text(u"身份证号"_s, 18),
             listValue(u"婚姻状况"_s),
             text(u"政治面貌"_s, 20),
             text(u"电话号码"_s, 12),
             text(u"邮政编码"_s, 6),
             text(u"电子邮箱"_s, 20),
             text(u"家庭地址"_s, 200),
             date(u"进入公司时间"_s),
             date(u"起薪时间"_s),
             listValue(u"所在部门"_s),
             date(u"调入部门时间"_s),
             listValue(u"职称"_s),
             date(u"职称时间"_s),
             text(u"原身份"_s, 20),
             text(u"原职务"_s, 20),
             text(u"原来工作单位"_s, 40),
             date(u"参加工作时间"_s),
             text(u"工作经验"_s),
             text(u"其它备注"_s),
             {u"排班"_s, ColumnKind::Text, 0, Presence::Optional, Spaces::Trimmed}},
            0};
}

// The planner writes the first three columns by index and finds 得分 and 星级 by name, so moving or
// renaming these needs a matching change in completeEvaluation. With -1 as key column, one
// employee may have several evaluations in a file.
ImportTable evaluations() {
    return {TableKind::Evaluations,
            u"员工评价"_s,
            {listValue(u"员工编号"_s, 10),
             {u"员工姓名"_s, ColumnKind::CopiedText},
             {u"所在部门"_s, ColumnKind::CopiedText},
             {u"评价日期"_s, ColumnKind::Date, 0, Presence::Required},
             rating(u"顾客评语"_s, 0),
             rating(u"出勤"_s, 1),
             rating(u"工作业绩"_s, 2),
             rating(u"业务技能"_s, 3),
             text(u"其它备注"_s),
             {u"星级"_s, ColumnKind::StarLevel},
             {u"得分"_s, ColumnKind::Score}},
            -1};
}

std::vector<ImportTable> makeTables() {
    return {employees(),
            {TableKind::Departments, u"部门管理"_s, {listValue(u"部门名称"_s)}, 0},
            {TableKind::JobTitles, u"员工职务"_s, {listValue(u"员工职务"_s)}, 0},
            evaluations()};
}

} // namespace

int ImportTable::columnIndex(const QString& columnName) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == columnName)
            return int(i);
    return -1;
}

const std::vector<ImportTable>& importTables() {
    // The vector is const and lives until the program ends, so pointers to its tables, such as
    // ImportPlan::table, stay valid.
    static const std::vector<ImportTable> tables = makeTables();
    return tables;
}

const ImportTable* findImportTable(const QString& name) {
    for (const ImportTable& table : importTables())
        if (table.name == name)
            return &table;
    return nullptr;
}

} // namespace quorrin::import
