/*
 * Runs the initialiser on application folders of its own making and checks its exit code, its
 * messages and the database file it leaves. Most tests start from a folder without a database, run
 * the tool through a pipe or a pseudo-terminal, and then query the new file through the same
 * TestDatabase object. Failed runs must leave the DateBase folder empty, and successful ones
 * exactly one administrator whose password is stored as a hash. Generated rows are handed to the
 * shared checks of format, employees and evaluations.
 */
#include "GTestPrinters.h"
#include "GeneratedData.h"
#include "TestDatabase.h"
#include "ToolProcess.h"
#include "passwords/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

using namespace quorrin;
using namespace quorrin::test;

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// An application folder whose DateBase folder is empty: the tool is to make the file. The fixture's
// own queries then read what the tool wrote.
std::unique_ptr<TestDatabase> emptyApplicationFolder() {
    auto db = std::make_unique<TestDatabase>();
    // TestDatabase comes with a database file already made, and the tool refuses to replace one.
    QFile::remove(db->filePath());
    return db;
}

// Neither the file nor the temporary folder it was written in.
QStringList leftovers(const TestDatabase& db) {
    // Hidden entries are listed too, so a leftover whose name begins with a dot is found.
    return QDir(db.applicationFolder() + u("/DateBase"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The folder is the tool's positional argument and goes before the options. The list is taken by
// value, so the caller's stays unchanged.
QStringList withFolder(const TestDatabase& db, QStringList arguments) {
    arguments.prepend(db.applicationFolder());
    return arguments;
}

// The hash is salted and differs from run to run, so it is checked by its prefix and by verify().
// A failed row count leaves only this helper, and the calling test goes on.
void expectOneAdministrator(const TestDatabase& db, const QString& name, const QString& password) {
    const auto accounts = db.rows(u("SELECT 用户名称, 用户口令, 用户权限 FROM 管理用户"));
    ASSERT_EQ(accounts.size(), 1u);
    const QStringList& account = accounts.front();
    EXPECT_EQ(account.at(0), name);
    EXPECT_EQ(account.at(2), u("Administrators"));
    EXPECT_TRUE(account.at(1).startsWith(u("$argon2id$"))) << account.at(1).toStdString();
    EXPECT_FALSE(account.at(1).contains(password));
    EXPECT_TRUE(accounts::PasswordHash::verify(account.at(1), password));
}

} // namespace

TEST(InitDbTest, RefusesToReplaceAnExistingFile) {
    TestDatabase db;
    db.exec(u("INSERT INTO 部门管理 VALUES ('营业部')"));
    QFile file(db.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole content is kept, so a change of any byte shows, not only a lost row. The file is
    // closed before the tool runs and opened again later, which also puts reading back at the
    // start.
    const QByteArray before = file.readAll();
    file.close();

    const ToolRun run = runInitdb(withFolder(db, {u("--admin"), u("root")}), "secret\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(db.filePath())) << run.errors.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(db.scalar(u("SELECT count(*) FROM 管理用户")), u("0"));
}

TEST(InitDbTest, AdministratorPasswordIsStoredOnlyAsItsHash) {
    // The second case has a name of 15 characters and a password of 10. That password takes 30
    // bytes in UTF-8, so the limit must count characters and not bytes; its line also ends with
    // \r\n, which must not become part of it.
    const struct {
        const char* name;
        QByteArray input;
        const char* storedName;
        const char* password;
    } cases[] = {
        {" 管理员 ", "  Geheim12  \n", "管理员", "Geheim12"}, // surrounding spaces are not part of either
        {"abcdefghijklmno", "一二三四五六七八九十\r\n", "abcdefghijklmno",
         "一二三四五六七八九十"}, // at the limits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto db = emptyApplicationFolder();
        const ToolRun run = runInitdb(withFolder(*db, {u("--admin"), u(c.name)}), c.input);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_FALSE(run.output.contains(u(c.password)));
        expectOneAdministrator(*db, u(c.storedName), u(c.password));
        // The raw input, with its spaces and line end, must not verify: the hash was made from the
        // trimmed password.
        EXPECT_FALSE(
            accounts::PasswordHash::verify(db->scalar(u("SELECT 用户口令 FROM 管理用户")), u(c.input)));
        expectDatabaseFormat(*db);
    }
}

TEST(InitDbTest, RefusalsLeaveNoFileBehind) {
    // Exit code 1 goes with a command line that cannot be carried out as given, 2 with a name or
    // password that is refused. At the limits, "12345678901" has 11 characters where 10 are
    // allowed, "abcdefghijklmnop" has 16 where 15 are, and "short" has 5 where 6 are needed.
    const struct {
        QStringList arguments;
        QByteArray input;
        int exitCode;
    } cases[] = {
        {{u("--admin"), u("root")}, "   \n", 2},            // empty password
        {{u("--admin"), u("root")}, "", 2},                 // no input at all
        {{u("--admin"), u("root")}, "12345678901\n", 2},    // one character over the limit
        {{u("--admin"), u("root")}, "short\n", 2},          // too short, and nothing better follows
        {{u("--sample")}, "secret\n", 1},                   // nobody could log in
        {{u("--admin"), u("abcdefghijklmnop")}, "pw\n", 2}, // name one over the limit
        {{u("--admin"), u("   ")}, "pw\n", 2},
        {{u("--admin")}, {}, 1},
        {{u("--unknown")}, {}, 1},
        {{u("--employees"), u("ten")}, {}, 1},
        {{u("--employees"), u("-1")}, {}, 1},
        {{u("--evaluations"), u("5")}, {}, 1}, // evaluations without employees
        {{u("--sample"), u("--employees"), u("3")}, {}, 1},
        {{u("second-folder")}, {}, 1},
        {{u("--server"), u("dbname=q"), u("--admin"), u("root")}, "secret1\n", 1}, // a folder and a server
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u(" ")).toStdString());
        const auto db = emptyApplicationFolder();
        const ToolRun run = runInitdb(withFolder(*db, c.arguments), c.input);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_FALSE(run.errors.isEmpty());
        EXPECT_EQ(leftovers(*db), QStringList());
    }
    // Without even a folder the command line is incomplete.
    EXPECT_EQ(runInitdb({}).exitCode, 1);

    const auto db = emptyApplicationFolder();
    // An ordinary file stands where the application folder should be, so no DateBase folder can
    // exist inside it. The message must name that path.
    QFile notAFolder(db->applicationFolder() + u("/file"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    const ToolRun run = runInitdb({notAFolder.fileName(), u("--admin"), u("root")}, "secret\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(notAFolder.fileName())) << run.errors.toStdString();
}

TEST(InitDbTest, OnATerminalThePasswordIsAskedTwiceWithoutEcho) {
    // The second case repeats the password differently, which must end the run and leave nothing
    // behind.
    const struct {
        std::vector<QByteArray> typed;
        int exitCode;
    } cases[] = {
        {{"Secret-1", "Secret-1"}, 0},
        {{"Secret-1", "Secret-2"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        const auto db = emptyApplicationFolder();
        const ToolRun run = runInitdbOnTerminal(withFolder(*db, {u("--admin"), u("root")}), c.typed);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(u("Secret"))) << "echoed: " << run.output.toStdString();
        if (c.exitCode == 0)
            expectOneAdministrator(*db, u("root"), u("Secret-1"));
        else
            EXPECT_EQ(leftovers(*db), QStringList());
    }
}

TEST(InitDbTest, AShortPasswordIsRefusedAndAskedForAgain) {
    // In the first case "abc" and the empty line are both refused and the third line is taken. The
    // second sets 5 characters against 6. Only the third has spaces around its passwords, so only
    // there is the notice about trimming expected.
    const struct {
        const char* name;
        QByteArray input;
        const char* password;
        bool trimNotice;
    } cases[] = {
        {"root", "abc\n\nsecret\n", "secret", false}, // short, empty, then long enough
        {"root", "12345\n123456\n", "123456", false}, // one under, then at the least length
        {"root", "  abc  \n  Geheim  \n", "Geheim", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto db = emptyApplicationFolder();
        const ToolRun run = runInitdb(withFolder(*db, {u("--admin"), u(c.name)}), c.input);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(u("至少要有 6 个字符"))) << run.errors.toStdString();
        // Comparing with the flag tests both ways: the notice must appear when spaces were removed
        // and stay away otherwise.
        EXPECT_EQ(run.errors.contains(u("已去掉密码两端的空格")), c.trimNotice) << run.errors.toStdString();
        expectOneAdministrator(*db, u(c.name), u(c.password));
    }
}

TEST(InitDbTest, SaysWhenItTrimsTheName) {
    // Only the name has spaces around it, so the notice for the name must appear without the one
    // for the password.
    const auto db = emptyApplicationFolder();
    const ToolRun run = runInitdb(withFolder(*db, {u("--admin"), u(" root ")}), "secret\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(u("已去掉用户名两端的空格"))) << run.errors.toStdString();
    EXPECT_FALSE(run.errors.contains(u("已去掉密码两端的空格"))) << run.errors.toStdString();
    expectOneAdministrator(*db, u("root"), u("secret"));
}

TEST(InitDbTest, WithoutAdminOnATerminalTheAdministratorIsAskedFor) {
    const auto db = emptyApplicationFolder();
    // The answers are the name, a password that is too short, given twice, and a good one twice.
    // The list works out whether the short password is refused at once or only after its
    // repetition: either way the last two answers are the good one.
    const ToolRun run = runInitdbOnTerminal(withFolder(*db, {u("--sample")}),
                                            {"柜员甲", "abc", "abc", "Secret-1", "Secret-1"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u("管理员的名称"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u("至少要有 6 个字符"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(u("Secret"))) << "echoed: " << run.output.toStdString();
    expectOneAdministrator(*db, u("柜员甲"), u("Secret-1"));
}

TEST(InitDbTest, SampleDataIsSmallRealisticAndFollowsTheRules) {
    const auto db = emptyApplicationFolder();
    const ToolRun run = runInitdb(withFolder(*db, {u("--admin"), u("root"), u("--sample")}), "secret\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    expectDatabaseFormat(*db);
    EXPECT_EQ(db->scalar(u("SELECT count(*) FROM 员工档案")), u("30"));
    EXPECT_EQ(db->scalar(u("SELECT count(*) FROM 员工评价")), u("100"));
    EXPECT_EQ(db->scalar(u("SELECT min(员工编号) FROM 员工档案")), u("E0001"));
    EXPECT_EQ(db->scalar(u("SELECT count(*) FROM 部门管理 WHERE 部门名称 IN ('营业部', '个人金融部')")),
              u("2"));
    EXPECT_EQ(db->scalar(u("SELECT count(*) FROM 员工职务 WHERE 员工职务 IN ('柜员', '支行行长')")), u("2"));
    // Even the small sample must show four different star levels.
    EXPECT_EQ(db->scalar(u("SELECT count(DISTINCT 星级) FROM 员工评价")), u("4"));
    expectOneAdministrator(*db, u("root"), u("secret")); // no built-in account
    expectPlausibleEmployees(*db);
    expectEvaluationsFollowTheRatingRules(*db);
}

TEST(InitDbTest, SyntheticDataHasTheAskedSizeAndEvenStarLevels) {
    const auto db = emptyApplicationFolder();
    // The seed is fixed, so the shares measured below do not vary from run to run.
    const ToolRun run = runInitdb(withFolder(*db, {u("--admin"), u("root"), u("--employees"), u("2000"),
                                                   u("--evaluations"), u("8000"), u("--seed"), u("5")}),
                                  "secret\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    expectDatabaseFormat(*db);
    EXPECT_EQ(db->scalar(u("SELECT count(*) FROM 员工档案")), u("2000"));
    EXPECT_EQ(db->scalar(u("SELECT count(*) FROM 员工评价")), u("8000"));
    // An even spread over four levels gives 2000 evaluations each; the tolerance of 0.03 admits
    // 1760 to 2240.
    for (const QStringList& level : db->rows(u("SELECT 星级, count(*) FROM 员工评价 GROUP BY 星级")))
        EXPECT_NEAR(level.at(1).toDouble() / 8000, 0.25, 0.03) << level.at(0).toStdString();
    // The dates are text with the year first, so BETWEEN on strings follows the calendar. The
    // upper bound carries a time because "2015-12-31 00:00:00" sorts after the bare "2015-12-31".
    const double joinedIn2015 = db->scalar(u("SELECT count(*) FROM 员工档案 WHERE 进入公司时间 BETWEEN "
                                             "'2015-01-01' AND '2015-12-31 23:59:59'"))
                                    .toDouble();
    // 0.05 of 2000 employees is 100; the tolerance admits 60 to 140.
    EXPECT_NEAR(joinedIn2015 / 2000, 0.05, 0.02);
    expectPlausibleEmployees(*db);
    expectEvaluationsFollowTheRatingRules(*db);
}

TEST(InitDbTest, HelpDescribesTheOptions) {
    // Help works without a folder or any input and counts as success.
    const ToolRun run = runInitdb({u("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--admin", "--sample", "--employees", "--evaluations"})
        EXPECT_TRUE(run.output.contains(u(option))) << option;
}
