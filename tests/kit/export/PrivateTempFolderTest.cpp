/*
 * Builds a PrivateTempFolder under a temporary parent directory and checks on disk what came of
 * it: the folder's place and mode, what it refuses to take over, the names it hands out and what
 * its clean-up deletes. Several tests first put something at the path the class is going to use, a
 * folder with another mode, a link, a file or a folder of another owner, and then run the
 * constructor. That works because the path can be worked out beforehand from the parent and the
 * effective user id. The fixture's parent directory is new for each test and takes its contents
 * with it at the end.
 */
#include "kit/export/PrivateTempFolder.h"

#include "GTestPrinters.h"
#include "kit/export/ExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using quorrin::app::ExportError;
using quorrin::app::PrivateTempFolder;

namespace {

class PrivateTempFolderTest : public ::testing::Test {
protected:
    // For effective user id 1000 this is "quorrin-export-1000" inside the parent. The tests rely
    // on it to occupy the path before the constructor runs.
    QString expectedPath() const {
        return QDir(parent.path()).filePath(QStringLiteral("quorrin-export-%1").arg(::geteuid()));
    }
    // lstat looks at the entry itself, so a link would not pass for its target. The mask 07777
    // keeps the sticky, setuid and setgid bits, so 01777 and 0777 stay different.
    static mode_t modeOf(const QString& path) {
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 07777;
    }

    QTemporaryDir parent;
};

TEST_F(PrivateTempFolderTest, createsTheUsersFolderPrivate) {
    ::umask(0);
    // A umask of 0 strips nothing from the mode asked for at creation, so the 0700 checked below
    // has to come from the class. The umask belongs to the whole process and is therefore set
    // again at once.
    const PrivateTempFolder folder(parent.path());
    ::umask(022);
    EXPECT_EQ(folder.path(), expectedPath());
    EXPECT_EQ(modeOf(folder.path()), 0700u);
}

class ExistingFolderModeTest : public PrivateTempFolderTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(ExistingFolderModeTest, narrowsTheModeToTheOwner) {
    ASSERT_TRUE(QDir().mkpath(expectedPath()));
    // The umask does not apply to chmod, so the folder has exactly the mode of this case. In the
    // 0500 case the owner's write bit has to be added; in the others bits are taken away or the
    // mode is right already.
    ASSERT_EQ(::chmod(QFile::encodeName(expectedPath()).constData(), GetParam()), 0);
    const PrivateTempFolder folder(parent.path());
    EXPECT_EQ(modeOf(folder.path()), 0700u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExistingFolderModeTest,
                         ::testing::Values(0700, 0750, 0755, 0777, 01777, 0500), [](const auto& info) {
                             // Written in octal, 01777 gives "Mode1777". Test names may hold
                             // letters and digits, which this keeps to.
                             return "Mode" + QString::number(info.param, 8).toStdString();
                         });

TEST_F(PrivateTempFolderTest, refusesASymbolicLinkAndLeavesItsTargetAlone) {
    const QString target = QDir(parent.path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(target));
    // A mode other than 0700, so that a chmod following the link would show in the last check.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(target, expectedPath()));

    try {
        PrivateTempFolder folder(parent.path());
        FAIL() << "the link was accepted";
    } catch (const ExportError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("符号链接"))) << error.what();
    }
    EXPECT_EQ(modeOf(target), 0755u);
}

TEST_F(PrivateTempFolderTest, refusesAFileInItsPlace) {
    QFile file(expectedPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_THROW(PrivateTempFolder folder(parent.path()), ExportError);
}

TEST_F(PrivateTempFolderTest, refusesAnotherUsersFolder) {
    ASSERT_TRUE(QDir().mkpath(expectedPath()));
    // Differs from the current user even if that user is 65534 itself. The group id of -1 below
    // leaves the group unchanged.
    const uid_t otherUser = ::geteuid() == 65534 ? 65533 : 65534;
    if (::chown(QFile::encodeName(expectedPath()).constData(), otherUser, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "only the superuser can give a folder away";

    try {
        PrivateTempFolder folder(parent.path());
        FAIL() << "another user's folder was accepted";
    } catch (const ExportError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("其他用户"))) << error.what();
    }
}

TEST_F(PrivateTempFolderTest, reportsAFolderThatCannotBeCreated) {
    // The parent itself does not exist here, and the constructor has to throw instead of making
    // the whole chain of folders.
    EXPECT_THROW(PrivateTempFolder folder(QDir(parent.path()).filePath(QStringLiteral("missing"))),
                 ExportError);
}

TEST_F(PrivateTempFolderTest, givesFreshWorkbookNamesInsideIt) {
    const PrivateTempFolder folder(parent.path());
    const QString first = folder.newWorkbookPath();
    // The first name is turned into a real file before the second is asked for, while the second
    // is checked not to exist: asking for a name creates nothing.
    QFile taken(first);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString second = folder.newWorkbookPath();

    for (const QString& path : {first, second}) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder.path());
        EXPECT_TRUE(path.endsWith(QLatin1String(".xlsx"))) << path.toStdString();
    }
    EXPECT_NE(first, second);
    EXPECT_FALSE(QFileInfo::exists(second));
}

} // namespace

namespace {

// ASSERT_TRUE leaves just this function, which has to return void for it; the calling test goes on
// with the failure recorded.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The program's own workbooks of earlier days go; today's, and whatever else lies in the folder, stay.
TEST_F(PrivateTempFolderTest, removesOnlyItsOwnWorkbooksOfEarlierDays) {
    const PrivateTempFolder folder(parent.path());
    const QDir dir(folder.path());
    const QStringList earlier{QStringLiteral("quorrin-20240301-235959-0123abcd.xlsx"),
                              QStringLiteral("quorrin-20231231-000000-ffffffff.xlsx")};
    // Near misses, in order: the boundary day itself, a later day, a further suffix, an ending
    // that is not hexadecimal, 31 February, which is no date although its digits sort before
    // 20240302, and an unrelated name.
    const QStringList kept{QStringLiteral("quorrin-20240302-000000-0123abcd.xlsx"),
                           QStringLiteral("quorrin-20240303-080000-0123abcd.xlsx"),
                           QStringLiteral("quorrin-20240301-235959-0123abcd.xlsx.bak"),
                           QStringLiteral("quorrin-20240301-235959-XYZ.xlsx"),
                           QStringLiteral("quorrin-20240231-000000-0123abcd.xlsx"),
                           QStringLiteral("报表.xlsx")};
    for (const QString& name : earlier + kept)
        touch(dir.filePath(name));
    // A folder whose name fits the pattern and whose day is long past still has to stay.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("quorrin-20200101-000000-00000000.xlsx")));
    const QString today = PrivateTempFolder(parent.path()).newWorkbookPath();
    touch(today);

    folder.removeWorkbooksOfEarlierDays(QDate(2024, 3, 2));

    QStringList expected = kept;
    expected << QFileInfo(today).fileName() << QStringLiteral("quorrin-20200101-000000-00000000.xlsx");
    expected.sort();
    QStringList left = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    left.sort();
    // Dates written with fixed width compare as text in the order of time. With a clock before 2
    // March 2024 today's workbook would rightly be removed, and the comparison would mislead.
    if (QFileInfo(today).fileName() < QStringLiteral("quorrin-20240302"))
        FAIL() << "the clock stands before the test's days";
    EXPECT_EQ(left, expected);
}

} // namespace
