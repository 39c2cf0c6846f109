/*
 * Creates the program's tables on a PostgreSQL server and checks that a server's tables have the
 * form the program expects. The script makes the tables, their indexes and the triggers that
 * announce changes, with citext columns so that comparisons ignore case. The check reads the
 * server's catalog and compares it with tables() column by column, throwing DbError at the first
 * difference. Script and tables() must therefore agree on the names and order of the columns.
 */
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/Schema.h"
#include "data/Sqlite.h"

namespace quorrin::data::Schema {

// Only the extension is created conditionally, so the script fails on a database that already has
// one of the tables. The triggers fire once per statement, even one that changed no row, and the
// server delivers a notice only at commit, merging equal ones: three updates of one table in one
// transaction give one notice.
const char* postgresCreationSql() {
    return R"sql(CREATE EXTENSION IF NOT EXISTS citext;

CREATE TABLE 管理用户 (
    用户名称 citext CONSTRAINT "管理用户.用户名称.key" UNIQUE,
    用户口令 text,
    用户权限 citext,
    rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

CREATE TABLE 员工档案 (
    员工编号 citext CONSTRAINT "员工档案.员工编号.key" UNIQUE,
    员工姓名 citext,
    性别 citext NOT NULL CONSTRAINT "员工档案.性别" CHECK (性别 <> ''),
    籍贯 citext,
    出生日期 timestamp(0),
    学历 citext,
    专业 citext,
    身份证号 citext,
    婚姻状况 citext NOT NULL CONSTRAINT "员工档案.婚姻状况" CHECK (婚姻状况 <> ''),
    政治面貌 citext,
    电话号码 citext,
    邮政编码 citext,
    电子邮箱 citext,
    家庭地址 citext,
    进入公司时间 timestamp(0),
    起薪时间 timestamp(0),
    所在部门 citext NOT NULL CONSTRAINT "员工档案.所在部门" CHECK (所在部门 <> ''),
    调入部门时间 timestamp(0),
    职称 citext NOT NULL CONSTRAINT "员工档案.职称" CHECK (职称 <> ''),
    职称时间 timestamp(0),
    原身份 citext,
    原职务 citext,
    原来工作单位 citext,
    参加工作时间 timestamp(0),
    工作经验 citext,
    其它备注 citext,
    排班 citext,
    rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);
CREATE INDEX 员工档案_员工姓名 ON 员工档案 (员工姓名);
CREATE INDEX 员工档案_进入公司时间 ON 员工档案 (进入公司时间);

CREATE TABLE 员工评价 (
    员工编号 citext,
    员工姓名 citext,
    所在部门 citext,
    评价日期 timestamp(0),
    顾客评语 citext,
    出勤 citext,
    工作业绩 citext,
    业务技能 citext,
    其它备注 citext,
    星级 citext,
    得分 bigint,
    rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);
CREATE INDEX 员工评价_员工编号 ON 员工评价 (员工编号);
CREATE INDEX 员工评价_所在部门_评价日期 ON 员工评价 (所在部门, 评价日期)
    INCLUDE (员工编号, 星级, 得分, 员工姓名);

CREATE TABLE 部门管理 (
    部门名称 citext NOT NULL CONSTRAINT "部门管理.部门名称.key" UNIQUE
        CONSTRAINT "部门管理.部门名称" CHECK (trim(部门名称) <> ''),
    rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

CREATE TABLE 员工职务 (
    员工职务 citext NOT NULL CONSTRAINT "员工职务.员工职务.key" UNIQUE
        CONSTRAINT "员工职务.员工职务" CHECK (trim(员工职务) <> ''),
    rowid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY
);

-- Every committed change of a table is announced to the other workstations' connections.
CREATE FUNCTION quorrin_announce_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('quorrin_changes', TG_TABLE_NAME);
    RETURN NULL;
END
$$;
CREATE TRIGGER 管理用户_changes AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON 管理用户
    FOR EACH STATEMENT EXECUTE FUNCTION quorrin_announce_change();
CREATE TRIGGER 员工档案_changes AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON 员工档案
    FOR EACH STATEMENT EXECUTE FUNCTION quorrin_announce_change();
CREATE TRIGGER 员工评价_changes AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON 员工评价
    FOR EACH STATEMENT EXECUTE FUNCTION quorrin_announce_change();
CREATE TRIGGER 部门管理_changes AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON 部门管理
    FOR EACH STATEMENT EXECUTE FUNCTION quorrin_announce_change();
CREATE TRIGGER 员工职务_changes AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON 员工职务
    FOR EACH STATEMENT EXECUTE FUNCTION quorrin_announce_change();
)sql";
}

void verifyOnServer(const PgConnection& server) {
    const QString where = QStringLiteral("数据库服务器“%1”").arg(server.server());
    for (const Table& table : tables()) {
        // to_regclass gives null for an unknown table, so a missing table shows as no rows instead
        // of a server error. The name is quoted because to_regclass parses it as an identifier.
        // System columns have attnum below 1, and dropped columns keep an entry marked
        // attisdropped; both would upset the comparison by position.
        const PgResult info = server.execute(
            QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
                           "AND NOT attisdropped ORDER BY attnum"),
            {Value(quoteIdentifier(table.name))});
        QStringList actual;
        for (int i = 0; i < info.rowCount(); ++i)
            actual << info.text(i, 0);
        if (actual.isEmpty())
            throw DbError(ErrorNumber::NoSuchTable,
                          QStringLiteral("%1中缺少表“%2”，不能使用。").arg(where, table.name));
        // Taking rowid out of the list lets it stand at any position in the table.
        if (actual.removeAll(QStringLiteral("rowid")) == 0)
            throw DbError(ErrorNumber::NoSuchField,
                          QStringLiteral("%1中表“%2”缺少行标识列“rowid”，不能使用。").arg(where, table.name));
        // Position counts as well as name, but columns after the expected ones are accepted. With
        // two columns expected and one present, i = 1 reaches the end of actual, and the message
        // reports column 2 as missing.
        for (int i = 0; i < table.columns.size(); ++i) {
            if (i >= actual.size() || actual.at(i).compare(table.columns.at(i), Qt::CaseInsensitive) != 0)
                throw DbError(ErrorNumber::NoSuchField,
                              QStringLiteral("%1中表“%2”的第 %3 列应为“%4”，实际为“%5”。")
                                  .arg(where, table.name)
                                  .arg(i + 1)
                                  .arg(table.columns.at(i),
                                       i < actual.size() ? actual.at(i) : QStringLiteral("（无）")));
        }
    }
}

} // namespace quorrin::data::Schema
