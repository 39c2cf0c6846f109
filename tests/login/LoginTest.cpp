/*
 * Tests the login window and the program's start-up against a test database, with messages and
 * exit codes recorded by the fixture so that a test can go on after the program would have ended.
 * Tests of the window build it over a main window of their own; tests of start-up call Main() and
 * look for the login among the top-level windows. The latter first close the shared connection, so
 * that Main() has to open the database itself. Exit code 0 stands for cancelling, 1 for a third
 * failed login, 2 for an unusable database and 3 for a lock not obtained.
 */
#include "AppFixture.h"
#include "ChildControl.h"
#include "DatabaseOutOfReach.h"
#include "FileOnly.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "kit/database/Database.h"
#include "kit/database/RunningCopyLock.h"
#include "kit/services/ChineseFonts.h"
#include "kit/services/Twips.h"
#include "login/FrmLogin.h"
#include "login/StartupCheck.h"
#include "passwords/PasswordHash.h"
#include "shell/Frmmdimain.h"
#include "shell/Startup.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <unistd.h>

using namespace quorrin;
using app::Message;
using app::MessageButtons;
using app::MessageIcon;

namespace {

// The expected messages are compared whole, with text, title, icon and buttons, so a change to a
// wording in the program has to be made here too.
const Message emptyFields{QStringLiteral("用户名密码不能为空"), QStringLiteral("登录失败"),
                          MessageIcon::Warning, MessageButtons::Ok};
const Message wrongPassword{QStringLiteral("用户名域密码错误"), QStringLiteral("登录失败"),
                            MessageIcon::Warning, MessageButtons::Ok};
const Message thirdFailure{QStringLiteral("密码错误不得超过三次，否则视您为非法用户！"),
                           QStringLiteral("警告"), MessageIcon::Error, MessageButtons::Ok};

// Object names of the menu actions that are enabled for the privilege Administrators and disabled
// for any other privilege tested here.
const char* const restrictedItems[] = {"mnuAdduser",    "mnuDeptManage",    "mnuAddRecord",
                                       "mnuAddComment", "mnuModifyComment", "mnuDeleteComment",
                                       "导入数据"};

// Stores the hash of the password, as the login compares against it. The three values are pasted
// into the statement and must not hold a single quote; arg() with several values fills them in one
// pass, so a percent sign in one is not taken for a placeholder.
void addAccount(const test::TestDatabase& db, const QString& name, const QString& password,
                const QString& privilege) {
    db.exec(QStringLiteral("INSERT INTO 管理用户 VALUES ('%1', '%2', '%3')")
                .arg(name, accounts::PasswordHash::hash(password), privilege));
}

// One login window over its own main window, so that a restricted menu does not carry over.
struct LoginUnderTest {
    // Declared before login because the window's opener refers to it: it has to exist first and be
    // destroyed last.
    app::Frmmdimain main;
    // A QPointer turns null when the window deletes itself after a login; succeeded() relies on
    // that.
    QPointer<app::FrmLogin> login = new app::FrmLogin(app::mainWindowOpener(main));

    LoginUnderTest() { login->show(); }
    // After a successful login the pointer is null and the delete does nothing; otherwise the
    // window is still there and has to be removed.
    ~LoginUnderTest() { delete login.data(); }

    // click() runs the button's handler before it returns, so messages and exit codes can be
    // checked right after this call.
    void attempt(const QString& name, const QString& password) {
        test::child<QLineEdit>(login.data(), "TxtUserName")->setText(name);
        test::child<QLineEdit>(login.data(), "TxtPassword")->setText(password);
        test::child<QPushButton>(login.data(), "CmdLogin")->click();
    }
    bool succeeded() {
        // Without a running event loop, a deleteLater() would stay pending and the pointer would
        // not turn null, so the deferred deletions are carried out here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the window deletes itself
        return login.isNull() && main.isVisible();
    }
};

// Another running copy of the program on a database file: a process that holds the file's lock, as
// the program holds it (util-linux flock(1) on an open descriptor), until it is killed.
class OtherCopy {
public:
    // The shell opens the lock file as descriptor 9 without emptying it, and takes the lock or
    // fails at once. The last exec replaces the shell with sleep, which inherits the descriptor,
    // so the process that kill() hits is the one holding the lock and no child outlives it. The
    // second "sh" fills $0, which makes the lock file $1.
    explicit OtherCopy(const QString& databaseFile) : databaseFile_(databaseFile) {
        process_.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("exec 9>>\"$1\" && flock -n 9 && echo held && "
                                       "exec sleep 600"),
                        QStringLiteral("sh"), app::RunningCopyLock::lockFileFor(databaseFile)});
    }
    // Ends the process when a failed check leaves the test early, so that it does not hold the
    // lock for the rest of its ten minutes.
    ~OtherCopy() { crash(); }
    OtherCopy(const OtherCopy&) = delete;
    OtherCopy& operator=(const OtherCopy&) = delete;

    bool holdsTheLock() {
        // The word "held" shows that the shell got the lock; the second condition checks that the
        // program's own class sees that same lock. If flock fails, nothing is printed and the
        // result is false.
        return process_.waitForReadyRead(10000) && process_.readAll().trimmed() == "held" &&
               app::RunningCopyLock(databaseFile_).state() == app::RunningCopyLock::State::HeldByAnotherCopy;
    }
    // SIGKILL: no step of its own releases anything.
    void crash() {
        // Makes a second call harmless: the test calls crash() itself and the destructor calls it
        // again.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            // The system drops the lock when the process is gone, not when the signal is sent.
            // Without the wait, the next start could still find it held.
            process_.waitForFinished();
        }
    }

private:
    QString databaseFile_;
    QProcess process_;
};

// Hidden and system files are included so that any journal or side file shows up as a difference.
// QDir sorts by name, so two listings can be compared directly.
QStringList databaseFolderEntries(const test::TestDatabase& db) {
    return QDir(QFileInfo(db.filePath()).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden login windows are left out, so a window that was closed but not yet deleted does not
// count as shown.
QList<app::FrmLogin*> loginWindows() {
    QList<app::FrmLogin*> logins;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<app::FrmLogin*>(window); login && login->isVisible())
            logins << login;
    return logins;
}
bool noLoginShown() {
    return loginWindows().isEmpty();
}
void closeLogins() {
    // The list is complete before the first window is deleted, so the deletions do not disturb the
    // search through the top-level windows.
    qDeleteAll(loginWindows());
}

// Overwrites the page header of a page halfway through the file: a table's page, not the schema's.
void damageAPageInTheMiddle(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        QFAIL("cannot open the file to damage it");
    const qint64 pageSize = 4096;
    // Integer division rounds down to the start of a page. A file of 101 pages gives 101 / 2 = 50,
    // so the bytes go to offset 50 * 4096 = 204800. This holds while the database uses pages of
    // 4096 bytes.
    file.seek((file.size() / pageSize / 2) * pageSize);
    file.write(QByteArray(64, char(0x7f)));
}

} // namespace

class LoginTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The size checks measure Chinese captions, so the font has to be
    // there before any window is built.
    void initTestCase() { app::installChineseFonts(); }

    void controlsAsGiven() {
        test::AppFixture fixture;
        LoginUnderTest ui;
        // The spaces after the caption belong to the title and are compared as well.
        QCOMPARE(ui.login->windowTitle(), QStringLiteral("系统登录                     "));
        QCOMPARE(test::child<QLineEdit>(ui.login.data(), "TxtUserName")->maxLength(), 15);
        auto* password = test::child<QLineEdit>(ui.login.data(), "TxtPassword");
        QCOMPARE(password->maxLength(), 10);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(test::child<QPushButton>(ui.login.data(), "CmdLogin")->isDefault());
    }

    // A caption and a fixed border only; a tool window, which task bars do not list.
    void windowFrame() {
        test::AppFixture fixture;
        LoginUnderTest ui;
        const Qt::WindowFlags flags = ui.login->windowFlags();
        QCOMPARE(ui.login->windowType(), Qt::Tool);
        QVERIFY(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint));
        // The mask is non-zero if any one of these buttons is present, so the negation demands
        // that all are absent. testFlags() above works the other way and demands that both hints
        // are set.
        QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint)));
        const QSize client = app::twipsToPixels(QSizeF(5100, 2340));
        QCOMPARE(ui.login->size(), client);
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(ui.login->minimumSize(), client);
        QCOMPARE(ui.login->maximumSize(), client);
    }

    // The captions and fields fit the given size in the Chinese font: nothing is squeezed or cut off.
    void everythingFitsTheWindow() {
        test::AppFixture fixture;
        LoginUnderTest ui;
        // Lays the controls out now; their sizes and positions are otherwise not final until the
        // window has processed its events.
        ui.login->layout()->activate();
        QVERIFY(ui.login->layout()->minimumSize().width() <= ui.login->width());
        QVERIFY(ui.login->layout()->minimumSize().height() <= ui.login->height());
        for (const char* name : {"LblWelcome(0)", "LblUserName", "TxtUserName", "LblPassword", "TxtPassword",
                                 "CmdLogin", "CmdCancel"}) {
            auto* control = test::child<QWidget>(ui.login.data(), name);
            const QSize need = control->sizeHint();
            // A control's own position is relative to its parent, which need not be the window, so
            // its corner is mapped to window coordinates before the comparison.
            const QRect place(control->mapTo(ui.login.data(), QPoint(0, 0)), control->size());
            QVERIFY2(control->width() >= need.width() && control->height() >= need.height(), name);
            QVERIFY2(ui.login->rect().contains(place), name);
        }
    }

    // A window manager that minimises the window all the same gets it back at once.
    void minimisingIsUndone() {
        test::AppFixture fixture;
        LoginUnderTest ui;
        ui.login->setWindowState(Qt::WindowMinimized);
        // The window may come back only when later events are processed, so this check keeps the
        // event loop running until it does.
        QTRY_VERIFY(!ui.login->isMinimized());
        QVERIFY(ui.login->isVisible());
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
        // Pasted into a query unchanged, this name would make its condition true for every
        // account. The expected refusal shows that the quotes are compared as part of the name.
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
        QCOMPARE(ui.succeeded(), succeeds);
        if (succeeds)
            QVERIFY(fixture.messages.shown().empty());
        else
            QCOMPARE(fixture.messages.last(), wrongPassword);
        // One failed attempt gives a message but does not end the program.
        QVERIFY(!fixture.programEnd.ended());
    }

    // The program's shared connection sat idle at the login window while the server restarted: the
    // account is read on it again at once, and the clerk goes in without a message.
    void aLoginAfterTheServerRestartedGoesIn() {
        QUORRIN_QSKIP_UNLESS_SERVER("a server restarted under the login window");
        test::AppFixture fixture;
        addAccount(fixture.db, QStringLiteral("admin"), QStringLiteral("s3cret"),
                   QStringLiteral("Administrators"));
        LoginUnderTest ui;
        // The temporary object lives for this statement alone, so the server is back before the
        // login below is tried.
        test::DatabaseOutOfReach(fixture.db).back();
        ui.attempt(QStringLiteral("admin"), QStringLiteral("s3cret"));
        QVERIFY(!fixture.programEnd.ended());
        QCOMPARE(fixture.messages.shown().size(), std::size_t(0));
        QVERIFY(ui.succeeded());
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
        // Five attempts, of which three count: wrong, empty, empty, wrong leaves the count at two
        // and the program running. The next wrong one is the third, gives the final message and
        // ends with code 1. If empty fields counted, the program would already have ended at the
        // third attempt.
        ui.attempt(QStringLiteral("admin"), QStringLiteral("wrong"));
        ui.attempt(name, password);
        ui.attempt(name, password);
        ui.attempt(QStringLiteral("admin"), QStringLiteral("wrong"));
        QCOMPARE(fixture.messages.shown(),
                 (std::vector<Message>{wrongPassword, emptyFields, emptyFields, wrongPassword}));
        QVERIFY(!fixture.programEnd.ended());
        ui.attempt(QStringLiteral("admin"), QStringLiteral("wrong"));
        QCOMPARE(fixture.messages.last(), thirdFailure);
        // The code is only recorded, so the test goes on where the real program would have ended.
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{1});
    }

    void cancelEndsTheProgram() {
        test::AppFixture fixture;
        LoginUnderTest ui;
        test::child<QPushButton>(ui.login.data(), "CmdCancel")->click();
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{0});
        QVERIFY(fixture.messages.shown().empty());
        // Escape must not act as a way out: the window is still there and visible afterwards.
        QTest::keyClick(ui.login.data(), Qt::Key_Escape);
        QVERIFY(!ui.login.isNull() && ui.login->isVisible());
    }

    void privilegeDecidesTheMenu_data() {
        QTest::addColumn<QString>("privilege");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("Administrators") << "Administrators" << false;
        QTest::newRow("Guest") << "Guest" << true;
        // The privilege is compared with its letter case, so this spelling gets the restricted
        // menu like any other text.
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
        // These items stay enabled for every privilege in the table, so a restriction that reached
        // too far would fail here.
        for (const char* item : {"mnuModifyPWD", "职务管理", "mnuQueryRecord", "数据库备份", "mnuExit"})
            QVERIFY(test::child<QAction>(&ui.main, item)->isEnabled());
    }

    // ---- One copy per database file ------------------------------------------------------------

    // A second start on the file that a running copy uses, by its own path or by another path to the
    // same file, says so and ends before it opens the file: no journal, no -wal, nothing written. Once
    // the other copy is killed, the next start runs.
    void aSecondCopyEndsBeforeItOpensTheFile_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("the same path") << "same";
        QTest::newRow("a hard link to the file") << "hard link";
        QTest::newRow("a link to its folder") << "folder link";
    }
    void aSecondCopyEndsBeforeItOpensTheFile() {
        QUORRIN_QSKIP_UNLESS_FILE("the one-copy lock of a database file");
        QFETCH(QString, path);
        test::AppFixture fixture;
        // A failing check returns from the test at once; the guard still removes the login windows
        // that Main() opened. Declared after the fixture, it runs before the fixture is destroyed.
        const auto closing = qScopeGuard([] { closeLogins(); });
        // The fixture's own connection would hide what Main() does: the checks below need to see
        // that Main() opened nothing.
        app::DbConn()->close();
        QTemporaryDir elsewhere;
        QString folder = fixture.db.applicationFolder();
        // A hard link is a second name for the same file, so the two paths have nothing in common
        // that could be compared. The copy of the folder layout is needed because start-up looks
        // for DateBase/DateBase.mdb below the application folder. Both folders must be on one file
        // system, or link() fails.
        if (path == QLatin1String("hard link")) {
            folder = elsewhere.path();
            QVERIFY(QDir(folder).mkdir(QStringLiteral("DateBase")));
            QVERIFY(
                ::link(QFile::encodeName(fixture.db.filePath()).constData(),
                       QFile::encodeName(folder + QStringLiteral("/DateBase/DateBase.mdb")).constData()) ==
                0);
        } else if (path == QLatin1String("folder link")) {
            // Here the database folder itself is reached through a symbolic link, so the path
            // differs but leads to the same file.
            folder = elsewhere.path();
            QVERIFY(QFile::link(fixture.db.applicationFolder() + QStringLiteral("/DateBase"),
                                folder + QStringLiteral("/DateBase")));
        }
        // Taken after the connection is closed and before the second start, so that any difference
        // found later comes from that start.
        const QStringList filesBefore = databaseFolderEntries(fixture.db);
        const QByteArray bytesBefore = fileBytes(fixture.db.filePath());

        OtherCopy other(fixture.db.filePath());
        // Checked before Main() runs; otherwise the program might start simply because the other
        // process had not locked the file yet.
        QVERIFY(other.holdsTheLock());
        app::setApplicationFolder(folder);
        app::Main();
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{3});
        QCOMPARE(fixture.messages.shown().size(), std::size_t(1));
        QVERIFY2(fixture.messages.last().text.contains(QStringLiteral("程序已经在运行")),
                 qPrintable(fixture.messages.last().text));
        QCOMPARE(fixture.messages.last().icon, MessageIcon::Warning);
        QVERIFY(!app::DbConn()->isOpen());
        QCOMPARE(databaseFolderEntries(fixture.db), filesBefore);
        QCOMPARE(fileBytes(fixture.db.filePath()), bytesBefore);
        QVERIFY(noLoginShown());

        other.crash();
        app::Main();
        // Still the single code from the refused start: the second Main() added none and went on
        // to the login window.
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{3});
        QVERIFY(app::DbConn()->isOpen());
        QVERIFY(!noLoginShown());
    }

    void theLockIsOneHolderAtATimeAndGoesWithIt() {
        QUORRIN_QSKIP_UNLESS_FILE("the one-copy lock of a database file");
        test::TestDatabase db;
        using State = app::RunningCopyLock::State;
        // Held through a pointer so that the lock can be released in the middle of the test.
        auto first = std::make_unique<app::RunningCopyLock>(db.filePath());
        QCOMPARE(first->state(), State::Held);
        // Two locks within one process exclude each other as well. The temporary one ends here
        // without taking the lock away from first.
        QCOMPARE(app::RunningCopyLock(db.filePath()).state(), State::HeldByAnotherCopy);
        first.reset();
        QCOMPARE(app::RunningCopyLock(db.filePath()).state(), State::Held);
        // A missing database is reported as its own state and not as a lock that is held.
        QCOMPARE(app::RunningCopyLock(db.applicationFolder() + QStringLiteral("/missing.mdb")).state(),
                 State::NoFile);
        // The lock file lies outside the database folder, so locking leaves no trace beside the
        // database.
        QVERIFY(QFileInfo(app::RunningCopyLock::lockFileFor(db.filePath())).path() !=
                QFileInfo(db.filePath()).path());
    }

    // A lock folder that others could reach would let them hold the lock in the program's place: the
    // program says it cannot tell and does not start.
    void aLockFolderOpenToOthersIsRefused() {
        QUORRIN_QSKIP_UNLESS_FILE("the one-copy lock of a database file");
        test::AppFixture fixture;
        app::DbConn()->close();
        QTemporaryDir runtime;
        // The owner has full access and others may read and enter the folder, which is already
        // enough for it to be refused.
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                          QFileDevice::ExeOther));
        // A null value means that the variable was not set at all, as distinct from set but empty;
        // restoring it below depends on this difference.
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(app::RunningCopyLock(fixture.db.filePath()).state(),
                 app::RunningCopyLock::State::Unavailable);
        app::Main();
        // Restored before the checks that follow, since a failing check returns at once and would
        // leave the changed folder in place for later tests.
        if (previous.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", previous);
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{3});
        QVERIFY(fixture.messages.last().text.contains(runtime.path()));
        QVERIFY(!app::DbConn()->isOpen());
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
        QUORRIN_QSKIP_UNLESS_FILE("a damaged page of the file");
        QFETCH(bool, logInAtOnce);
        test::AppFixture fixture;
        addAccount(fixture.db, QStringLiteral("管理员"), QStringLiteral("秘密"),
                   QStringLiteral("Administrators"));
        // Adds 400 rows with a text of 600 characters each, about 240000 bytes or some 58 pages of
        // 4096. With that much table data, the middle of the file falls into a table's page.
        fixture.db.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "INSERT INTO 员工评价 (员工编号, 顾客评语) SELECT printf('E%04d', i), "
                           "printf('%0600d', i) FROM n"));
        app::DbConn()->close();
        // Finds the expected text by running the same two checks on a connection of its own, which
        // is gone again before Main() starts. The structure check has to pass and the page check
        // has to fail; if neither throws, the text stays empty and the test stops just below.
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
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<app::FrmLogin*>(window); shown && shown->isVisible())
                login = shown;
        QVERIFY(login);
        // No exit code yet: Main() has returned with the login on screen while the result of the
        // page check is still to come.
        QVERIFY(fixture.programEnd.exitCodes().empty());
        if (logInAtOnce) {
            test::child<QLineEdit>(login.data(), "TxtUserName")->setText(QStringLiteral("管理员"));
            test::child<QLineEdit>(login.data(), "TxtPassword")->setText(QStringLiteral("秘密"));
            test::child<QPushButton>(login.data(), "CmdLogin")->click();
        }
        // Runs the event loop until the check behind the window has ended, and fails if that takes
        // too long.
        QTRY_VERIFY(app::startupCheckFinished());

        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{2});
        // One message in both rows: the login given early neither adds a message of its own nor
        // causes the refusal to be reported twice.
        QCOMPARE(fixture.messages.shown().size(), std::size_t(1));
        QCOMPARE(fixture.messages.last().text, expected);
        QCOMPARE(fixture.messages.last().title, app::applicationTitle());
        QCOMPARE(fixture.messages.last().icon, MessageIcon::Error);
        QVERIFY(!app::DbConn()->isOpen());
        QVERIFY(!app::mainWindow().isVisible());
        // The login window may have been deleted or merely hidden; either is accepted.
        QVERIFY(!login || !login->isVisible());
    }

    // The column damage holds either a keyword handled by the test or, as in the third row, an SQL
    // statement that is run as it stands.
    void startupRefusesAFileItCannotUse_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("fileOnly");
        QTest::newRow("missing file") << "remove" << true;
        QTest::newRow("not a database") << "garbage" << true;
        QTest::newRow("a table missing") << "DROP TABLE 员工职务" << false;
        QTest::newRow("a row breaking a table rule") << "broken rule" << true;
    }
    void startupRefusesAFileItCannotUse() {
        QFETCH(QString, damage);
        QFETCH(bool, fileOnly);
        if (fileOnly)
            QUORRIN_QSKIP_UNLESS_FILE("a database file missing or unusable");
        test::AppFixture fixture;
        // Closed before the damage is done, so that the program meets the database in this state
        // when it opens it.
        app::DbConn()->close();
        if (damage == QLatin1String("remove")) {
            QVERIFY(QFile::remove(fixture.db.filePath()));
        } else if (damage == QLatin1String("garbage")) {
            QFile file(fixture.db.filePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Two pages' worth of the letter Q: the file exists and has a plausible size, but does
            // not begin with a database header.
            file.write(QByteArray(8192, 'Q'));
        } else if (damage == QLatin1String("broken rule")) {
            fixture.db.addRowBreakingATableRule();
        } else {
            fixture.db.exec(damage);
        }
        app::Main();
        QTRY_VERIFY(app::startupCheckFinished()); // a broken row is found by the check behind the login
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{2});
        QCOMPARE(fixture.messages.shown().size(), std::size_t(1));
        QVERIFY2(fixture.messages.last().text.contains(fixture.db.nameInMessages()),
                 qPrintable(fixture.messages.last().text));
        QVERIFY(!app::DbConn()->isOpen());
        // The main window's empty area may stay visible as a top-level widget; any other visible
        // window means that start-up left something open.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || qobject_cast<QMdiArea*>(window),
                     qPrintable(window->objectName()));
        // For a missing file the message also has to name the command that creates one.
        if (damage == QLatin1String("remove"))
            QVERIFY(fixture.messages.last().text.contains(QStringLiteral("quorrin-initdb")));
    }

    // A folder name may hold a backslash; only the connection string's own separators are replaced.
    void startupInAFolderWithABackslashInItsName_data() {
        // Each doubled backslash in the source is one character in the name. The second row ends
        // in one, so it stands directly before the separator that follows the folder.
        QTest::addColumn<QString>("folderName");
        QTest::newRow("inner folder") << QStringLiteral("分行\\柜台");
        QTest::newRow("at the end") << QStringLiteral("Quorrin\\");
    }
    void startupInAFolderWithABackslashInItsName() {
        QUORRIN_QSKIP_UNLESS_FILE("the file's path");
        QFETCH(QString, folderName);
        test::AppFixture fixture;
        app::DbConn()->close();
        const QString folder = fixture.db.applicationFolder() + QLatin1Char('/') + folderName;
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/DateBase")));
        // Moves the database instead of copying it, so nothing is left at the old path that could
        // be opened by mistake.
        QVERIFY(QFile::rename(fixture.db.filePath(), folder + QStringLiteral("/DateBase/DateBase.mdb")));
        app::setApplicationFolder(folder);
        app::Main();
        QCOMPARE(fixture.messages.shown(), std::vector<Message>{});
        QCOMPARE(fixture.programEnd.exitCodes(), std::vector<int>{});
        QVERIFY(app::DbConn()->isOpen());
        QCOMPARE(app::DbConn()->filePath(), folder + QStringLiteral("/DateBase/DateBase.mdb"));
        QVERIFY(app::connectionString().contains(folderName + QStringLiteral("\\DateBase\\DateBase.mdb")));
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* login = qobject_cast<app::FrmLogin*>(window)) {
                QVERIFY(login->isVisible());
                // Main() created this window and it outlives the call, so the test deletes it to
                // keep it out of the next row.
                delete login;
            }
    }
};

// Supplies main() with a QApplication, so these tests form a program of their own.
QTEST_MAIN(LoginTest)
#include "LoginTest.moc"
