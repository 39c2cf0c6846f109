/*
 * Checks that systemErrorText gives a Chinese reason for an errno value, by comparing the exact
 * text and then refusing any Latin letter in it.
 */
#include "data/SystemError.h"

#include "GTestPrinters.h"

#include <QRegularExpression>
#include <cerrno>
#include <gtest/gtest.h>

using quorrin::data::systemErrorText;

namespace {

struct Reason {
    int errorNumber;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints the row with it; otherwise a
// failure would show the struct's raw bytes.
void PrintTo(const Reason& row, std::ostream* out) {
    *out << "errno " << row.errorNumber;
}

class SystemErrorTest : public ::testing::TestWithParam<Reason> {};

// The reasons files fail for are said in Chinese, never in the C library's English.
TEST_P(SystemErrorTest, IsSaidInChinese) {
    const QString text = systemErrorText(GetParam().errorNumber);
    EXPECT_EQ(text, QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << text.toStdString();
}

// EACCES and EPERM share one text. The last two rows cover the fallbacks: 0 has no reason to name,
// and 4242 has no text of its own, so the number itself is said.
INSTANTIATE_TEST_SUITE_P(, SystemErrorTest,
                         ::testing::Values(Reason{EACCES, "没有访问权限"}, Reason{EPERM, "没有访问权限"},
                                           Reason{ENOSPC, "磁盘空间已满"}, Reason{EROFS, "存储介质是只读的"},
                                           Reason{ENOENT, "文件或文件夹不存在"},
                                           Reason{EISDIR, "已有同名的文件夹"},
                                           Reason{EDQUOT, "超出了磁盘配额"},
                                           Reason{EIO, "读写磁盘时发生错误"}, Reason{0, "原因不明"},
                                           Reason{4242, "系统错误，编号 4242"}),
                         quorrin::test::PrintedName());

} // namespace
