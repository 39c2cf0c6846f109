/*
 * Checks how a workbook is handed to a spreadsheet program, both through the replaceable launcher
 * and through the desktop one that starts real processes. For the latter the fixture points PATH
 * at a directory of its own, where shell scripts stand in for soffice and xdg-open. A script
 * leaves its traces in a log file, and the test waits for that file because the started program
 * runs on its own. Failures are read from the ExportError that open throws, which must give the
 * reason and the workbook's path.
 */
#include "kit/export/SpreadsheetLauncher.h"

#include "GTestPrinters.h"
#include "kit/export/ExportError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using quorrin::app::DesktopSpreadsheetLauncher;
using quorrin::app::ExportError;
using quorrin::app::SpreadsheetLauncher;

namespace {

class RecordingLauncher final : public SpreadsheetLauncher {
public:
    // Keeps a reference to the caller's list, so the entries can still be read after the launcher
    // has been moved into the setting. The list must outlive the launcher.
    explicit RecordingLauncher(QStringList& opened) : opened_(opened) {}
    void open(const QString& workbookPath) override { opened_.append(workbookPath); }

private:
    QStringList& opened_;
};

TEST(SpreadsheetLauncherSetting, replacementReceivesTheFileUntilRestored) {
    QStringList opened;
    // The setter returns the launcher it replaces, which is kept here to be put back. Putting it
    // back in turn hands out the recorder, as the dynamic_cast below confirms.
    auto previous = quorrin::app::setSpreadsheetLauncher(std::make_unique<RecordingLauncher>(opened));
    quorrin::app::spreadsheetLauncher().open(QStringLiteral("/tmp/导出.xlsx"));
    auto replaced = quorrin::app::setSpreadsheetLauncher(std::move(previous));

    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/导出.xlsx")});
    EXPECT_NE(dynamic_cast<RecordingLauncher*>(replaced.get()), nullptr);
    // Null stands for the default: the next request yields a DesktopSpreadsheetLauncher.
    quorrin::app::setSpreadsheetLauncher(nullptr);
    EXPECT_NE(dynamic_cast<DesktopSpreadsheetLauncher*>(&quorrin::app::spreadsheetLauncher()), nullptr);
}

// Fake applications on a PATH of their own record the arguments they were started with.
class DesktopLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath_ = qgetenv("PATH");
        // PATH is replaced, not extended, so an office program installed on the machine cannot be
        // found. The scripts therefore call mv, sleep and touch by absolute path.
        qputenv("PATH", QFile::encodeName(bin()));
        ASSERT_TRUE(QDir().mkpath(bin()));
    }
    void TearDown() override { qputenv("PATH", savedPath_); }

    QString bin() const { return folder.filePath(QStringLiteral("bin")); }
    QString log() const { return folder.filePath(QStringLiteral("arguments.log")); }

    void installFake(const QString& name) const {
        QFile script(QDir(bin()).filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes one argument per line to a ".part" file and then renames it. The reader waits for
        // the log to exist, so without the rename it could read half a list.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && /bin/mv '%1.part' '%1'\n")
                .arg(log())
                .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Looks every 20 ms for up to 30 seconds and returns an empty list if no log appears.
    // Splitting at newlines means that an argument holding one would come back as two.
    QStringList recordedArguments() const {
        QFile file(log());
        for (QDeadlineTimer deadline(30'000); !file.exists() && !deadline.hasExpired();)
            QThread::msleep(20);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;

private:
    QByteArray savedPath_;
};

TEST_F(DesktopLauncherTest, opensInCalcAsANewDocumentWithoutAShell) {
    // Both programs are present, and the log must show the options given to soffice, so Calc goes
    // before the desktop handler.
    installFake(QStringLiteral("soffice"));
    installFake(QStringLiteral("xdg-open"));
    // Spaces, quotes, a semicolon and a command substitution in one name: a shell would split or
    // expand it, but it has to arrive as a single argument.
    const QString workbook = folder.filePath(QStringLiteral("报表 $(touch pwned); 'x'.xlsx"));

    DesktopSpreadsheetLauncher().open(workbook);
    EXPECT_EQ(recordedArguments(), (QStringList{QStringLiteral("--calc"), QStringLiteral("-n"), workbook}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(DesktopLauncherTest, fallsBackOnTheDesktopHandler) {
    installFake(QStringLiteral("xdg-open"));
    const QString workbook = folder.filePath(QStringLiteral("报表.xlsx"));

    DesktopSpreadsheetLauncher().open(workbook);
    EXPECT_EQ(recordedArguments(), QStringList{workbook});
}

// Each failure to show the workbook says why, and where the workbook is, so that it can be opened
// by hand.
struct LaunchFailure {
    const char* name;
    const char* script; // the fake soffice; null: none on the PATH
    const char* reason;
};

// GoogleTest finds this overload through the argument's namespace and uses it to print the
// parameter.
void PrintTo(const LaunchFailure& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

class LaunchFailureTest : public DesktopLauncherTest, public ::testing::WithParamInterface<LaunchFailure> {};

TEST_P(LaunchFailureTest, namesTheReasonAndTheWorkbook) {
    // With a null script the directory on PATH stays empty, so neither soffice nor xdg-open can be
    // found.
    if (GetParam().script) {
        QFile script(QDir(bin()).filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(GetParam().script);
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString workbook = folder.filePath(QStringLiteral("报表.xlsx"));
    try {
        DesktopSpreadsheetLauncher().open(workbook);
        FAIL() << "no error";
    } catch (const ExportError& error) {
        const QString text = error.description();
        EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().reason))) << error.what();
        // The path on a line of its own after "已导出到 ", whole.
        EXPECT_TRUE(text.contains(QStringLiteral("\r\n已导出到 %1\r\n").arg(workbook))) << error.what();
        // The system's own English error text must not reach the user. The script with a
        // nonexistent interpreter provokes just that error, although the script file itself is
        // there.
        EXPECT_FALSE(text.contains(QStringLiteral("No such file"))) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LaunchFailureTest,
    ::testing::Values(LaunchFailure{"none", nullptr, "找不到可以打开工作簿的电子表格程序"},
                      LaunchFailure{"exits", "#!/bin/sh\nexit 3\n", "未能打开工作簿（退出代码 3）"},
                      LaunchFailure{"killed", "#!/bin/sh\nkill -9 $$\n", "意外终止（信号 9）"},
                      LaunchFailure{"cannot_run", "#!/nonexistent/interpreter\n", "无法启动电子表格程序"}),
    quorrin::test::PrintedName());

// One that keeps running has opened the workbook: it is left to run.
TEST_F(DesktopLauncherTest, aProgramThatKeepsRunningIsLeftToRun) {
    QFile script(QDir(bin()).filePath(QStringLiteral("soffice")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The log appears about two seconds after the start. Its absence right after open shows that
    // open did not wait for the end, and its later appearance shows that the script was not
    // killed.
    script.write(QStringLiteral("#!/bin/sh\n/bin/sleep 2\n/usr/bin/touch '%1'\n").arg(log()).toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    DesktopSpreadsheetLauncher().open(folder.filePath(QStringLiteral("报表.xlsx")));
    EXPECT_FALSE(QFile::exists(log()));
    recordedArguments(); // waits for the program's end
    EXPECT_TRUE(QFile::exists(log())) << "the program was stopped";
}

} // namespace
