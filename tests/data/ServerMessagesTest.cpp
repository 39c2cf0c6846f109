// What the user reads when a server refuses a connection or answers against the protocol: Chinese
// only, each case told apart, whatever libpq wrote in English.

#include "data/ServerMessages.h"

#include "GTestRows.h"
#include "PostgresServer.h"
#include "Refusal.h"
#include "ServerSocket.h"
#include "data/DbError.h"
#include "data/Postgres.h"

#include <QByteArray>
#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace quorrin::data;
using namespace Qt::StringLiterals;
using quorrin::test::PostgresServer;
using quorrin::test::refusalOf;
using quorrin::test::ServerSocket;

namespace {

// Outside the names it quotes (the server's, a database's), the description holds no Latin word but
// the settings it names.
void expectChineseOnly(const DbError& error) {
    // Works on a copy, because the quoted names are cut out of it, while the failure message below
    // still shows the whole description.
    QString text = error.description();
    // Matches the full-width pair “…” only, so a name in ASCII quotes stays in the text and is
    // checked like the rest. For example “no_such_branch” goes before the words are looked for.
    static const QRegularExpression quoted(u"“[^”]*”"_s);
    text.remove(quoted);
    // Two letters at least: a lone Latin letter passes.
    static const QRegularExpression words(u"[A-Za-z]{2,}"_s);
    // The comparison is exact and minds case, so “host” is allowed and “Host” is not. A message
    // that names a further setting needs it added here.
    static const QStringList named{u"PostgreSQL"_s, u"sslmode"_s, u"require"_s,     u"dbname"_s, u"user"_s,
                                   u"host"_s,       u"TLS"_s,     u"sslrootcert"_s, u"sslcert"_s};
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured();
        // EXPECT rather than ASSERT, so one run lists every English word in the description.
        EXPECT_TRUE(named.contains(word)) << "English in: " << error.description().toStdString();
    }
}

// libpq's reports, as it writes them, and the reason the user is given.
struct ReportCase {
    const char* name;
    const char* report;
    // The rest of the sentence is not checked, so advice after the reason can be reworded without
    // touching the rows.
    const char* reason; // the start of the sentence
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReportCase.
void PrintTo(const ReportCase& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}
class RefusalReasonTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(RefusalReasonTest, EachReportHasItsChineseReason) {
    const QString reason = connectionRefusalReason(QString::fromUtf8(GetParam().report));
    EXPECT_TRUE(reason.startsWith(QString::fromUtf8(GetParam().reason))) << reason.toStdString();
    // Takes what follows the last colon, which is libpq's own wording without the connection
    // prefix: for UserMissing, role "clerk" does not exist. A report without a colon, such as
    // "timeout expired", is taken whole. A new row needs some text after its last colon, since
    // every string contains the empty one and the check would then fail.
    EXPECT_FALSE(reason.contains(QString::fromUtf8(GetParam().report).section(u':', -1).trimmed()))
        << reason.toStdString();
}

// The rows overlap on purpose-worthy points: "does not exist" ends the reports on a missing
// database and a missing role and also stands in the one on the root certificate, so those words
// alone cannot choose a reason. Some reports run over two lines, and two lack the "connection to
// server" prefix. The last row has wording that no other row resembles and expects the general
// reason.
INSTANTIATE_TEST_SUITE_P(
    , RefusalReasonTest,
    ::testing::Values(
        ReportCase{"NotRunningOnASocket",
                   "connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: No such file or "
                   "directory\n\tIs the server running locally and accepting connections on that socket?",
                   "服务器没有运行"},
        ReportCase{
            "NotRunningOnAHost",
            "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: Connection refused\n\tIs "
            "the server running on that host and accepting TCP/IP connections?",
            "服务器没有运行"},
        ReportCase{
            "DatabaseMissing",
            "connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: FATAL:  database \"分行\" does "
            "not exist",
            "服务器上没有数据库“分行”"},
        ReportCase{
            "UserMissing",
            "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: FATAL:  role \"clerk\" does "
            "not exist",
            "服务器上没有用户“clerk”"},
        ReportCase{"PasswordRefused",
                   "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: FATAL:  password "
                   "authentication failed for user \"clerk\"",
                   "服务器拒绝了用户名或密码"},
        ReportCase{
            "PeerRefused",
            "connection to server on socket \"/tmp/x/.s.PGSQL.5432\" failed: FATAL:  Peer authentication "
            "failed for user \"clerk\"",
            "服务器拒绝了这个用户的登录"},
        ReportCase{
            "TlsRequiredByTheServer",
            "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: FATAL:  no pg_hba.conf "
            "entry for host \"10.0.0.9\", user \"clerk\", database \"quorrin\", no encryption",
            "服务器不接受这台工作站"},
        ReportCase{
            "TlsRequiredButNotOffered",
            "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: server does not support "
            "SSL, but SSL was required",
            "连接字符串要求加密连接"},
        ReportCase{
            "CertificateNotTrusted",
            "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: root certificate file "
            "\"/root/.postgresql/root.crt\" does not exist\nEither provide the file or change sslmode to "
            "disable server certificate verification.",
            "加密连接（TLS）没有建立"},
        ReportCase{
            "TooManyClients",
            "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: FATAL:  sorry, too many "
            "clients already",
            "服务器的连接数已满"},
        ReportCase{"StartingUp",
                   "connection to server at \"db.branch\" (10.0.0.5), port 5432 failed: FATAL:  the database "
                   "system is starting up",
                   "服务器正在启动或关闭"},
        ReportCase{"HostUnknown",
                   "could not translate host name \"db.branch\" to address: Name or service not known",
                   "找不到连接字符串中的主机名"},
        ReportCase{"NoAnswerInTime", "timeout expired", "服务器在限定的时间内没有回答"},
        ReportCase{
            "NotPostgres",
            "connection to server at \"db.branch\" (10.0.0.5), port 80 failed: expected authentication "
            "request from server, but received H",
            "服务器的回答不合 PostgreSQL 的通信协议"},
        ReportCase{"SomethingElse", "connection to server failed: Quantum flux", "服务器拒绝了连接"}),
    quorrin::test::PrintedName());

// Plays a PostgreSQL server on a Unix socket for one connection: it reads the client's first packet
// and answers `greeting`, then answers the first statement with `reply`.
class FakeServer {
public:
    // The thread starts in the body, once every member it uses is built. When the listener is not
    // listening no thread starts, and isListening() then returns false.
    FakeServer(QByteArray greeting, QByteArray reply)
        : listener_(4), greeting_(std::move(greeting)), reply_(std::move(reply)) {
        if (listener_.isListening())
            thread_ = std::thread([this] { serve(); });
    }
    // The flag is set before the join, as the thread may be waiting for a client that never comes.
    // It looks at the flag after each wait of at most 50 ms, so the join is short. Destroying a
    // thread that is still joinable would end the program.
    ~FakeServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // The running thread holds this object's address, so a copy could not share it.
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Stays true after serve() has returned, as a finished thread is joinable until it is joined.
    bool isListening() const { return thread_.joinable(); }
    QString conninfo() const { return listener_.conninfo(u"fake"_s); }

    // A login that succeeds, as a server that trusts the user sends it.
    static QByteArray welcome() {
        // Each message is a type letter, then a four-byte big-endian length that counts itself but
        // not the letter. R has length 8, four for the length and four for the zero code that
        // means the login is accepted, so 9 bytes in all. K has length 12 and carries a process
        // number and a cancel key, 13 bytes in all. The sizes are given explicitly because a zero
        // byte would otherwise end the literal.
        return QByteArray("R\0\0\0\x08\0\0\0\0", 9) + QByteArray("K\0\0\0\x0c\0\0\0\x01\0\0\0\x02", 13) +
               readyForQuery();
    }
    static QByteArray readyForQuery() { return QByteArray("Z\0\0\0\x05I", 6); }

private:
    // Waits until `fd` can be read or the object goes; false when it goes.
    bool readable(int fd) const {
        while (!stop_) {
            // The 50 ms limit is what lets the loop notice stop_. A closed connection also makes
            // poll return more than zero, so true does not promise data: the read in serve() then
            // returns 0 and ends the loop.
            pollfd wanted{fd, POLLIN, 0};
            if (::poll(&wanted, 1, 50) > 0)
                return true;
        }
        return false;
    }
    void serve() {
        if (!readable(listener_.fd()))
            return;
        // Accepts once only, so a client that connects again gets no answer from this object.
        const int client = ::accept(listener_.fd(), nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        bool greeted = false, replied = false;
        while (readable(client)) {
            // What was read is not looked at: each successful read counts as one message from the
            // client. Zero means the client has closed.
            if (::read(client, buffer, sizeof buffer) <= 0)
                break;
            // The first read gets the greeting and the second the reply. Later reads are taken in
            // without an answer, until the client closes or the object goes.
            const QByteArray& answer = !greeted ? greeting_ : reply_;
            if (!greeted || !replied) {
                if (::write(client, answer.constData(), std::size_t(answer.size())) < 0)
                    break;
                // This must come before greeted is set. On the first pass replied takes false and
                // greeted becomes true; on the second replied becomes true. The other way round,
                // the first pass would set both and the reply would never be sent.
                replied = greeted;
                greeted = true;
            }
        }
        ::close(client);
    }

    ServerSocket listener_;
    // Set before the thread starts and not changed afterwards, so the thread reads them without a
    // lock.
    QByteArray greeting_, reply_;
    // Atomic, because the destructor writes it while the serving thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(ProtocolViolationTest, AReplyThatIsNotPostgresAtConnectionIsSaidToBeSo) {
    // The reply is empty because no statement is sent: the H that opens the greeting is not the
    // authentication request libpq expects.
    const FakeServer web(QByteArrayLiteral("HTTP/1.1 400 Bad Request\r\n\r\n"), {});
    ASSERT_TRUE(web.isListening());
    const DbError error = refusalOf([&] { PgConnection{web.conninfo()}; });
    EXPECT_EQ(error.number(), ErrorNumber::ServerUnavailable);
    // The full-width colon is part of the match: the reason must follow the opening words of a
    // refused connection.
    EXPECT_TRUE(error.description().contains(u"：服务器的回答不合 PostgreSQL 的通信协议"_s))
        << error.description().toStdString();
    expectChineseOnly(error);
}

// A statement's reply that is malformed, or a well-formed message out of place: a protocol violation,
// not a lost connection.
struct ReplyCase {
    const char* name;
    // A QByteArray and not a plain literal, as a reply holds zero bytes and needs its own length.
    QByteArray reply;
};
void PrintTo(const ReplyCase& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}
class ProtocolReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ProtocolReplyTest, IsReportedAsWhatItIs) {
    // A read, which a lost connection would send again, is not sent again either: a server that
    // answered wrongly would not answer better the second time.
    for (const bool read : {false, true}) {
        // A new server for each round, since one serves a single connection and answers a single
        // statement.
        const FakeServer fake(FakeServer::welcome(), GetParam().reply);
        ASSERT_TRUE(fake.isListening());
        // Declared after the server, so it is destroyed first, while the server is still there.
        const PgConnection db(fake.conninfo());
        const DbError error = refusalOf([&] { read ? db.read(u"SELECT 1"_s) : db.execute(u"SELECT 1"_s); });
        EXPECT_EQ(error.number(), ErrorNumber::ServerUnavailable) << (read ? "read" : "execute");
        EXPECT_TRUE(error.description().contains(u"的回答不合 PostgreSQL 的通信协议"_s))
            << error.description().toStdString();
        // These are the words the last test in this file expects after a real loss, so the two
        // cases cannot be mixed up.
        EXPECT_FALSE(error.description().contains(u"连接已断开"_s)) << error.description().toStdString();
        expectChineseOnly(error);
    }
}

// The first row opens with byte 1, which is no message type. The second is a sound D message:
// length 11 is 4 for itself, 2 for the column count, 4 for the value's length and 1 for the value.
// What is wrong is only that no row description came before it. Its literal is split before the
// last 1 because \x011 would be read as a single escape.
INSTANTIATE_TEST_SUITE_P(
    , ProtocolReplyTest,
    ::testing::Values(ReplyCase{"Malformed", QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
                      ReplyCase{"RowWithoutItsDescription", QByteArray("D\0\0\0\x0b\0\x01\0\0\0\x01"
                                                                       "1",
                                                                       12) +
                                                                FakeServer::readyForQuery()}),
    quorrin::test::PrintedName());

// On the tests' own server: the cases a workstation meets, each in Chinese. (A missing user is asked
// for a password there, as the server tells no stranger which users it has.)
class RefusedConnectionTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, but GoogleTest still calls TearDown().
    void SetUp() override {
        if (!PostgresServer::isAvailable())
            GTEST_SKIP() << "PostgreSQL 15 is not installed: the tests on a server are skipped";
        // Static, so the count goes on from one test to the next and each gets its own database on
        // the shared server: refusal_test_1, then refusal_test_2.
        static int next = 0;
        database_ = u"refusal_test_%1"_s.arg(++next);
        server().createDatabase(database_);
    }
    // Clears the password that a test has set, even when its body ended early, so that it does not
    // reach the next test.
    void TearDown() override { ServerPassword::clear(); }
    static PostgresServer& server() { return PostgresServer::shared(); }

    QString database_;
};

TEST_F(RefusedConnectionTest, EachRefusalSaysItsReasonInChinese) {
    // The role has to exist with a password other than the one tried below, so that the refusal
    // there is about the password.
    server().createRole(u"clerk_refused"_s, u"Right-1"_s, database_);
    struct Case {
        QString conninfo;
        QString reason;
    };
    const QString folder = server().socketFolder();
    const std::vector<Case> cases{
        {server().conninfo(u"no_such_branch"_s), u"服务器上没有数据库“no_such_branch”"_s},
        {u"host=%1/none port=5432 dbname=x user=quorrin"_s.arg(folder), u"服务器没有运行"_s},
    };
    for (const Case& row : cases) {
        const DbError error = refusalOf([&] { PgConnection{row.conninfo}; });
        EXPECT_EQ(error.number(), ErrorNumber::ServerUnavailable) << row.conninfo.toStdString();
        // Hides the fixture's server() inside the loop only; the code after the loop means the
        // function again.
        const QString server = describeServer(row.conninfo);
        EXPECT_TRUE(error.description().startsWith(u"无法连接数据库服务器“%1”："_s.arg(server) + row.reason))
            << error.description().toStdString();
        expectChineseOnly(error);
    }
    // Set after the loop, so the cases above run without it.
    ServerPassword::set("Wrong-2");
    const DbError refused =
        refusalOf([&] { PgConnection{server().conninfo(database_, u"clerk_refused"_s)}; });
    // A number of its own, unlike the ServerUnavailable of the cases above, so a caller can tell a
    // wrong password from a server it cannot use.
    EXPECT_EQ(refused.number(), ErrorNumber::PasswordRefused);
    expectChineseOnly(refused);
}

// The server stopped under a connection: the statement that meets the loss says so, and the
// reconnection it then refuses says why in Chinese, not in libpq's words.
TEST_F(RefusedConnectionTest, AReconnectionRefusedAfterALossIsChineseOnly) {
    const PgConnection db(server().conninfo(database_));
    // Shows that the connection works before the stop, so the failure that follows comes from the
    // stop.
    db.execute(u"SELECT 1"_s);
    // Starts the shared server again if the test is left before its own start() below, as later
    // tests need it. On the normal path the server is already running and this does nothing.
    struct StartedAgain {
        ~StartedAgain() {
            if (!PostgresServer::shared().isRunning())
                PostgresServer::shared().start();
        }
    } startedAgain;
    server().stop();
    // The order of these two statements matters: the first finds the connection broken and reports
    // the loss, and only the second tries to connect again and is refused.
    const DbError lost = refusalOf([&] { db.execute(u"SELECT 1"_s); });
    EXPECT_TRUE(lost.description().contains(u"连接已断开"_s)) << lost.description().toStdString();
    const DbError refused = refusalOf([&] { db.execute(u"SELECT 1"_s); });
    EXPECT_EQ(refused.number(), ErrorNumber::ServerUnavailable);
    EXPECT_TRUE(
        refused.description().startsWith(u"无法连接数据库服务器“%1”：服务器没有运行"_s.arg(db.server())))
        << refused.description().toStdString();
    expectChineseOnly(refused);
    server().start();
    // The same object connects again by itself once the server is back, so neither failure has
    // made it unusable.
    EXPECT_EQ(db.execute(u"SELECT 2"_s).int64(0, 0), 2);
}

} // namespace
