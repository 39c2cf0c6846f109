#include "kit/database/ServerSetting.h"

#include "GTestRows.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "kit/database/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorrin;
using namespace Qt::StringLiterals;

namespace {

const QString FileName = u"/opt/quorrin/quorrin.conf"_s;

struct SettingCase {
    const char* name;
    const char* text;
    const char* conninfo;        // what is read; null when the text is refused
    const char* messageFragment; // a part of the refusal's message
};

void PrintTo(const SettingCase& row, std::ostream* out) {
    test::printRowName(row, out);
}

class ServerSettingParseTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ServerSettingParseTest, ReadsTheServerOrRefusesNamingTheLine) {
    const SettingCase& row = GetParam();
    const QString text = QString::fromUtf8(row.text);
    if (row.conninfo) {
        EXPECT_EQ(app::parseServerSetting(text, FileName), QString::fromUtf8(row.conninfo));
        return;
    }
    try {
        app::parseServerSetting(text, FileName);
        FAIL() << "accepted";
    } catch (const data::DbError& error) {
        EXPECT_TRUE(error.description().contains(FileName)) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(QString::fromUtf8(row.messageFragment)))
            << error.description().toStdString();
        EXPECT_TRUE(error.description().endsWith(u"程序不能启动。"_s)) << error.description().toStdString();
        EXPECT_FALSE(error.description().contains(u"secret"_s)) << error.description().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ServerSettingParseTest,
    ::testing::Values(
        SettingCase{"one line", "server = host=db1 dbname=quorrin\n", "host=db1 dbname=quorrin", nullptr},
        SettingCase{"no spaces around the sign", "server=dbname=quorrin", "dbname=quorrin", nullptr},
        SettingCase{"spaces and tabs", "  \tserver\t=   dbname=quorrin port=5433  \n",
                    "dbname=quorrin port=5433", nullptr},
        SettingCase{"comments and blank lines",
                    "# the branch's server\n\n   # another comment\nserver = host=/run/pg dbname=q\n\n",
                    "host=/run/pg dbname=q", nullptr},
        SettingCase{"comment after the value", "server = dbname=q sslmode=require # over TLS",
                    "dbname=q sslmode=require", nullptr},
        SettingCase{"a hash inside quotes is a value", "server = dbname=q application_name='a#b'",
                    "dbname=q application_name='a#b'", nullptr},
        SettingCase{"an escaped quote keeps the quotes open", R"(server = dbname='it\'s#1' # note)",
                    R"(dbname='it\'s#1')", nullptr},
        SettingCase{"a URI", "server = postgresql://db1:5433/quorrin?sslmode=verify-full",
                    "postgresql://db1:5433/quorrin?sslmode=verify-full", nullptr},
        SettingCase{"Windows line ends", "server = dbname=q\r\n# x\r\n", "dbname=q", nullptr},
        SettingCase{"a byte order mark", "\xEF\xBB\xBFserver = dbname=q", "dbname=q", nullptr},
        SettingCase{"empty file", "", nullptr, "没有 server = 连接参数"},
        SettingCase{"only comments", "# server = dbname=q\n\n", nullptr, "没有 server = 连接参数"},
        SettingCase{"another key", "# x\nhost = db1\n", nullptr, "第 2 行的“host”无法识别"},
        SettingCase{"a password on a line of its own", "server = dbname=q\npassword = secret", nullptr,
                    "第 2 行的“password”无法识别"},
        SettingCase{"no equals sign after the key", "server dbname=q", nullptr,
                    "第 1 行的“server dbname”无法识别"},
        SettingCase{"no equals sign at all", "\n  localhost\n", nullptr,
                    "第 2 行无法识别：这一行应写成 server = 连接参数"},
        SettingCase{"key of other case", "Server = dbname=q", nullptr, "第 1 行的“Server”无法识别"},
        SettingCase{"no value", "\nserver =   # nothing\n", nullptr, "第 2 行的 server = 后面缺少"},
        SettingCase{"two servers", "server = dbname=a\n\nserver = dbname=b\n", nullptr,
                    "第 3 行再次指定了服务器"},
        SettingCase{"a second line after the server", "server = dbname=a\nport = 5433\n", nullptr,
                    "第 2 行的“port”无法识别"},
        SettingCase{"unknown conninfo keyword", "server = dbname=q colour=blue", nullptr,
                    "第 1 行的服务器连接参数不能使用：libpq 无法读取"},
        SettingCase{"unterminated quote", "server = dbname='q", nullptr,
                    "第 1 行的服务器连接参数不能使用：libpq 无法读取"},
        SettingCase{"a password in the clear", "server = dbname=q password=secret", nullptr,
                    "第 1 行的服务器连接参数不能使用：连接参数中写有口令"},
        SettingCase{"a password in a URI", "server = postgresql://clerk:secret@db1/quorrin", nullptr,
                    "第 1 行的服务器连接参数不能使用：连接参数中写有口令"}),
    test::PrintedName());

class ServerSettingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        app::setApplicationFolder(folder_.path());
    }
    void TearDown() override { app::setApplicationFolder(QString()); }

    void writeSetting(const QByteArray& text) {
        QFile file(folder_.filePath(u"quorrin.conf"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir folder_;
};

TEST_F(ServerSettingFileTest, WithoutTheFileTheDatabaseFileIsUsedAsBefore) {
    EXPECT_EQ(app::readServerSetting(folder_.path()), std::nullopt);
    EXPECT_EQ(app::serverConninfo(), std::nullopt);
    EXPECT_TRUE(app::connectionString().startsWith(u"Provider=Microsoft.Jet.OLEDB.4.0;"_s));
}

TEST_F(ServerSettingFileTest, TheFileNamesTheServerOfTheConnectionString) {
    writeSetting("server = host=/run/pg dbname=quorrin\n");
    EXPECT_EQ(app::serverConninfo(), u"host=/run/pg dbname=quorrin"_s);
    EXPECT_EQ(app::connectionString(), data::ConnectionString::forServer(u"host=/run/pg dbname=quorrin"_s));
}

TEST_F(ServerSettingFileTest, ABadFileIsRefusedWithItsPath) {
    writeSetting("serve = dbname=q\n");
    try {
        app::connectionString();
        FAIL() << "accepted";
    } catch (const data::DbError& error) {
        EXPECT_TRUE(error.description().contains(folder_.filePath(u"quorrin.conf"_s)))
            << error.description().toStdString();
    }
}

TEST_F(ServerSettingFileTest, AFolderInTheSettingsPlaceIsRefused) {
    ASSERT_TRUE(QDir(folder_.path()).mkdir(u"quorrin.conf"_s));
    EXPECT_THROW(app::readServerSetting(folder_.path()), data::DbError);
}

TEST_F(ServerSettingFileTest, AnUnreadableFileIsRefused) {
    writeSetting("server = dbname=q\n");
    QFile::setPermissions(folder_.filePath(u"quorrin.conf"_s), QFileDevice::Permissions());
    if (QFile(folder_.filePath(u"quorrin.conf"_s)).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the user reads every file";
    EXPECT_THROW(app::readServerSetting(folder_.path()), data::DbError);
}

} // namespace
