/*
 * Connects to a PostgreSQL database, asking for a password when needed, and fills it with the
 * schema's tables and a first administrator row. The caller connects first and passes that same
 * connection to the later steps. The creating step repeats the test for existing tables itself, so
 * it does not rely on an earlier one. Between connection attempts the typed password travels
 * through data::ServerPassword, not through the conninfo.
 */
#include "ServerDatabaseCreator.h"

#include "InitOptions.h"
#include "PasswordInput.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/Schema.h"
#include "kit/database/ServerSetting.h"

#include <QStringList>
#include <cstdio>

namespace quorrin::tools {

namespace {

const QString AdministratorPrivilege = QStringLiteral("Administrators");
constexpr int PasswordTries = 3;

// The names of the five tables that the schema the tables would be made in already holds.
QStringList existingTables(const data::PgConnection& server) {
    std::vector<data::Value> names;
    QStringList placeholders;
    for (const data::Schema::Table& table : data::Schema::tables()) {
        names.emplace_back(table.name);
        // The name was appended just before, so size() is its parameter number, counted from 1:
        // the first table gets $1, the second $2.
        placeholders << QStringLiteral("$%1").arg(names.size());
    }
    // The query does not filter by kind, so a view or index bearing one of the names counts as
    // found too. PostgreSQL keeps these in one namespace per schema, so it would block CREATE
    // TABLE as well.
    const data::PgResult result = server.execute(
        QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() AND c.relname IN (%1) ORDER BY c.relname")
            .arg(placeholders.join(QStringLiteral(", "))),
        names);
    QStringList found;
    for (int row = 0; row < result.rowCount(); ++row)
        found << result.text(row, 0);
    return found;
}

} // namespace

data::PgConnection connectToServer(const QString& conninfo) {
    if (const std::optional<QString> problem = app::conninfoProblem(conninfo))
        throw UsageError(
            QStringLiteral("--server 的连接参数不能使用：%1。\n"
                           "The conninfo of --server cannot be used (libpq cannot read it, or it "
                           "holds a password: put that in ~/.pgpass).")
                .arg(*problem));
    // The first attempt comes before any prompt. Password failures on attempts 1, 2 and 3 each
    // lead to a prompt; on attempt 4 the test 4 > 3 rethrows, which makes three prompts and at
    // most four connections.
    for (int attempt = 1;; ++attempt) {
        try {
            return data::PgConnection(conninfo);
        } catch (const data::DbError& error) {
            const bool asksForPassword =
                error.isPasswordRequired() || error.number() == data::ErrorNumber::PasswordRefused;
            if (!asksForPassword || !inputIsTerminal() || attempt > PasswordTries)
                throw;
            if (error.number() == data::ErrorNumber::PasswordRefused)
                std::fprintf(stderr, "%s\n", error.description().toLocal8Bit().constData());
        }
        data::ServerPassword::clear();
        std::optional<QByteArray> password = readServerPassword(data::describeServer(conninfo));
        if (!password)
            throw ToolError(QStringLiteral("没有输入数据库服务器的口令，什么也没有创建。\n"
                                           "No server password was given; nothing was created."));
        data::ServerPassword::set(*password);
        password->fill('\0');
    }
}

void requireNoTablesOn(const data::PgConnection& server) {
    const QStringList found = existingTables(server);
    // One arg call fills all three places in a single pass, so a "%2" inside the server's name is
    // not taken for a placeholder.
    if (!found.isEmpty())
        throw ToolError(
            QStringLiteral("数据库服务器“%1”的数据库中已经有表“%2”，什么也没有创建。\n"
                           "The database on \"%1\" already has the tables %3; nothing was created.")
                .arg(server.server(), found.join(QStringLiteral("”、“")), found.join(QStringLiteral(", "))));
}

void createServerTables(const data::PgConnection& server, const Administrator& administrator) {
    data::PgTransaction transaction(server);
    requireNoTablesOn(server); // again, inside the transaction that creates them
    server.executeScript(data::Schema::postgresCreationSql());
    server.execute(QStringLiteral("INSERT INTO 管理用户 (用户名称, 用户口令, 用户权限) VALUES ($1, $2, $3)"),
                   {data::Value(administrator.name), data::Value(administrator.passwordHash),
                    data::Value(AdministratorPrivilege)});
    // An exception from any step above skips this line, and the new tables and the administrator
    // row are then not kept.
    transaction.commit();
}

} // namespace quorrin::tools
