/*
 * Decides, without writing anything, what importing would do with each row of a file.
 * DatabaseContents::read loads the existing keys, departments or employee records; planImport then
 * finds the header, matches it to the table's columns and hands each non-blank row to a single
 * RowPlanner. The planner converts the cells, completes evaluations and checks the key and then
 * the department, collecting reasons so that one refusal can name several. It remembers keys and
 * new departments between rows, so rows must be planned in file order. The ImportPlan only points
 * to its table, which must outlive it.
 */
#include "import/ImportPlan.h"

#include "data/QueryRunner.h"
#include "import/CellValues.h"
#include "import/readers/ImportError.h"
#include "scoring/ScoringModel.h"

#include <algorithm>

namespace quorrin::import {

using namespace Qt::StringLiterals;

QString outcomeText(RowOutcome outcome) {
    switch (outcome) {
    case RowOutcome::Add:
        return u"新增"_s;
    case RowOutcome::SkipExisting:
        return u"已存在（跳过）"_s;
    case RowOutcome::UpdateExisting:
        return u"已存在（更新）"_s;
    case RowOutcome::Refused:
        break;
    }
    return u"错误"_s;
}

long ImportPlan::count(RowOutcome outcome) const {
    return long(std::count_if(rows.begin(), rows.end(),
                              [outcome](const PlannedRow& row) { return row.outcome == outcome; }));
}

// Only A to Z are lowered, so "Ab1É" becomes "ab1É". QString::toLower would also fold letters
// beyond ASCII and make keys equal that this comparison keeps apart.
QString foldedKey(const QString& text) {
    QString folded = text;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return folded;
}

namespace {

constexpr long kRowsPerProgress = 2000;

// Keys are stored folded, so a lookup must pass its own text through foldedKey first.
void readKeys(data::Connection& connection, const QString& sql, QSet<QString>& into) {
    data::forEachRow(connection, sql, [&](const data::TextRow& row) { into.insert(foldedKey(row.text(0))); });
}

// Plans one row after another; remembers the keys seen so far in the file.
class RowPlanner {
public:
    RowPlanner(ImportPlan& plan, const DatabaseContents& contents, const PlanOptions& options,
               DateSystem dates)
        : plan_(plan), table_(*plan.table), contents_(contents), options_(options), dates_(dates) {}

    // The order of steps matters: cells are converted first because the later checks read
    // row.values, and the department comes last, once nothing else refuses the row.
    PlannedRow plan(const SourceRow& source) {
        PlannedRow row;
        row.sourceRow = source.number;
        row.values.resize(table_.columns.size());
        // Both lists describe the current row only; left filled, they would carry one row's
        // messages into the next.
        reasons_.clear();
        notes_.clear();
        for (std::size_t column = 0; column < table_.columns.size(); ++column)
            row.values[column] = valueOf(int(column), cellOf(source, int(column)));
        if (table_.kind == TableKind::Evaluations)
            completeEvaluation(row.values);
        const QString key =
            table_.keyColumn >= 0 ? row.values[std::size_t(table_.keyColumn)].toText() : QString();
        // The key is recorded even when the row already has reasons, so a later row with the same
        // key is refused although this one will not be written.
        const bool exists = checkKey(key, row.sourceRow);
        if (!reasons_.isEmpty())
            return refused(std::move(row), source);
        // A one-column table has nothing besides its key to change, so an existing row is skipped
        // there even under ExistingRows::Update.
        if (exists)
            row.outcome = options_.existingRows == ExistingRows::Update && table_.columns.size() > 1
                              ? RowOutcome::UpdateExisting
                              : RowOutcome::SkipExisting;
        // A skipped or already refused row does not get this far, so it cannot cause a department
        // to be created.
        if (row.isWritten() && table_.kind == TableKind::Employees)
            checkDepartment(row.values[std::size_t(table_.columnIndex(u"所在部门"_s))].toText());
        if (!reasons_.isEmpty())
            return refused(std::move(row), source);
        row.note = notes_.join(u"；"_s);
        return row;
    }

private:
    // The texts are copied from the source row as read, columns that match nothing included, and
    // the converted values are dropped.
    PlannedRow refused(PlannedRow row, const SourceRow& source) const {
        row.outcome = RowOutcome::Refused;
        row.reason = reasons_.join(u"；"_s);
        row.values.clear();
        for (const SourceCell& cell : source.cells)
            row.cells << cell.text;
        return row;
    }

    // An unmatched column and a row shorter than the header both give an empty cell: in a row of 3
    // cells, source index 5 is treated as blank.
    SourceCell cellOf(const SourceRow& source, int column) const {
        const int index = plan_.columns.sourceOfColumn[std::size_t(column)];
        if (index < 0 || std::size_t(index) >= source.cells.size())
            return {};
        return source.cells[std::size_t(index)];
    }

    data::Value valueOf(int column, const SourceCell& cell) {
        const ImportColumn& rule = table_.columns[std::size_t(column)];
        const bool present = plan_.columns.isMatched(column);
        switch (rule.kind) {
        case ColumnKind::Text:
        case ColumnKind::Rating: {
            bool lostDigits = false;
            QString text = textFromCell(cell, &lostDigits);
            if (lostDigits)
                reasons_ << u"“%1”在文件中存为数字，已丢失末几位，请把该列设为文本后重新填写"_s.arg(
                    rule.name);
            if (rule.spaces == Spaces::Trimmed)
                text = text.trimmed();
            // A number that lost digits arrives here as empty text; testing lostDigits keeps it
            // from being reported as missing too. An empty rating is accepted although its column
            // is required.
            if (rule.presence == Presence::Required && text.trimmed().isEmpty() && !lostDigits &&
                rule.kind == ColumnKind::Text)
                reasons_ << u"“%1”不能为空"_s.arg(rule.name);
            // The limit is tested after trimming, so a 10-character code with a space on each side
            // still fits a limit of 10.
            if (rule.maxLength > 0 && text.size() > rule.maxLength)
                reasons_ << u"“%1”超过 %2 个字符"_s.arg(rule.name).arg(rule.maxLength);
            return text;
        }
        case ColumnKind::Date: {
            if (cell.text.trimmed().isEmpty()) {
                if (rule.presence == Presence::Required)
                    reasons_ << u"“%1”不能为空"_s.arg(rule.name);
                return {};
            }
            if (const std::optional<QDate> date = dateFromCell(cell, dates_))
                return data::Value::fromDateTime(*date);
            reasons_ << u"“%1”的“%2”不是日期"_s.arg(rule.name, cell.text.trimmed());
            return {};
        }
        case ColumnKind::Score:
        case ColumnKind::StarLevel:
            // The file's figure is only set aside for completeEvaluation to compare with the
            // computed one.
            if (present)
                fileScoring_[rule.kind == ColumnKind::Score ? 0 : 1] = cell.text.trimmed();
            return {};
        case ColumnKind::CopiedText:
            // The file's text is ignored here; completeEvaluation fills in the name and
            // department.
            break;
        }
        return QString();
    }

    // Name and department come from the employee's record, score and star level from the ratings.
    void completeEvaluation(std::vector<data::Value>& values) {
        // Indexes 0, 1 and 2 rely on the column order set in evaluations(). An empty code has
        // already been given its reason by valueOf, so it is not looked up.
        const QString code = values[0].toText();
        if (!code.isEmpty()) {
            const auto employee = contents_.employees.constFind(foldedKey(code));
            if (employee == contents_.employees.constEnd()) {
                reasons_ << u"员工编号“%1”不在员工档案中"_s.arg(code);
            } else {
                // The record's spelling replaces the file's: "a01" is stored as "A01" if the
                // employee's code is written so.
                values[0] = employee->code;
                values[1] = employee->name;
                values[2] = employee->department;
            }
        }
        // A new model for each row keeps the ratings of one row out of the next.
        evaluations::ScoringModel model;
        for (std::size_t column = 0; column < table_.columns.size(); ++column) {
            const ImportColumn& rule = table_.columns[column];
            if (rule.kind != ColumnKind::Rating)
                continue;
            const QString caption = values[column].toText();
            if (caption.isEmpty())
                continue; // nothing chosen in this group
            const QByteArray utf8 = caption.toUtf8();
            if (model.FindOpt(rule.ratingGroup, std::string_view(utf8.constData(), std::size_t(utf8.size())))
                    .empty())
                reasons_ << u"“%1”的“%2”不在评分档次中"_s.arg(rule.name, caption);
        }
        const int scoreColumn = table_.columnIndex(u"得分"_s);
        const int starColumn = table_.columnIndex(u"星级"_s);
        const std::int32_t score = model.GetFen();
        const QString star = QString::fromStdString(model.GetXing());
        values[std::size_t(scoreColumn)] = int(score);
        values[std::size_t(starColumn)] = star;
        // A differing figure does not refuse the row: the computed one is stored and the clerk
        // gets a note. An empty cell gives no note.
        if (!fileScoring_[0].isEmpty() && fileScoring_[0] != QString::number(score))
            notes_ << u"文件中的得分“%1”与计算所得的 %2 不符，按 %2 保存"_s.arg(fileScoring_[0]).arg(score);
        if (!fileScoring_[1].isEmpty() && fileScoring_[1] != star)
            notes_ << u"文件中的星级“%1”与计算所得的“%2”不符，按“%2”保存"_s.arg(fileScoring_[1], star);
        fileScoring_[0].clear();
        fileScoring_[1].clear();
    }

    // Whether the table holds the key already; a key given twice in the file refuses the later row.
    bool checkKey(const QString& key, int sourceRow) {
        // An empty key has its reason from valueOf already; recording it would make later empty
        // keys look like duplicates.
        if (table_.keyColumn < 0 || key.isEmpty())
            return false;
        const QString folded = foldedKey(key);
        // With "A01" in row 2, "a01" in row 5 is refused and its reason names row 2, since the
        // stored row number is that of the first occurrence.
        const auto first = seen_.constFind(folded);
        if (first != seen_.constEnd()) {
            reasons_ << u"%1“%2”在文件中重复（第 %3 行已有）"_s
                            .arg(table_.columns[std::size_t(table_.keyColumn)].name, key)
                            .arg(*first);
            return false;
        }
        seen_.insert(folded, sourceRow);
        return contents_.keys.contains(folded);
    }

    void checkDepartment(const QString& department) {
        const QString folded = foldedKey(department);
        if (contents_.departments.contains(folded))
            return;
        if (options_.missingDepartments == MissingDepartments::Refuse) {
            reasons_ << u"所在部门“%1”不在部门管理中（可选择新建）"_s.arg(department);
            return;
        }
        // Each row that names the new department gets the note, but the name is queued once, in
        // the spelling of the first such row.
        notes_ << u"将新建部门“%1”"_s.arg(department);
        if (!newDepartments_.contains(folded)) {
            newDepartments_.insert(folded);
            plan_.departmentsToCreate << department;
        }
    }

    ImportPlan& plan_;
    const ImportTable& table_;
    const DatabaseContents& contents_;
    const PlanOptions& options_;
    DateSystem dates_;
    QHash<QString, int> seen_;
    QSet<QString> newDepartments_;
    QStringList reasons_;
    QStringList notes_;
    QString fileScoring_[2]; // the file's 得分 and 星级 of the current row
};

} // namespace

DatabaseContents DatabaseContents::read(data::Connection& connection, const ImportTable& table) {
    DatabaseContents contents;
    // Held until the function returns, so that employee codes and departments are read from one
    // state of the database.
    const data::ReadTransaction read(connection);
    switch (table.kind) {
    case TableKind::Employees:
        readKeys(connection, u"SELECT 员工编号 FROM 员工档案"_s, contents.keys);
        readKeys(connection, u"SELECT 部门名称 FROM 部门管理"_s, contents.departments);
        break;
    case TableKind::Departments:
        readKeys(connection, u"SELECT 部门名称 FROM 部门管理"_s, contents.keys);
        break;
    case TableKind::JobTitles:
        readKeys(connection, u"SELECT 员工职务 FROM 员工职务"_s, contents.keys);
        break;
    case TableKind::Evaluations: {
        data::forEachRow(connection, u"SELECT 员工编号, 员工姓名, 所在部门 FROM 员工档案"_s,
                         [&](const data::TextRow& row) {
                             Employee employee{row.text(0), row.text(1), row.text(2)};
                             contents.employees.insert(foldedKey(employee.code), std::move(employee));
                         });
        break;
    }
    }
    return contents;
}

ImportPlan planImport(RowSource& source, const ImportTable& table, const DatabaseContents& contents,
                      const PlanOptions& options) {
    // Only a progress function can stop the reading, and none is passed, so the optional always
    // holds a plan.
    return *planImport(source, table, contents, options, {});
}

std::optional<ImportPlan> planImport(RowSource& source, const ImportTable& table,
                                     const DatabaseContents& contents, const PlanOptions& options,
                                     const PlanProgress& progress) {
    ImportPlan plan;
    plan.table = &table;
    SourceRow row;
    bool hasHeader = false;
    // Blank rows above the header are passed over, and the first row with content is taken as the
    // header.
    while (!hasHeader && source.nextRow(row))
        hasHeader = !row.isBlank();
    if (!hasHeader)
        throw ImportError(u"文件中没有表头行，没有可导入的内容。"_s);
    for (const SourceCell& cell : row.cells)
        plan.headers << cell.text;
    plan.columns = ColumnMatch::match(table, plan.headers);
    if (!plan.columns.missingRequired.isEmpty())
        throw ImportError(
            u"文件缺少必需的列：%1。没有读取任何行。"_s.arg(plan.columns.missingRequired.join(u"、"_s)));
    // The planner keeps references to plan, contents and options, so these must stay in place
    // while rows are planned.
    RowPlanner planner(plan, contents, options, source.dateSystem());
    long rowsRead = 0;
    while (source.nextRow(row)) {
        if (!row.isBlank())
            plan.rows.push_back(planner.plan(row));
        // Blank rows count as read too, so reports come at 2000, 4000 and so on, however many rows
        // were planned. A false answer discards the whole plan.
        if (progress && ++rowsRead % kRowsPerProgress == 0 && !progress(rowsRead))
            return std::nullopt;
    }
    return plan;
}

} // namespace quorrin::import
