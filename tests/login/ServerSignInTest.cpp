/*
 * Tests signing in to a PostgreSQL server that may demand a password, and what start-up does with
 * its server setting. The sign-in tests hand signInToServer() a callback that connects and a
 * prompt from DialogDriver, which opens the program's real dialog and answers it from a script by
 * timer. An accepted password stays in the process-wide data::ServerPassword, so it is cleared
 * after every test. The start-up tests write quorrin.conf into the fixture's folder, run
 * app::Main() and check the recorded exit codes and messages.
 */
#include "login/ServerSignIn.h"

#include "AppFixture.h"
#include "ChildControl.h"
#include "PostgresServer.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "kit/database/Database.h"
#include "kit/database/RunningCopyLock.h"
#include "login/FrmLogin.h"
#include "login/ServerPasswordDialog.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace quorrin;
using test::PostgresServer;

namespace {

enum class Answer { Type, Cancel };

struct PromptAnswer {
    Answer answer;
    QByteArray password; // typed key by key, then Enter
};

// What one dialog showed.
struct PromptSeen {
    QString title;
    QString server;
    QString refusal;
    bool echoOff = false;
};

// The program's own dialog, answered by keys as a user would once it is shown.
class DialogDriver {
public:
    // One answer per dialog, in order; a dialog beyond the last answer is cancelled.
    explicit DialogDriver(std::vector<PromptAnswer> answers) : answers_(std::move(answers)) {}

    // The callable keeps a pointer to this driver, which must therefore outlive the sign-in.
    app::ServerPasswordPrompt prompt() {
        return [this](const QString& server, const QString& refusal) {
            // Queued before the dialog opens: the call below does not return until the dialog
            // closes, and the timer fires in the dialog's own event loop.
            QTimer::singleShot(0, [this] { answerShownDialog(); });
            return app::passwordDialogPrompt()(server, refusal);
        };
    }
    const std::vector<PromptSeen>& seen() const { return seen_; }

private:
    void answerShownDialog() {
        auto* dialog = qobject_cast<app::ServerPasswordDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up yet when the timer fires, so look again every 10 ms.
        if (!dialog) {
            QTimer::singleShot(10, [this] { answerShownDialog(); });
            return;
        }
        auto* field = test::child<QLineEdit>(dialog, "TxtServerPassword");
        auto* refusal = dialog->findChild<QLabel*>(u"LblRefusal"_s);
        // Recorded before answering, because the answer closes the dialog.
        seen_.push_back({dialog->windowTitle(), test::child<QLabel>(dialog, "LblServer")->text(),
                         refusal ? refusal->text() : QString(), field->echoMode() == QLineEdit::Password});
        // With no answer left the dialog is cancelled rather than left open, so an unexpected
        // question ends the sign-in and shows up in seen() instead of hanging the test.
        if (next_ >= answers_.size() || answers_[next_].answer == Answer::Cancel) {
            ++next_;
            test::child<QPushButton>(dialog, "CmdCancel")->click();
            return;
        }
        field->setFocus();
        QTest::keyClicks(field, QString::fromUtf8(answers_[next_++].password));
        QTest::keyClick(field, Qt::Key_Return);
    }

    std::vector<PromptAnswer> answers_;
    std::size_t next_ = 0;
    std::vector<PromptSeen> seen_;
};

} // namespace

class ServerSignInTest : public QObject {
    Q_OBJECT

private:
    QString database_;
    // Connects as a role that must give a password, unlike conninfo(database_) without a role.
    QString clerk_;

    static PostgresServer& server() { return PostgresServer::shared(); }

private slots:
    void initTestCase() {
        // A skip here skips every test of the class, also those that need no server.
        if (!PostgresServer::isAvailable())
            QSKIP("PostgreSQL 15 is not installed: the tests on a server are skipped");
        // libpq would take a password from either of these by itself, and then the clerk could
        // connect without the question the tests wait for.
        qputenv("PGPASSFILE", "/nonexistent/pgpass");
        qunsetenv("PGPASSWORD");
        database_ = u"sign_in_test"_s;
        server().createDatabase(database_);
        server().createRole(u"clerk"_s, u"Sesam99"_s, database_);
        clerk_ = server().conninfo(database_, u"clerk"_s);
    }
    // Runs after failed tests too; a password left behind would let the next test's clerk in
    // unasked.
    void cleanup() { data::ServerPassword::clear(); }

    void theDialogTakesThePasswordWithoutEchoAndKeepsNothing() {
        app::ServerPasswordDialog dialog(u"db1:5432/quorrin"_s, QString());
        QCOMPARE(dialog.windowTitle(), u"数据库服务器口令"_s);
        auto* field = test::child<QLineEdit>(&dialog, "TxtServerPassword");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(test::child<QLabel>(&dialog, "LblServerPassword")->buddy(), field);
        QVERIFY(test::child<QLabel>(&dialog, "LblServer")->text().contains(u"db1:5432/quorrin"_s));
        QVERIFY(!dialog.findChild<QLabel*>(u"LblRefusal"_s));
        QTest::keyClicks(field, u"Sesam 99"_s);
        // The space inside is part of the password. Taking it empties the field, so a second take
        // yields nothing.
        QCOMPARE(dialog.takePassword(), QByteArray("Sesam 99"));
        QCOMPARE(field->text(), QString());
        QCOMPARE(dialog.takePassword(), QByteArray());
    }

    void withoutADemandForAPasswordNothingIsAsked() {
        // With an empty script any dialog would be recorded and cancelled, and the result could
        // not be Open.
        DialogDriver driver({});
        const auto result =
            app::signInToServer([&] { data::PgConnection connection(server().conninfo(database_)); },
                                server().conninfo(database_), driver.prompt());
        QCOMPARE(result, app::SignInResult::Open);
        QVERIFY(driver.seen().empty());
        QVERIFY(!data::ServerPassword::isSet());
    }

    // A refused password is asked for again, with the server's refusal; the accepted one stays in
    // memory for the program's other connections.
    void aRefusedPasswordIsAskedForAgainWithTheRefusal() {
        DialogDriver driver({{Answer::Type, "wrong"}, {Answer::Type, "Sesam99"}});
        int connections = 0;
        const auto result = app::signInToServer(
            [&] {
                ++connections;
                data::PgConnection connection(clerk_);
            },
            clerk_, driver.prompt());
        QCOMPARE(result, app::SignInResult::Open);
        // One attempt without a password brings up the first dialog, "wrong" brings up the second,
        // and "Sesam99" gets in: three connections for two dialogs.
        QCOMPARE(connections, 3);
        QCOMPARE(driver.seen().size(), std::size_t(2));
        for (const PromptSeen& seen : driver.seen()) {
            QCOMPARE(seen.title, u"数据库服务器口令"_s);
            QVERIFY(seen.echoOff);
            QVERIFY2(seen.server.contains(u"sign_in_test"_s), qPrintable(seen.server));
            QVERIFY(!seen.server.contains(u"Sesam99"_s));
        }
        QCOMPARE(driver.seen()[0].refusal, QString());
        QVERIFY2(driver.seen()[1].refusal.contains(u"拒绝了用户名或密码"_s),
                 qPrintable(driver.seen()[1].refusal));
        QVERIFY(!driver.seen()[1].refusal.contains(u"wrong"_s));
        QVERIFY(data::ServerPassword::isSet());
        data::PgConnection another(clerk_); // with the password given
        QVERIFY(another.isConnected());
    }

    void cancelEndsTheSignInAndForgetsThePassword() {
        DialogDriver driver({{Answer::Type, "wrong"}, {Answer::Cancel, {}}});
        const auto result =
            app::signInToServer([&] { data::PgConnection connection(clerk_); }, clerk_, driver.prompt());
        QCOMPARE(result, app::SignInResult::Cancelled);
        QCOMPARE(driver.seen().size(), std::size_t(2));
        QVERIFY(!data::ServerPassword::isSet());
    }

    void aServerOutOfReachIsNoQuestionOfPassword() {
        DialogDriver driver({});
        // A host that begins with a slash is a socket directory to libpq; as it does not exist, no
        // server answers and so none can demand a password.
        const QString nowhere = u"host=/nonexistent/socket dbname=q connect_timeout=2"_s;
        try {
            app::signInToServer([&] { data::PgConnection connection(nowhere); }, nowhere, driver.prompt());
            QFAIL("no error");
        } catch (const data::DbError& error) {
            QCOMPARE(error.number(), data::ErrorNumber::ServerUnavailable);
        }
        QVERIFY(driver.seen().empty());
    }

    // Start-up reads the setting first: what it cannot use ends the program before any database is
    // touched or any window shows.
    void startupRefusesASettingItCannotUse() {
        test::AppFixture fixture;
        // Closed first, so that isOpen() at the end tells whether Main() opened it.
        app::DbConn()->close();
        const QString setting = fixture.db.applicationFolder() + u"/quorrin.conf"_s;
        QFile file(setting);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# server\nsever = dbname=quorrin\n");
        file.close();
        app::setApplicationFolder(fixture.db.applicationFolder());
        app::Main();
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{2});
        QCOMPARE(fixture.messages.shown().size(), std::size_t(1));
        QVERIFY2(fixture.messages.last().text.contains(setting + u"”第 2 行"_s),
                 qPrintable(fixture.messages.last().text));
        QCOMPARE(fixture.messages.last().icon, app::MessageIcon::Error);
        QVERIFY(!app::DbConn()->isOpen());
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<app::FrmLogin*>(window) || !window->isVisible());
    }

    // Another copy on this workstation on the same database of the server, however its setting names
    // it, keeps this one from starting; nothing is asked.
    void startupOnAServerIsOneCopyPerDatabaseHere() {
        test::AppFixture fixture;
        app::DbConn()->close();
        QFile file(fixture.db.applicationFolder() + u"/quorrin.conf"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("server = " + clerk_.toUtf8() + "\n");
        file.close();
        app::setApplicationFolder(fixture.db.applicationFolder());
        // The same database as in the setting written above, but with another role and an added
        // application_name: the lock must go by the database, not by the text. It is held until
        // the test ends, so Main() meets it.
        const app::RunningCopyLock other(
            app::ServerDatabase{server().conninfo(database_) + u" application_name=other"_s});
        QCOMPARE(other.state(), app::RunningCopyLock::State::Held);
        app::Main();
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{3});
        QCOMPARE(fixture.messages.shown().size(), std::size_t(1));
        QVERIFY2(fixture.messages.last().text.contains(u"程序已经在运行"_s),
                 qPrintable(fixture.messages.last().text));
        QVERIFY(fixture.messages.last().text.contains(u"这台工作站上"_s));
        QVERIFY(!app::DbConn()->isOpen());
        QVERIFY(!data::ServerPassword::isSet());
    }
};

QTEST_MAIN(ServerSignInTest)
#include "ServerSignInTest.moc"
