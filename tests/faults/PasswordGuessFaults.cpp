// Guessing a password through 修改密码 and 删除用户: each wrong name or password holds the buttons back
// for longer, without freezing the window, and after the third no check is made until the program is
// started again, whatever is typed and on whichever page; the accounts stay as they were.

#include "AppFixture.h"
#include "ChildControl.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "accounts/FrmModifyPassWord.h"
#include "accounts/PasswordAttempts.h"
#include "passwords/PasswordHash.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using quorrin::accounts::FrmModifyPassWord;
using quorrin::accounts::PasswordAttempts;
using quorrin::app::Message;
using quorrin::app::MessageAnswer;
using quorrin::app::MessageIcon;
using quorrin::test::AppFixture;
using quorrin::test::child;

namespace quorrin::faults {

namespace {

// Short, so that the cases wait little; the program waits a second and then two.
constexpr std::chrono::milliseconds kFirstDelay{40};

// Every attempt types this name, and the window cases store an account under it, so a refusal
// comes from the password and not from an unknown name.
const QString kAdministrator = u"admin"_s;
const QString kRightPassword = u"Right-1"_s;
// Builds the whole message expected once the attempts are used up. The text is the same for both
// pages; only the title depends on the page whose button was clicked.
const Message kNoMoreAttemptsTitled(const QString& title) {
    return {u"用户名或密码已错误三次，本次运行中不能再修改密码或删除用户。请重新启动程序后再试。"_s, title,
            MessageIcon::Warning};
}

// One tab of the password window as attempt() needs it: the tab's index in SSTModify, the object
// names of its two fields and its button, and the title its final refusal carries.
struct Page {
    int index;
    const char* name;
    const char* password;
    const char* button;
    QString refusalTitle;
};
const Page kChange{0, "TxtUserName", "TxtForPWD", "CmdOK", u"验证失败"_s};
const Page kDelete{1, "TxtName", "TxtPassWord", "CmdDelUser", u"删除失败"_s};

// The window cases store one account, drive the window through attempt(), and judge the outcome by
// the messages shown and the hash left in the table.
class PasswordGuessFaults : public FaultCases {
    Q_OBJECT

    void attempt(FrmModifyPassWord& window, const Page& page, const QString& password) {
        child<QTabWidget>(&window, "SSTModify")->setCurrentIndex(page.index);
        // Keys are added to what a field holds, so the text of the attempt before has to go first.
        for (const char* field : {page.name, page.password, "TxtNewPWD"}) {
            child<QLineEdit>(&window, field)->clear();
        }
        QTest::keyClicks(child<QLineEdit>(&window, page.name), kAdministrator);
        QTest::keyClicks(child<QLineEdit>(&window, page.password), password);
        // The new password is typed on every attempt, so a check that wrongly passed on the change
        // page would replace the stored hash.
        QTest::keyClicks(child<QLineEdit>(&window, "TxtNewPWD"), u"Taken-1"_s);
        QTest::mouseClick(child<QPushButton>(&window, page.button), Qt::LeftButton);
    }

private Q_SLOTS:
    void init() { PasswordAttempts::setDefaultFirstDelay(kFirstDelay); }
    // The first delay is static and would carry over into later cases, so it is put back here.
    // This slot hides the one in FaultCases, which therefore has to be called by name.
    void cleanup() {
        PasswordAttempts::setDefaultFirstDelay(PasswordAttempts::DefaultFirstDelay);
        FaultCases::cleanup();
    }

    // With the short delay the waits are 40 ms and then 80 ms; with the program's own they are
    // 1000 ms and then 2000 ms.
    void theDelayGrowsWithEachFailure() {
        QCOMPARE(PasswordAttempts::delayAfterFailure(1), kFirstDelay);
        QCOMPARE(PasswordAttempts::delayAfterFailure(2), 2 * kFirstDelay);
        PasswordAttempts::setDefaultFirstDelay(PasswordAttempts::DefaultFirstDelay);
        QCOMPARE(PasswordAttempts::delayAfterFailure(1), std::chrono::milliseconds(1000));
        QCOMPARE(PasswordAttempts::delayAfterFailure(2), std::chrono::milliseconds(2000));
    }

    void threeWrongPasswordsStopEveryCheck_data() {
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("secondPage");
        QTest::addColumn<int>("thirdPage");
        // 0 stands for the change page and 1 for the delete page. The mixed row reaches the limit
        // only if both pages add to one count.
        QTest::newRow("修改密码 three times") << 0 << 0 << 0;
        QTest::newRow("删除用户 three times") << 1 << 1 << 1;
        QTest::newRow("both pages count together") << 0 << 1 << 0;
    }
    void threeWrongPasswordsStopEveryCheck() {
        QFETCH(int, firstPage);
        QFETCH(int, secondPage);
        QFETCH(int, thirdPage);
        AppFixture app;
        const QString stored = accounts::PasswordHash::hash(kRightPassword);
        app.db.exec(
            u"INSERT INTO 管理用户 VALUES ('%1', '%2', 'Administrators')"_s.arg(kAdministrator, stored));
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        QPushButton* change = child<QPushButton>(&window, kChange.button);
        QPushButton* remove = child<QPushButton>(&window, kDelete.button);

        const Page* pages[] = {firstPage ? &kDelete : &kChange, secondPage ? &kDelete : &kChange,
                               thirdPage ? &kDelete : &kChange};
        // Only the first two failures are followed by a wait that ends; the third is checked after
        // the loop because it brings a different message.
        for (int failure = 0; failure < 2; ++failure) {
            attempt(window, *pages[failure], u"guess-%1"_s.arg(failure));
            QCOMPARE(app.messages.last().text, u"没有该用户"_s);
            // Held back, not frozen: both buttons wait, the fields still take keys, and a click meanwhile
            // checks nothing.
            QVERIFY(!change->isEnabled());
            QVERIFY(!remove->isEnabled());
            // Emptied so that the next check sees only what the click during the wait brings up.
            // The right password is used there because a check that did run would succeed and show
            // a message.
            app.messages.clear();
            attempt(window, kChange, kRightPassword);
            QVERIFY(app.messages.shown().empty());
            QCOMPARE(child<QLineEdit>(&window, kChange.password)->text(), kRightPassword);
            // QTRY_VERIFY runs the event loop while it polls, which lets the delay run out. The
            // next attempt needs its button enabled again.
            QTRY_VERIFY(change->isEnabled() && remove->isEnabled());
        }
        attempt(window, *pages[2], u"guess-2"_s);
        QCOMPARE(app.messages.last(), kNoMoreAttemptsTitled(pages[2]->refusalTitle));

        // The right password now changes nothing and deletes nothing, in this window or when it opens again.
        for (const bool reopen : {false, true}) {
            // The second pass unloads the window and shows it again, so a block that ended with
            // the unloading would be noticed.
            if (reopen) {
                window.unloadWindow();
                window.showIn(app.mdiArea());
            }
            for (const Page* page : {&kChange, &kDelete}) {
                app.messages.clear();
                attempt(window, *page, kRightPassword);
                // The whole list is compared, so a second message beside the refusal would fail
                // the case too.
                QCOMPARE(app.messages.shown(),
                         (std::vector<Message>{kNoMoreAttemptsTitled(page->refusalTitle)}));
            }
        }
        // The hash must be the very string inserted at the start, which neither a changed password
        // nor a deleted account would give.
        QCOMPARE(app.db.scalar(u"SELECT 用户口令 FROM 管理用户"_s), stored);
    }

    // Two failures are one short of the limit: once the button is enabled again, the right
    // password must still be checked and accepted.
    void aRightPasswordBeforeTheThirdStillWorks() {
        AppFixture app;
        app.db.exec(u"INSERT INTO 管理用户 VALUES ('%1', '%2', 'Administrators')"_s.arg(
            kAdministrator, accounts::PasswordHash::hash(kRightPassword)));
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        for (int failure = 0; failure < 2; ++failure) {
            attempt(window, kChange, u"guess"_s);
            QTRY_VERIFY(child<QPushButton>(&window, kChange.button)->isEnabled());
        }
        attempt(window, kChange, kRightPassword);
        QCOMPARE(app.messages.last().text, u"密码修改成功"_s);
        // Taken-1 is what attempt() types as the new password, so the stored hash has to verify
        // against it.
        QVERIFY(
            accounts::PasswordHash::verify(app.db.scalar(u"SELECT 用户口令 FROM 管理用户"_s), u"Taken-1"_s));
    }
};

} // namespace

std::unique_ptr<QObject> passwordGuessFaults() {
    return std::make_unique<PasswordGuessFaults>();
}

} // namespace quorrin::faults

#include "PasswordGuessFaults.moc"
