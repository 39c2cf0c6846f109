/*
 * Describes the expected tables, creates a SQLite file from a script, and checks an opened
 * database against the description. verify() compares the columns in tables() with those the file
 * reports, and verifyIntegrity() puts a page check before that. The lists in tables() and the text
 * of creationSql() state the same columns separately, so a change to one needs the same change in
 * the other.
 */
#include "data/Schema.h"

#include "data/CompanionFiles.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Sqlite.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace quorrin::data::Schema {

namespace {
QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list)
        result << QString::fromUtf8(name);
    return result;
}
} // namespace

// Built once, on the first call. The order of the names matters, because verify() compares them by
// position.
const std::vector<Table>& tables() {
    static const std::vector<Table> all = {
        {QStringLiteral("管理用户"), names({"用户名称", "用户口令", "用户权限"})},
        {QStringLiteral("员工档案"),
         names({"员工编号", "员工姓名", "性别",         "籍贯",     "出生日期",     "学历",
                "专业",     "身份证号", "婚姻状况",     "政治面貌", "电话号码",     "邮政编码",
                "电子邮箱", "家庭地址", "进入公司时间", "起薪时间", "所在部门",     "调入部门时间",
                "职称",     "职称时间", "原身份",       "原职务",   "原来工作单位", "参加工作时间",
                "工作经验", "其它备注", "排班"})},
        {QStringLiteral("员工评价"), names({"员工编号", "员工姓名", "所在部门", "评价日期", "顾客评语",
                                            "出勤", "工作业绩", "业务技能", "其它备注", "星级", "得分"})},
        {QStringLiteral("部门管理"), names({"部门名称"})},
        {QStringLiteral("员工职务"), names({"员工职务"})},
    };
    return all;
}

// The WAL mode is recorded in the file, so later connections find it set. A CHECK lets NULL
// through, which is why the checked columns are NOT NULL as well. The two list tables compare the
// trimmed name, so a name of spaces alone is refused there, while the checks in 员工档案 refuse only
// the empty string. NOCASE ignores case for ASCII letters only. The long index on 员工评价 carries
// extra columns after department and date, so a query that needs just those can be answered
// without reading the table.
const char* creationSql() {
    return R"sql(PRAGMA journal_mode = WAL;

CREATE TABLE 管理用户 (
    用户名称 TEXT COLLATE NOCASE UNIQUE,
    用户口令 TEXT,
    用户权限 TEXT COLLATE NOCASE
);

CREATE TABLE 员工档案 (
    员工编号 TEXT COLLATE NOCASE UNIQUE,
    员工姓名 TEXT COLLATE NOCASE,
    性别 TEXT COLLATE NOCASE NOT NULL CONSTRAINT "员工档案.性别" CHECK (性别 <> ''),
    籍贯 TEXT COLLATE NOCASE,
    出生日期 DATETIME,
    学历 TEXT COLLATE NOCASE,
    专业 TEXT COLLATE NOCASE,
    身份证号 TEXT COLLATE NOCASE,
    婚姻状况 TEXT COLLATE NOCASE NOT NULL CONSTRAINT "员工档案.婚姻状况" CHECK (婚姻状况 <> ''),
    政治面貌 TEXT COLLATE NOCASE,
    电话号码 TEXT COLLATE NOCASE,
    邮政编码 TEXT COLLATE NOCASE,
    电子邮箱 TEXT COLLATE NOCASE,
    家庭地址 TEXT COLLATE NOCASE,
    进入公司时间 DATETIME,
    起薪时间 DATETIME,
    所在部门 TEXT COLLATE NOCASE NOT NULL CONSTRAINT "员工档案.所在部门" CHECK (所在部门 <> ''),
    调入部门时间 DATETIME,
    职称 TEXT COLLATE NOCASE NOT NULL CONSTRAINT "员工档案.职称" CHECK (职称 <> ''),
    职称时间 DATETIME,
    原身份 TEXT COLLATE NOCASE,
    原职务 TEXT COLLATE NOCASE,
    原来工作单位 TEXT COLLATE NOCASE,
    参加工作时间 DATETIME,
    工作经验 TEXT COLLATE NOCASE,
    其它备注 TEXT COLLATE NOCASE,
    排班 TEXT COLLATE NOCASE
);
CREATE INDEX 员工档案_员工姓名 ON 员工档案 (员工姓名);
CREATE INDEX 员工档案_进入公司时间 ON 员工档案 (进入公司时间);

CREATE TABLE 员工评价 (
    员工编号 TEXT COLLATE NOCASE,
    员工姓名 TEXT COLLATE NOCASE,
    所在部门 TEXT COLLATE NOCASE,
    评价日期 DATETIME,
    顾客评语 TEXT COLLATE NOCASE,
    出勤 TEXT COLLATE NOCASE,
    工作业绩 TEXT COLLATE NOCASE,
    业务技能 TEXT COLLATE NOCASE,
    其它备注 TEXT COLLATE NOCASE,
    星级 TEXT COLLATE NOCASE,
    得分 INTEGER
);
CREATE INDEX 员工评价_员工编号 ON 员工评价 (员工编号);
CREATE INDEX 员工评价_所在部门_评价日期 ON 员工评价 (所在部门, 评价日期, 员工编号, 星级, 得分, 员工姓名);

CREATE TABLE 部门管理 (
    部门名称 TEXT COLLATE NOCASE NOT NULL UNIQUE CONSTRAINT "部门管理.部门名称" CHECK (trim(部门名称) <> '')
);

CREATE TABLE 员工职务 (
    员工职务 TEXT COLLATE NOCASE NOT NULL UNIQUE CONSTRAINT "员工职务.员工职务" CHECK (trim(员工职务) <> '')
);
)sql";
}

// The file is created with its restricted access before SQLite opens it, so there is no moment at
// which it holds tables under wider permissions.
void createDatabaseFile(const QString& path) {
    if (QFileInfo::exists(path))
        throw DbError(ErrorNumber::Unspecified, QStringLiteral("文件“%1”已经存在，不会覆盖它。").arg(path));
    // The rows are personal data: the file, and with it its -wal and -shm, is the owner's alone.
    if (!createPrivateFile(path))
        throw DbError(ErrorNumber::AccessDenied, QStringLiteral("无法创建数据库文件“%1”。").arg(path));
    const DatabaseHandle db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    execute(db.get(), creationSql(), path);
}

// A server reports its columns differently and has a row identity after them, so it has its own
// check; a file goes to the overload below.
void verify(Connection& connection) {
    if (connection.isServer())
        verifyOnServer(connection.server());
    else
        verify(connection.handle(), connection.filePath());
}

void verify(sqlite3* db, const QString& file) {
    for (const Table& table : tables()) {
        Statement info(db, QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"), file);
        info.bind(1, table.name);
        QStringList actual;
        while (info.step())
            actual << info.columnText(0);
        if (actual.isEmpty())
            throw DbError(ErrorNumber::NoSuchTable,
                          QStringLiteral("数据库文件“%1”中缺少表“%2”，不能使用。").arg(file, table.name));
        // Walks the expected columns only, so extra columns at the end of a table are accepted. A
        // table with two of three expected columns fails at i = 2, reported as column 3 with “（无）”
        // as the actual name.
        for (int i = 0; i < table.columns.size(); ++i) {
            // The size test comes first so that at(i) is never reached for a column the table
            // lacks.
            if (i >= actual.size() || actual.at(i).compare(table.columns.at(i), Qt::CaseInsensitive) != 0)
                throw DbError(ErrorNumber::NoSuchField,
                              QStringLiteral("数据库文件“%1”中表“%2”的第 %3 列应为“%4”，实际为“%5”。")
                                  .arg(file, table.name)
                                  .arg(i + 1)
                                  .arg(table.columns.at(i),
                                       i < actual.size() ? actual.at(i) : QStringLiteral("（无）")));
        }
    }
}

void quickCheck(Connection& connection) {
    if (connection.isServer())
        return; // a server keeps its own pages sound
    // Failure is turned into an exception here, so callers need no result to test.
    if (!passesQuickCheck(connection.handle(), connection.filePath()))
        throw DbError(ErrorNumber::NotADatabase,
                      QStringLiteral("数据库文件“%1”已损坏（完整性检查未通过），为免丢失数据，程序不使用它。"
                                     "请用最近的备份恢复。")
                          .arg(connection.filePath()));
}

// The page check runs first, so the column lists are read only from a file that passed it. On a
// server the first call returns at once and the column check alone decides.
void verifyIntegrity(Connection& connection) {
    quickCheck(connection);
    verify(connection);
}

} // namespace quorrin::data::Schema
