#include "TestDatabase.h"

#include "data/ConnectionString.h"
#include "data/Schema.h"

#include <QDir>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace quorrin::test {

namespace {
using Handle = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

Handle openFile(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot open test database");
    }
    sqlite3_busy_timeout(db, 5000);
    return Handle(db, &sqlite3_close_v2);
}
} // namespace

TestDatabase::TestDatabase() {
    if (!dir_.isValid() || !QDir(dir_.path()).mkpath(QStringLiteral("DateBase")))
        throw std::runtime_error("cannot make a temporary folder");
    data::Schema::createDatabaseFile(filePath());
}

QString TestDatabase::connectionString() const {
    return data::ConnectionString::forApplicationFolder(applicationFolder());
}

void TestDatabase::exec(const QString& sql) const {
    Handle db = openFile(filePath());
    char* error = nullptr;
    if (sqlite3_exec(db.get(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("test SQL failed: " + message);
    }
}

std::vector<QStringList> TestDatabase::rows(const QString& sql) const {
    Handle db = openFile(filePath());
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("test query failed: ") + sqlite3_errmsg(db.get()));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    std::vector<QStringList> result;
    while (sqlite3_step(raw) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(raw); ++i)
            row << (sqlite3_column_type(raw, i) == SQLITE_NULL
                        ? QStringLiteral("NULL")
                        : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i))));
        result.push_back(row);
    }
    return result;
}

void TestDatabase::addRowBreakingATableRule() const {
    // The rule is taken out of the stored schema for the insert and put back after it; each step on a
    // connection of its own, which reads the schema as it then stands.
    const QString required = QStringLiteral("性别 TEXT COLLATE NOCASE NOT NULL");
    const QString optional = QStringLiteral("性别 TEXT COLLATE NOCASE");
    const QString rewrite = QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = "
                                           "replace(sql, '%1', '%2') WHERE name = '员工档案'");
    exec(rewrite.arg(required, optional));
    exec(QStringLiteral(
        "INSERT INTO 员工档案 (员工编号, 婚姻状况, 所在部门, 职称) VALUES ('A1', '已婚', '营业部', '柜员')"));
    exec(rewrite.arg(optional, required));
}

QString TestDatabase::scalar(const QString& sql) const {
    const auto result = rows(sql);
    return result.empty() || result.front().isEmpty() ? QString() : result.front().front();
}

} // namespace quorrin::test
