// The backup made before an import into a database file, on a real file in a temporary application
// folder: the checked backup of 数据库备份, its checksum read back by sha256sum.

#include "import/backup/ImportBackup.h"

#include "BackupChecksums.h"
#include "TestDatabase.h"
#include "data/DbError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quorrin;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kMoment(QDate(2008, 3, 5), QTime(14, 7, 9));

// The departments a backup holds, read by SQLite alone, without the data layer.
QString departmentsIn(const QString& backup) {
    sqlite3* file = nullptr;
    QString departments = u"unreadable"_s;
    if (sqlite3_open_v2(QFile::encodeName(backup).constData(), &file, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(file,
                               "SELECT group_concat(部门名称, ',') FROM (SELECT 部门名称 FROM 部门管理 "
                               "ORDER BY rowid)",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            departments = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(file);
    return departments;
}

class ImportBackup : public testing::Test {
protected:
    QString backUp() const {
        return import::backupBeforeImport(db.applicationFolder(), db.filePath(), kMoment);
    }

    test::TestDatabase db;
};

TEST_F(ImportBackup, IsTheCheckedBackupWithAChecksumThatSha256sumAccepts) {
    QUORRIN_SKIP_UNLESS_FILE(db);
    db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
    const QString backup = backUp();
    EXPECT_EQ(backup, db.applicationFolder() + u"/20080305140709数据库备份.mdb"_s);
    const test::Sha256SumCheck check = test::sha256sumCheck(backup);
    EXPECT_TRUE(check.accepted) << check.output.toStdString();
    EXPECT_EQ(QDir(db.applicationFolder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"20080305140709数据库备份.mdb"_s, u"20080305140709数据库备份.mdb.sha256"_s}));
    EXPECT_EQ(departmentsIn(backup), u"营业部"_s);
}

// Two imports within one second: the second backup takes the next free second, so that the first
// one still holds the file as it stood before the first import, as that import's report says.
TEST_F(ImportBackup, NeverReplacesAnEarlierBackup) {
    QUORRIN_SKIP_UNLESS_FILE(db);
    db.exec(u"INSERT INTO 部门管理 VALUES ('营业部')"_s);
    const QString first = backUp();
    db.exec(u"INSERT INTO 部门管理 VALUES ('信贷部')"_s);
    const QString second = backUp();
    EXPECT_EQ(second, db.applicationFolder() + u"/20080305140710数据库备份.mdb"_s);
    EXPECT_EQ(departmentsIn(first), u"营业部"_s);
    EXPECT_EQ(departmentsIn(second), u"营业部,信贷部"_s);
    for (const QString& backup : {first, second}) {
        const test::Sha256SumCheck check = test::sha256sumCheck(backup);
        EXPECT_TRUE(check.accepted) << check.output.toStdString();
    }
}

// A checksum that cannot be written is a backup that cannot be checked later: the import is told so.
TEST_F(ImportBackup, FailsWhenItsChecksumCannotBeWritten) {
    QUORRIN_SKIP_UNLESS_FILE(db);
    ASSERT_TRUE(QDir(db.applicationFolder()).mkdir(u"20080305140709数据库备份.mdb.sha256"_s));
    EXPECT_THROW(backUp(), data::DbError);
}

} // namespace
