/*
 * Checks how the path of a workbook gets from the program to a spreadsheet application. One test
 * swaps the launcher that spreadsheetLauncher() hands out, records what it is given and puts the
 * earlier one back. The others run DesktopSpreadsheetLauncher against shell scripts in a temporary
 * folder that makes up the whole PATH. A script writes its arguments to a log, and the test polls
 * for that log before comparing, so the fakes must be installed before open() is called.
 */
#include "ExportError.h"
#include "SpreadsheetLauncher.h"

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
    // Keeps a reference, so the list must outlive the launcher; the test can still read it after
    // giving the launcher away.
    explicit RecordingLauncher(QStringList& opened) : opened_(opened) {}
    void open(const QString& workbookPath) override { opened_.append(workbookPath); }

private:
    QStringList& opened_;
};

TEST(SpreadsheetLauncherSetting, replacementReceivesTheFileUntilRestored) {
    QStringList opened;
    auto previous = quorrin::app::setSpreadsheetLauncher(std::make_unique<RecordingLauncher>(opened));
    quorrin::app::spreadsheetLauncher().open(QStringLiteral("/tmp/导出.xlsx"));
    auto replaced = quorrin::app::setSpreadsheetLauncher(std::move(previous));

    EXPECT_EQ(opened, QStringList{QStringLiteral("/tmp/导出.xlsx")});
    EXPECT_NE(dynamic_cast<RecordingLauncher*>(replaced.get()), nullptr);
    quorrin::app::setSpreadsheetLauncher(nullptr);
    EXPECT_NE(dynamic_cast<DesktopSpreadsheetLauncher*>(&quorrin::app::spreadsheetLauncher()), nullptr);
}

// Fake applications on a PATH of their own record the arguments they were started with.
class DesktopLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPath_ = qgetenv("PATH");
        // PATH is replaced, not extended, so an office suite installed on the machine cannot be
        // found. For the same reason the scripts call /bin/mv by its full path.
        qputenv("PATH", QFile::encodeName(bin()));
        ASSERT_TRUE(QDir().mkpath(bin()));
    }
    void TearDown() override { qputenv("PATH", savedPath_); }

    QString bin() const { return folder.filePath(QStringLiteral("bin")); }
    QString log() const { return folder.filePath(QStringLiteral("arguments.log")); }

    void installFake(const QString& name) const {
        QFile script(QDir(bin()).filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes to a .part file and renames it, so that the log is complete as soon as it exists.
        // The polling below relies on this.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && /bin/mv '%1.part' '%1'\n")
                .arg(log())
                .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QStringList recordedArguments() const {
        QFile file(log());
        // Looks every 20 ms for at most 30 seconds. If no log appears, the empty list returned
        // below fails the comparison.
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
    installFake(QStringLiteral("soffice"));
    installFake(QStringLiteral("xdg-open"));
    // A shell would split this name at the space and the semicolon and run the touch command. Only
    // a path passed as one untouched argument comes back equal.
    const QString workbook = folder.filePath(QStringLiteral("报表 $(touch pwned); 'x'.xlsx"));

    DesktopSpreadsheetLauncher().open(workbook);
    EXPECT_EQ(recordedArguments(), (QStringList{QStringLiteral("--calc"), QStringLiteral("-n"), workbook}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(DesktopLauncherTest, fallsBackOnTheDesktopHandler) {
    // Without soffice on the PATH the workbook must go to xdg-open alone, without the Calc
    // options.
    installFake(QStringLiteral("xdg-open"));
    const QString workbook = folder.filePath(QStringLiteral("报表.xlsx"));

    DesktopSpreadsheetLauncher().open(workbook);
    EXPECT_EQ(recordedArguments(), QStringList{workbook});
}

TEST_F(DesktopLauncherTest, reportsThatNoApplicationWasFound) {
    try {
        DesktopSpreadsheetLauncher().open(folder.filePath(QStringLiteral("报表.xlsx")));
        FAIL() << "nothing to start, yet no error";
    } catch (const ExportError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("电子表格程序"))) << error.what();
    }
}

} // namespace
