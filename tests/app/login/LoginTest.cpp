/*
 * Drives the login window and the program's start-up against a temporary database, with messages
 * and program ends recorded by the fixture instead of reaching the user. The login tests put an
 * account in the database, fill in the fields, click the button and compare the messages, the
 * recorded exit codes and the enabled menu items. The start-up tests damage the database file
 * first, then call app::Main() and expect one message, exit code 2 and a closed connection.
 * Anything that alters the file directly must close DbConn() beforehand.
 */
#include "AppFixture.h"
#include "ChildControl.h"
#include "Connection.h"
#include "DbError.h"
#include "Database.h"
#include "FrmLogin.h"
#include "Frmmdimain.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Startup.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace quorrin;
using app::Message;
using app::MessageButtons;
using app::MessageIcon;

namespace {

const Message emptyFields{QStringLiteral("用户名密码不能为空"), QStringLiteral("登录失败"),
                          MessageIcon::Warning, MessageButtons::Ok};
const Message wrongPassword{QStringLiteral("用户名域密码错误"), QStringLiteral("登录失败"),
                            MessageIcon::Warning, MessageButtons::Ok};
const Message thirdFailure{QStringLiteral("密码错误不得超过三次，否则视您为非法用户！"),
                           QStringLiteral("警告"), MessageIcon::Error, MessageButtons::Ok};

// These items are enabled for the privilege Administrators and disabled for the others tested.
const char* const restrictedItems[] = {"mnuAdduser",    "mnuDeptManage",    "mnuAddRecord",
                                       "mnuAddComment", "mnuModifyComment", "mnuDeleteComment"};

void addAccount(const test::TestDatabase& db, const QString& name, const QString& password,
                const QString& privilege) {
    // The values are pasted between quotes into the SQL text, so none of them may contain a quote.
    // The password is stored as its hash, which is what the login has to compare with.
    db.exec(QStringLiteral("INSERT INTO 管理用户 VALUES ('%1', '%2', '%3')")
                .arg(name, accounts::PasswordHash::hash(password), privilege));
}

// One login window over its own main window, so that a restricted menu does not carry over.
struct LoginUnderTest {
    app::Frmmdimain main;
    // The pointer turns null when the window deletes itself, which is how succeeded() recognises a
    // login, and deleting null in the destructor does nothing. The main window is declared first
    // because the login window is built on it; the destructor deletes the login window before the
    // main window goes.
    QPointer<app::FrmLogin> login = new app::FrmLogin(main);

    LoginUnderTest() { login->show(); }
    ~LoginUnderTest() { delete login.data(); }

    void attempt(const QString& name, const QString& password) {
        test::child<QLineEdit>(login.data(), "TxtUserName")->setText(name);
        test::child<QLineEdit>(login.data(), "TxtPassword")->setText(password);
        test::child<QPushButton>(login.data(), "CmdLogin")->click();
    }
    bool succeeded() {
        // A deferred deletion waits for an event loop, and none runs between the click and this
        // call, so the pending deletions are delivered by hand. Without this the pointer would
        // still be set after a successful login.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window deletes itself
        return login.isNull() && main.isVisible();
    }
};

// Overwrites the page header of a page halfway through the file: a table's page, not the schema's.
void damageAPageInTheMiddle(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        QFAIL("cannot open the file to damage it");
    const qint64 pageSize = 4096;
    // The integer divisions round down to the start of a page: a file of 409600 bytes has 100
    // pages, half of that is 50, and the write begins at byte 204800. The 64 bytes cover the page
    // header, whose first byte gives the page type in SQLite's format; 0x7f is not a valid type.
    file.seek((file.size() / pageSize / 2) * pageSize);
    file.write(QByteArray(64, char(0x7f)));
}

} // namespace

// Qt Test runs a test once for each row of the function with the same name and _data. Each run
// builds its own fixture and windows, so accounts, messages and exit codes do not carry over from
// one row to the next.
class LoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsAsGiven() {
        test::AppFixture fixture;
        LoginUnderTest ui;
        QCOMPARE(ui.login->windowTitle(), QStringLiteral("系统登录                     "));
        QCOMPARE(test::child<QLineEdit>(ui.login.data(), "TxtUserName")->maxLength(), 15);
        auto* password = test::child<QLineEdit>(ui.login.data(), "TxtPassword");
        QCOMPARE(password->maxLength(), 10);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(test::child<QPushButton>(ui.login.data(), "CmdLogin")->isDefault());
        QVERIFY(!(ui.login->windowFlags() & Qt::WindowCloseButtonHint));
    }

    void loginOutcome_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("exact") << "admin"
                               << "s3cret" << true;
        QTest::newRow("surrounding spaces are trimmed") << "  admin "
                                                        << " s3cret  " << true;
        QTest::newRow("name ignores letter case") << "ADMIN"
                                                  << "s3cret" << true;
        QTest::newRow("password keeps letter case") << "admin"
                                                    << "S3CRET" << false;
        QTest::newRow("unknown name") << "nobody"
                                      << "s3cret" << false;
        // Pasted into a query, these values would close the string and add a condition that is
        // true. They have to be treated as a name that does not exist.
        QTest::newRow("a quote is only a character") << "admin' OR '1'='1"
                                                     << "x' OR '1'='1" << false;
    }
    void loginOutcome() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, succeeds);
        test::AppFixture fixture;
        addAccount(fixture.db, QStringLiteral("admin"), QStringLiteral("s3cret"),
                   QStringLiteral("Administrators"));
        LoginUnderTest ui;
        ui.attempt(name, password);
        // Must come before the checks on messages only in the sense that it settles whether the
        // window has gone. A refused login leaves the window in place and the main window hidden.
        // An unknown name and a wrong password give the same message, so the user is not told
        // which of the two was wrong.
        QCOMPARE(ui.succeeded(), succeeds);
        if (succeeds)
            QVERIFY(fixture.messages.shown().empty());
        else
            QCOMPARE(fixture.messages.last(), wrongPassword);
        QVERIFY(!fixture.programEnd.ended());
    }

    void emptyFieldsAreNotCounted_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("both empty") << ""
                                    << "";
        QTest::newRow("name of spaces") << "   "
                                        << "s3cret";
        QTest::newRow("password of spaces") << "admin"
                                            << "    ";
    }
    void emptyFieldsAreNotCounted() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        test::AppFixture fixture;
        addAccount(fixture.db, QStringLiteral("admin"), QStringLiteral("s3cret"), QStringLiteral("Guest"));
        LoginUnderTest ui;
        // Two wrong passwords with two incomplete attempts between them make four messages but
        // only two counted failures, so the program still runs. The fifth attempt is the third
        // failure and ends it with exit code 1. Had the incomplete attempts counted, the third
        // attempt would already have ended it.
        ui.attempt(QStringLiteral("admin"), QStringLiteral("wrong"));
        ui.attempt(name, password);
        ui.attempt(name, password);
        ui.attempt(QStringLiteral("admin"), QStringLiteral("wrong"));
        QCOMPARE(fixture.messages.shown(),
                 (std::vector<Message>{wrongPassword, emptyFields, emptyFields, wrongPassword}));
        QVERIFY(!fixture.programEnd.ended());
        ui.attempt(QStringLiteral("admin"), QStringLiteral("wrong"));
        QCOMPARE(fixture.messages.last(), thirdFailure);
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{1});
    }

    void cancelEndsTheProgram() {
        test::AppFixture fixture;
        LoginUnderTest ui;
        test::child<QPushButton>(ui.login.data(), "CmdCancel")->click();
        // Cancelling is a normal end with exit code 0 and no message. The fixture only records the
        // end, so the window is still there for the Escape key below.
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{0});
        QVERIFY(fixture.messages.shown().empty());
        // Escape closes an ordinary QDialog; the login window has to stay visible.
        QTest::keyClick(ui.login.data(), Qt::Key_Escape);
        QVERIFY(!ui.login.isNull() && ui.login->isVisible());
    }

    void privilegeDecidesTheMenu_data() {
        QTest::addColumn<QString>("privilege");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("Administrators") << "Administrators" << false;
        QTest::newRow("Guest") << "Guest" << true;
        // The privilege is compared letter for letter: only the exact spelling Administrators
        // lifts the restriction, and any other text in these rows counts as restricted.
        QTest::newRow("administrators in other case") << "administrators" << true;
        QTest::newRow("typed privilege") << "经理" << true;
    }
    void privilegeDecidesTheMenu() {
        QFETCH(QString, privilege);
        QFETCH(bool, restricted);
        test::AppFixture fixture;
        addAccount(fixture.db, QStringLiteral("u"), QStringLiteral("p"), privilege);
        LoginUnderTest ui;
        ui.attempt(QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(ui.succeeded());
        for (const char* item : restrictedItems)
            QCOMPARE(test::child<QAction>(&ui.main, item)->isEnabled(), !restricted);
        // These items stay enabled whatever the privilege, which shows that the restriction does
        // not spread to the rest of the menu.
        for (const char* item : {"mnuModifyPWD", "职务管理", "mnuQueryRecord", "数据库备份", "mnuExit"})
            QVERIFY(test::child<QAction>(&ui.main, item)->isEnabled());
    }

    // A page damaged inside a table: the tables and columns are sound, so the login window shows at
    // once; the check of every page fails behind it and is reported as a refused file at start-up.
    // A login given before the check has ended waits for it and never opens the main window.
    void aDamagedPageIsRefusedWhileTheLoginWindowShows_data() {
        QTest::addColumn<bool>("logInAtOnce");
        QTest::newRow("nobody logs in") << false;
        QTest::newRow("a login before the check ends") << true;
    }
    void aDamagedPageIsRefusedWhileTheLoginWindowShows() {
        QFETCH(bool, logInAtOnce);
        test::AppFixture fixture;
        addAccount(fixture.db, QStringLiteral("管理员"), QStringLiteral("秘密"),
                   QStringLiteral("Administrators"));
        // 400 rows with a comment of 600 digits hold at least 240000 bytes, about 59 pages of 4096
        // bytes. That makes the table large enough for the page halfway through the file to belong
        // to its data.
        fixture.db.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO 员工评价 (员工编号, 顾客评语) SELECT printf('E%04d', i), "
                           "printf('%0600d', i) FROM n"));
        app::DbConn()->close();
        // Damages the file and finds out which text the check gives for it, so that the message at
        // start-up can be compared exactly. An empty result means that the check found nothing,
        // and the test stops there. The connection ends with the lambda, before the program opens
        // the file itself.
        const QString expected = [&] {
            damageAPageInTheMiddle(fixture.db.filePath());
            data::Connection connection(fixture.db.connectionString());
            connection.open();
            data::Schema::verify(connection); // the structure is sound
            try {
                data::Schema::quickCheck(connection);
            } catch (const data::DbError& error) {
                return error.description();
            }
            return QString();
        }();
        QVERIFY(!expected.isEmpty());

        app::Main();
        QPointer<app::FrmLogin> login;
        // app::Main() does not return the window it shows, so it is looked up among the top-level
        // widgets. The guarded pointer is needed because the window may be deleted before the last
        // check of this test.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<app::FrmLogin*>(window); shown && shown->isVisible())
                login = shown;
        QVERIFY(login);
        // No end recorded yet: the login window is up before the result of the page check has been
        // handled.
        QVERIFY(fixture.programEnd.exitCodes().empty());
        if (logInAtOnce) {
            test::child<QLineEdit>(login.data(), "TxtUserName")->setText(QStringLiteral("管理员"));
            test::child<QLineEdit>(login.data(), "TxtPassword")->setText(QStringLiteral("秘密"));
            test::child<QPushButton>(login.data(), "CmdLogin")->click();
        }
        // Keeps processing events while it waits, so that the result of the check can be delivered
        // to the UI thread.
        QTRY_VERIFY(app::startupCheckFinished());

        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{2});
        // Exactly one message, also when somebody logged in at once: the waiting login must not
        // add one of its own.
        QCOMPARE(fixture.messages.shown().size(), std::size_t(1));
        QCOMPARE(fixture.messages.last().text, expected);
        QCOMPARE(fixture.messages.last().title, app::applicationTitle());
        QCOMPARE(fixture.messages.last().icon, MessageIcon::Error);
        QVERIFY(!app::DbConn()->isOpen());
        QVERIFY(!app::mainWindow().isVisible());
        QVERIFY(!login || !login->isVisible());
    }

    void startupRefusesAFileItCannotUse_data() {
        QTest::addColumn<QString>("damage");
        QTest::newRow("missing file") << "remove";
        QTest::newRow("not a database") << "garbage";
        // Any text other than the two words above is run as SQL, so a further kind of damage to
        // the structure needs only another row.
        QTest::newRow("a table missing") << "DROP TABLE 员工职务";
    }
    void startupRefusesAFileItCannotUse() {
        QFETCH(QString, damage);
        test::AppFixture fixture;
        app::DbConn()->close();
        if (damage == QLatin1String("remove")) {
            QVERIFY(QFile::remove(fixture.db.filePath()));
        } else if (damage == QLatin1String("garbage")) {
            QFile file(fixture.db.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Two pages' worth of one letter, without the text that begins every SQLite database
            // file.
            file.write(QByteArray(8192, 'Q'));
        } else {
            fixture.db.exec(damage);
        }
        app::Main();
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{2});
        QCOMPARE(fixture.messages.shown().size(), std::size_t(1));
        QVERIFY(fixture.messages.last().text.contains(fixture.db.filePath()));
        QVERIFY(!app::DbConn()->isOpen());
        // No window may be left showing after the refusal; only an MDI area is exempt. The object
        // name is printed to tell which window failed.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || qobject_cast<QMdiArea*>(window),
                     qPrintable(window->objectName()));
        // Only for a missing file does the message have to name quorrin-initdb.
        if (damage == QLatin1String("remove"))
            QVERIFY(fixture.messages.last().text.contains(QStringLiteral("quorrin-initdb")));
    }
};

QTEST_MAIN(LoginTest)
#include "LoginTest.moc"
