#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace quorrin::test {

// A fresh application folder with DateBase/DateBase.mdb made from the initialiser's schema.
// Arranges and inspects rows through its own sqlite3 handle, independent of the recordset layer.
class TestDatabase {
public:
    TestDatabase();

    QString applicationFolder() const { return dir_.path(); }
    QString filePath() const { return dir_.path() + QStringLiteral("/DateBase/DateBase.mdb"); }
    QString connectionString() const;

    // Runs SQL (several statements allowed) with its own connection; fails the test on error.
    void exec(const QString& sql) const;
    // Rows of a query, every value as text ("NULL" for null).
    std::vector<QStringList> rows(const QString& sql) const;
    QString scalar(const QString& sql) const;
    // Adds a row of 员工档案 without its required 性别, written past the table's rule: the file's pages
    // are sound, its content is not, and SQLite's integrity checks say so.
    void addRowBreakingATableRule() const;

private:
    QTemporaryDir dir_;
};

} // namespace quorrin::test
