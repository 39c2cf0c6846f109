/*
 * Drives the add-user window and the change-password and delete-user window through their named
 * controls, then checks the messages shown, the rows of 管理用户 and whether the window is still
 * loaded. A typical test creates an AppFixture, adds accounts if it needs them, shows the window,
 * fills fields and clicks a button. Slots ending in _data supply the rows for the slot of the same
 * name. Expected messages and account lists are shared constants, so a changed text or starting
 * account is changed there. The fixture must exist before the window, and an answer to a question
 * must be queued before the click that asks it.
 */
#include "AppFixture.h"
#include "ChildControl.h"
#include "ComboTyping.h"
#include "WindowFrame.h"
#include "accounts/FrmAddUsers.h"
#include "accounts/FrmModifyPassWord.h"
#include "accounts/PasswordAttempts.h"
#include "backup/DatabaseBackup.h"
#include "kit/database/Database.h"
#include "passwords/PasswordHash.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace quorrin::app;
using quorrin::accounts::FrmAddUsers;
using quorrin::accounts::FrmModifyPassWord;
using quorrin::accounts::PasswordAttempts;
using quorrin::accounts::PasswordHash::hash;
using quorrin::accounts::PasswordHash::verify;
using quorrin::test::AppFixture;
using quorrin::test::checkWindowFrame;
using quorrin::test::child;
using quorrin::test::Leave;
using Messages = std::vector<Message>;

namespace {

enum class WindowAfter { Open, Closed };

// Every test starts from these accounts.
void addAccounts(const AppFixture& app) {
    // The passwords are hashed on insertion because the windows check what is typed against a
    // hash. The two guests have different passwords, so one's password serves as a wrong password
    // for the other.
    const struct {
        QString name, password, privilege;
    } accounts[] = {{u"admin"_s, u"Secret"_s, u"Administrators"_s},
                    {u"guest1"_s, u"Pass1"_s, u"Guest"_s},
                    {u"guest2"_s, u"pw2"_s, u"Guest"_s}};
    for (const auto& a : accounts)
        app.db.exec(
            u"INSERT INTO 管理用户 VALUES ('%1', '%2', '%3')"_s.arg(a.name, hash(a.password), a.privilege));
}

// Each account as "name privilege", in the order the rows were added.
QStringList accounts(const AppFixture& app) {
    QStringList result;
    // SQL promises no order without ORDER BY. Sorting by rowid puts a newly added account last,
    // which lets tests expect kAllAccounts + added.
    for (const QStringList& row : app.db.rows(u"SELECT 用户名称, 用户权限 FROM 管理用户 ORDER BY rowid"_s))
        result << row.join(u' ');
    return result;
}

// Reads the column straight from the database, so the check does not rely on the window under
// test.
QString storedPassword(const AppFixture& app, const QString& name) {
    return app.db.scalar(u"SELECT 用户口令 FROM 管理用户 WHERE 用户名称 = '%1'"_s.arg(name));
}

// The stored 用户口令 is a hash that verifies the password, never the password itself.
bool storedAsHashOf(const AppFixture& app, const QString& name, const QString& password) {
    const QString stored = storedPassword(app, name);
    return stored != password && verify(stored, password);
}

// Sets the whole text at once without key events. It needs no focus and also works for a field on
// a tab that is not in front, as noThenDeleteAnother uses it.
void type(const QWidget* window, const char* field, const QString& text) {
    child<QLineEdit>(window, field)->setText(text);
}

// A disabled button ignores click(), so a test must wait until the button is enabled again if the
// window has held it back.
void click(const QWidget* window, const char* button) {
    child<QPushButton>(window, button)->click();
}

WindowAfter windowAfter(const ChildWindow& window) {
    return window.isLoaded() ? WindowAfter::Open : WindowAfter::Closed;
}

// Both account windows open a third across and a sixth down the main window.
QPointF accountWindowPlace(QSizeF mainWindowTwips) {
    // A main window of 9000 by 6000 twips gives the place (3000, 1000).
    return {mainWindowTwips.width() / 3, mainWindowTwips.height() / 6};
}

// A failed QCOMPARE returns from this helper only: the test is marked as failed but the calling
// slot goes on with its next check. The buddy check ties the label to its field, so that the
// label's shortcut key leads there.
void checkField(const QWidget* window, const char* labelName, const char* fieldName, int maxLength,
                QLineEdit::EchoMode echo) {
    const auto* field = child<QLineEdit>(window, fieldName);
    QCOMPARE(field->maxLength(), maxLength);
    QCOMPARE(field->echoMode(), echo);
    QCOMPARE(field->text(), QString());
    QCOMPARE(child<QLabel>(window, labelName)->buddy(), field);
}

// The messages of the add-user window.
const Message kAddMissing{u"请输入要添加的用户名及密码 "_s, u"错误提示"_s, MessageIcon::Information};
// The blank at the end belongs to the expected text. Some of these messages have one and others,
// such as kAdded, do not.
const Message kAddMismatch{u"两次密码不一致 "_s, u"验证错误"_s, MessageIcon::Warning};
const Message kAdded{u"用户添加成功"_s, u"添加成功"_s, MessageIcon::None};
const Message kNameExists{u"用户已存在 "_s, u"提示信息"_s, MessageIcon::Information};

// The messages of the change-password and delete-user window.
const Message kChangeMissing{u"请输入要修改的用户名及密码 "_s, u"错误提示"_s, MessageIcon::Information};
const Message kChanged{u"密码修改成功"_s, u"密码修改"_s, MessageIcon::None};
// Expected both for an unknown name and for a wrong password, so the message does not tell the
// user which of the two was wrong. kNoAccountToDelete has the same text with another title and
// icon.
const Message kNoAccountToChange{u"没有该用户"_s, u"验证失败"_s, MessageIcon::Warning};
const Message kDeleteMissing{u"请输入要删除的用户名及密码"_s, u"验证错误"_s, MessageIcon::Information};
// The one message here that asks something: a test that expects it queues a Yes or No first.
const Message kDeleteQuestion{u"确定删除该用户？"_s, u"删除用户"_s, MessageIcon::Information,
                              MessageButtons::YesNo};
const Message kDeleted{u"用户已删除"_s, u"删除成功"_s, MessageIcon::None};
const Message kNoAccountToDelete{u"没有该用户"_s, u"删除失败"_s, MessageIcon::None};

// What accounts() returns right after addAccounts; the two must be changed together.
const QStringList kAllAccounts{u"admin Administrators"_s, u"guest1 Guest"_s, u"guest2 Guest"_s};

// Leaves the privilege box alone, so the account becomes a Guest unless the test sets another
// privilege. The password goes into both fields, so the mismatch message cannot arise.
void typeNewAccount(const FrmAddUsers& window, const QString& name, const QString& password) {
    type(&window, "TxtUserName", name);
    type(&window, "TxtPassWord", password);
    type(&window, "TxtOkPwd", password);
}

} // namespace

// These macros specialise a Qt template, so they stand outside the unnamed namespace and before
// the test classes that use such types as data columns.
Q_DECLARE_METATYPE(WindowAfter)
Q_DECLARE_METATYPE(Messages)
Q_DECLARE_METATYPE(std::optional<MessageAnswer>)

class AddUserTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAsLoaded() {
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        checkWindowFrame(window,
                         {u"添加用户"_s, {4590, 3150}, Border::Fixed, ControlBox::Shown, accountWindowPlace});
        checkField(&window, "LblUserName", "TxtUserName", 15, QLineEdit::Normal);
        checkField(&window, "LblPassWord", "TxtPassWord", 10, QLineEdit::Password);
        checkField(&window, "LblOkPwd", "TxtOkPwd", 10, QLineEdit::Password);
        const auto* privilege = child<QComboBox>(&window, "CmbPopedom");
        QCOMPARE(child<QLabel>(&window, "LblPopedom")->buddy(), privilege);
        QVERIFY(privilege->isEditable());
        QCOMPARE(privilege->count(), 2);
        QCOMPARE(privilege->itemText(0), u"Administrators"_s);
        // Guest is preselected although Administrators is the first entry, so an administrator is
        // made only by a deliberate choice.
        QCOMPARE(privilege->currentText(), u"Guest"_s);
        QCOMPARE(child<QLineEdit>(&window, "TxtUserName")->toolTip(), u"用户名称字符长度不能超过15"_s);
        for (const char* name : {"LblPassWord", "TxtPassWord", "TxtOkPwd"})
            QCOMPARE(child<QWidget>(&window, name)->toolTip(), u"用户密码字符长度不能超过15"_s);
        // The default button is what lets Enter confirm from a field;
        // enterInAnyFieldPressesConfirm tests the effect.
        QVERIFY(child<QPushButton>(&window, "CmdOK")->isDefault());
    }

    // Nothing is pending in this window that Escape could lose: it unloads it from any field.
    void escapeUnloadsTheWindow() {
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        app.mdiArea().activateWindow();
        // A field receives the keyboard focus only in an active window, and activation may arrive
        // late, so the test waits for it before setting the focus.
        QVERIFY(QTest::qWaitForWindowActive(&app.mdiArea()));
        auto* name = child<QLineEdit>(&window, "TxtUserName");
        name->setFocus();
        QTest::keyClicks(name, u"bob"_s);
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(!window.isLoaded());
        QVERIFY(app.messages.shown().empty());
        QCOMPARE(app.db.scalar(u"SELECT count(*) FROM 管理用户"_s), u"0"_s);
    }

    void opensEmptyWithGuestEachTime() {
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        typeNewAccount(window, u"bob"_s, u"pw"_s);
        child<QComboBox>(&window, "CmbPopedom")->setEditText(u"Administrators"_s);
        click(&window, "CmdCancel");
        QCOMPARE(windowAfter(window), WindowAfter::Closed);
        // The same window object is shown a second time, so the empty fields prove that loading
        // resets them and not merely that a new object starts empty.
        window.showIn(app.mdiArea());
        for (const char* name : {"TxtUserName", "TxtPassWord", "TxtOkPwd"})
            QCOMPARE(child<QLineEdit>(&window, name)->text(), QString());
        QCOMPARE(child<QComboBox>(&window, "CmbPopedom")->currentText(), u"Guest"_s);
        QVERIFY(app.messages.shown().empty());
        QCOMPARE(accounts(app), QStringList());
    }

    // An empty "added" list marks a refusal, and confirm() then expects the window to stay open.
    // Every row runs against the three accounts of addAccounts, which is what makes the "name
    // exists" rows fail.
    void confirm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("privilege"); // null: "Guest" as loaded
        QTest::addColumn<Message>("message");
        QTest::addColumn<QStringList>("added");
        const QStringList none;
        QTest::newRow("nothing typed") << u""_s << u""_s << u""_s << QString() << kAddMissing << none;
        QTest::newRow("name of spaces only")
            << u"   "_s << u"pw"_s << u"pw"_s << QString() << kAddMissing << none;
        QTest::newRow("password of spaces only")
            << u"bob"_s << u"  "_s << u"  "_s << QString() << kAddMissing << none;
        // An empty confirmation also differs from "pw", yet the missing-entry message is expected:
        // the check for missing entries comes before the comparison.
        QTest::newRow("no confirmation") << u"bob"_s << u"pw"_s << u""_s << QString() << kAddMissing << none;
        QTest::newRow("confirmation differs")
            << u"bob"_s << u"pw"_s << u"pq"_s << QString() << kAddMismatch << none;
        QTest::newRow("confirmation differs in letter case only")
            << u"bob"_s << u"Secret"_s << u"secret"_s << QString() << kAddMismatch << none;
        QTest::newRow("guest") << u"bob"_s << u"pw"_s << u"pw"_s << QString() << kAdded
                               << QStringList{u"bob Guest"_s};
        // The password " pw  " matches the confirmation "pw" only once both are trimmed, so
        // trimming must come before the comparison. The privilege is trimmed too.
        QTest::newRow("entries trimmed") << u"  bob "_s << u" pw  "_s << u"pw"_s << u" Administrators "_s
                                         << kAdded << QStringList{u"bob Administrators"_s};
        QTest::newRow("privilege typed by hand") << u"bob"_s << u"pw"_s << u"pw"_s << u"Supervisor"_s
                                                 << kAdded << QStringList{u"bob Supervisor"_s};
        QTest::newRow("guest in other letter case stored as typed")
            << u"bob"_s << u"pw"_s << u"pw"_s << u"guest"_s << kAdded << QStringList{u"bob guest"_s};
        QTest::newRow("name exists") << u"guest1"_s << u"pw"_s << u"pw"_s << QString() << kNameExists << none;
        // Names are compared without regard to letter case: GUEST1 collides with the stored
        // guest1. The different privilege makes no difference.
        QTest::newRow("name exists in other letter case")
            << u"GUEST1"_s << u"pw"_s << u"pw"_s << u"Administrators"_s << kNameExists << none;
    }
    void confirm() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, privilege);
        QFETCH(Message, message);
        QFETCH(QStringList, added);
        AppFixture app;
        addAccounts(app);
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        type(&window, "TxtUserName", name);
        type(&window, "TxtPassWord", password);
        type(&window, "TxtOkPwd", confirmation);
        if (!privilege.isNull())
            child<QComboBox>(&window, "CmbPopedom")->setEditText(privilege);
        click(&window, "CmdOK");

        QCOMPARE(app.messages.shown(), Messages{message});
        // Compares the whole list, so the test also fails if an existing account is lost, changed
        // or added twice.
        QCOMPARE(accounts(app), kAllAccounts + added);
        if (added.isEmpty()) { // refused: the window stays with the entries as typed
            QCOMPARE(windowAfter(window), WindowAfter::Open);
            QCOMPARE(child<QLineEdit>(&window, "TxtUserName")->text(), name);
            QCOMPARE(child<QLineEdit>(&window, "TxtOkPwd")->text(), confirmation);
            // In the "name exists" rows the typed password is "pw"; guest1 must still have Pass1,
            // which shows that the refused entry did not overwrite the account.
            QVERIFY(storedAsHashOf(app, u"guest1"_s, u"Pass1"_s));
        } else {
            QCOMPARE(windowAfter(window), WindowAfter::Closed);
            QVERIFY(storedAsHashOf(app, u"bob"_s, password.trimmed()));
        }
    }

    // A privilege typed key by key is stored as typed, in its letter case: neither the list's
    // Administrators nor a completion of the typed text takes its place, whether 确认 is clicked or
    // Enter pressed.
    void typedPrivilegeIsStoredAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Leave>("leave");
        // Each text is tried with both ways of leaving the box, which makes 2 × 4 = 8 rows. The
        // way is part of the row name so that names stay distinct.
        for (const Leave leave : {Leave::ByMouse, Leave::ByEnter}) {
            const char* how = leave == Leave::ByMouse ? "确认 clicked" : "Enter";
            QTest::addRow("other letter case than the list, %s", how) << u"administrators"_s << leave;
            QTest::addRow("the start of an entry, %s", how) << u"adm"_s << leave;
            QTest::addRow("the start in the entry's case, %s", how) << u"Adm"_s << leave;
            QTest::addRow("an entry, %s", how) << u"Guest"_s << leave;
        }
    }
    void typedPrivilegeIsStoredAsTyped() {
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        typeNewAccount(window, u"bob"_s, u"pw"_s);
        auto* privilege = child<QComboBox>(&window, "CmbPopedom");

        // Real key presses set off the combo box's completer, which setEditText in confirm() does
        // not. By default Qt completes inline without regard to case, so "adm" could turn into an
        // entry of the list.
        quorrin::test::typeKeyByKey(*privilege, typed);
        // Checked before the box is left, so a failure tells whether the typing or the leaving
        // changed the text.
        QCOMPARE(privilege->currentText(), typed);
        if (leave == Leave::ByEnter)
            quorrin::test::pressKey(*privilege, Qt::Key_Return); // Enter presses 确认
        else
            QTest::mouseClick(child<QPushButton>(&window, "CmdOK"), Qt::LeftButton);

        QCOMPARE(app.messages.shown(), Messages{kAdded});
        QCOMPARE(accounts(app), QStringList{u"bob "_s + typed});
    }

    // Assistive technology sets the privilege's text without typing it; that text is stored.
    void privilegeSetByAssistiveTechnologyIsStored() {
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        typeNewAccount(window, u"bob"_s, u"pw"_s);
        QAccessibleInterface* privilege =
            QAccessible::queryAccessibleInterface(child<QComboBox>(&window, "CmbPopedom")->lineEdit());
        // QVERIFY leaves the test on failure, so the pointers are not used below when either is
        // null.
        QVERIFY(privilege && privilege->editableTextInterface());

        // Replaces everything from position 0 to the end: the preselected "Guest" has 5
        // characters, so the range is 0 to 5.
        privilege->editableTextInterface()->replaceText(0, privilege->textInterface()->characterCount(),
                                                        u"administrators"_s);
        QTest::mouseClick(child<QPushButton>(&window, "CmdOK"), Qt::LeftButton);

        QCOMPARE(accounts(app), QStringList{u"bob administrators"_s});
    }

    void existingNameThenNewNameAdds() {
        AppFixture app;
        addAccounts(app);
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        typeNewAccount(window, u"admin"_s, u"pw"_s);
        click(&window, "CmdOK");
        // Only the name is typed again. The refused attempt must have kept both password fields,
        // or this second click would report a missing entry.
        type(&window, "TxtUserName", u"carol"_s);
        click(&window, "CmdOK");
        QCOMPARE(app.messages.shown(), (Messages{kNameExists, kAdded}));
        QCOMPARE(accounts(app), kAllAccounts + QStringList{u"carol Guest"_s});
        QVERIFY(storedAsHashOf(app, u"carol"_s, u"pw"_s));
    }

    void otherFailureShowsTheDatabaseTextAndKeepsTheEntries() {
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        // Renaming the table while the window is open makes the insertion fail for a reason other
        // than an existing name. The database's own text is then expected, and it names the table
        // it could not find.
        app.db.exec(u"ALTER TABLE 管理用户 RENAME TO 旧用户"_s);
        typeNewAccount(window, u"bob"_s, u"pw"_s);
        click(&window, "CmdOK");
        const Message shown = app.messages.last();
        QVERIFY2(shown.text.contains(u"管理用户"_s), qPrintable(shown.text));
        QCOMPARE(shown.title, u"Quorrin"_s);
        QCOMPARE(shown.icon, MessageIcon::None);
        QCOMPARE(windowAfter(window), WindowAfter::Open);

        app.db.exec(u"ALTER TABLE 旧用户 RENAME TO 管理用户"_s);
        // Nothing is typed again after the table is back, so success here proves that the failed
        // attempt kept all entries.
        click(&window, "CmdOK");
        QCOMPARE(app.messages.last(), kAdded);
        QCOMPARE(accounts(app), QStringList{u"bob Guest"_s});
    }

    void enterInAnyFieldPressesConfirm_data() {
        QTest::addColumn<QString>("field");
        for (const char* name : {"TxtUserName", "TxtPassWord", "TxtOkPwd", "CmbPopedom"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void enterInAnyFieldPressesConfirm() {
        QFETCH(QString, field);
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        typeNewAccount(window, u"bob"_s, u"pw"_s);
        // To the control itself, as to the one with the focus: an editable combo box hands keys to its
        // line edit.
        QTest::keyClick(window.findChild<QWidget*>(field), Qt::Key_Return);
        // Exactly one message is expected, so the test would also catch a key press that confirmed
        // twice, for instance once from the box and once from its line edit.
        QCOMPARE(app.messages.shown(), Messages{kAdded});
        QCOMPARE(accounts(app), QStringList{u"bob Guest"_s});
    }

    void addsAfterABackupClosedItsTable() {
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        DatabaseBackup().run();
        // Drops what the backup itself reported, leaving only the window's messages for the
        // comparison.
        app.messages.clear();
        typeNewAccount(window, u"bob"_s, u"pw"_s);
        click(&window, "CmdOK");
        QCOMPARE(app.messages.shown(), Messages{kAdded});
        QCOMPARE(accounts(app), QStringList{u"bob Guest"_s});
    }

    void closesAfterABackupClosedItsTable() {
        AppFixture app;
        FrmAddUsers window;
        window.showIn(app.mdiArea());
        DatabaseBackup().run();
        app.messages.clear();
        // Cancelling must work without a message even though the backup ran while the window was
        // open.
        click(&window, "CmdCancel");
        QCOMPARE(windowAfter(window), WindowAfter::Closed);
        QVERIFY(app.messages.shown().empty());
    }
};

class ModifyPasswordTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAsLoaded() {
        AppFixture app;
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        checkWindowFrame(window,
                         {u"修改密码"_s, {4350, 3510}, Border::Fixed, ControlBox::Shown, accountWindowPlace});
        const auto* tabs = child<QTabWidget>(&window, "SSTModify");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), u"修改密码"_s);
        QCOMPARE(tabs->tabText(1), u"删除用户"_s);
        QCOMPARE(tabs->currentIndex(), 0);
        // The window holds two independent forms. TxtUserName, TxtForPWD and TxtNewPWD go with
        // CmdOK, while TxtName and TxtPassWord go with CmdDelUser.
        checkField(&window, "LblUserName", "TxtUserName", 15, QLineEdit::Normal);
        checkField(&window, "LblForPWD", "TxtForPWD", 10, QLineEdit::Password);
        checkField(&window, "LblNewPWD", "TxtNewPWD", 10, QLineEdit::Password);
        checkField(&window, "LblName", "TxtName", 15, QLineEdit::Normal);
        checkField(&window, "LlbPassWord", "TxtPassWord", 10, QLineEdit::Password);
        // Both properties are checked because an autoDefault button can also react to Enter.
        // Unlike the add-user window, this one must not act on that key.
        for (const QPushButton* button : window.findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    }

    void enterPressesNothing() {
        AppFixture app;
        addAccounts(app);
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        type(&window, "TxtUserName", u"guest1"_s);
        type(&window, "TxtForPWD", u"Pass1"_s);
        type(&window, "TxtNewPWD", u"new1"_s);
        // All three entries are valid, so if Enter did press CmdOK the password would change and
        // the checks below would fail.
        QTest::keyClick(child<QLineEdit>(&window, "TxtNewPWD"), Qt::Key_Return);
        QVERIFY(app.messages.shown().empty());
        QVERIFY(storedAsHashOf(app, u"guest1"_s, u"Pass1"_s));
    }

    void changePassword_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<Message>("message");
        QTest::addColumn<QString>("changed"); // the account whose password changed; null: none
        QTest::newRow("nothing typed") << u""_s << u""_s << u""_s << kChangeMissing << QString();
        QTest::newRow("no new password")
            << u"guest1"_s << u"Pass1"_s << u" "_s << kChangeMissing << QString();
        QTest::newRow("old password of spaces only")
            << u"guest1"_s << u"   "_s << u"new1"_s << kChangeMissing << QString();
        QTest::newRow("changes") << u"guest1"_s << u"Pass1"_s << u"new1"_s << kChanged << u"guest1"_s;
        // The name matches in any letter case, while the row "old password in other letter case"
        // shows that passwords must match exactly. The last column holds the stored spelling,
        // under which the new password is looked up.
        QTest::newRow("name in other letter case")
            << u"GUEST1"_s << u"Pass1"_s << u"new1"_s << kChanged << u"guest1"_s;
        QTest::newRow("entries trimmed")
            << u" guest1  "_s << u"  Pass1 "_s << u" new1 "_s << kChanged << u"guest1"_s;
        // "pw2" is a real password, but guest2's: the old password must belong to the named
        // account.
        QTest::newRow("wrong old password")
            << u"guest1"_s << u"pw2"_s << u"new1"_s << kNoAccountToChange << QString();
        QTest::newRow("old password in other letter case")
            << u"guest1"_s << u"pass1"_s << u"new1"_s << kNoAccountToChange << QString();
        QTest::newRow("no such account")
            << u"nobody"_s << u"Pass1"_s << u"new1"_s << kNoAccountToChange << QString();
    }
    void changePassword() {
        QFETCH(QString, name);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(Message, message);
        QFETCH(QString, changed);
        AppFixture app;
        addAccounts(app);
        // Kept so that a refusal can be shown to leave the stored text itself unchanged, which is
        // stricter than checking that the old password still verifies.
        const QString before = storedPassword(app, u"guest1"_s);
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        type(&window, "TxtUserName", name);
        type(&window, "TxtForPWD", oldPassword);
        type(&window, "TxtNewPWD", newPassword);
        click(&window, "CmdOK");

        QCOMPARE(app.messages.shown(), Messages{message});
        QCOMPARE(accounts(app), kAllAccounts);
        if (changed.isNull()) {
            QCOMPARE(windowAfter(window), WindowAfter::Open);
            QCOMPARE(storedPassword(app, u"guest1"_s), before);
        } else {
            QCOMPARE(windowAfter(window), WindowAfter::Closed);
            QVERIFY(storedAsHashOf(app, changed, newPassword.trimmed()));
        }
        // The accounts not named must keep their passwords, which would catch an update that
        // reached more than one row.
        QVERIFY(storedAsHashOf(app, u"admin"_s, u"Secret"_s));
        QVERIFY(storedAsHashOf(app, u"guest2"_s, u"pw2"_s));
    }

    void changeOneThenAnotherInANewlyOpenedWindow() {
        // The default delay is shared by the whole program, so it is shortened only for this test.
        // The guard restores it on every way out, including the early return of a failed check.
        PasswordAttempts::setDefaultFirstDelay(std::chrono::milliseconds(20));
        const auto restoreDelay =
            qScopeGuard([] { PasswordAttempts::setDefaultFirstDelay(PasswordAttempts::DefaultFirstDelay); });
        AppFixture app;
        addAccounts(app);
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        type(&window, "TxtUserName", u"guest1"_s);
        type(&window, "TxtForPWD", u"Pass1"_s);
        type(&window, "TxtNewPWD", u"new1"_s);
        click(&window, "CmdOK");
        window.showIn(app.mdiArea());
        QCOMPARE(child<QLineEdit>(&window, "TxtUserName")->text(), QString());
        type(&window, "TxtUserName", u"guest2"_s);
        type(&window, "TxtForPWD", u"new1"_s); // the first account's password does not open the second
        type(&window, "TxtNewPWD", u"new2"_s);
        click(&window, "CmdOK");
        // Runs the event loop until the delay of 20 ms has passed and the button is enabled; a
        // click before that would be ignored. The name and the new password stay in place, so only
        // the old password is typed again.
        QTRY_VERIFY(child<QPushButton>(&window, "CmdOK")->isEnabled()); // held back after a wrong password
        type(&window, "TxtForPWD", u"pw2"_s);
        click(&window, "CmdOK");

        QCOMPARE(app.messages.shown(), (Messages{kChanged, kNoAccountToChange, kChanged}));
        QVERIFY(storedAsHashOf(app, u"guest1"_s, u"new1"_s));
        QVERIFY(storedAsHashOf(app, u"guest2"_s, u"new2"_s));
        QVERIFY(storedAsHashOf(app, u"admin"_s, u"Secret"_s));
    }

    void deleteAccount_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<std::optional<MessageAnswer>>("answer");
        QTest::addColumn<Messages>("messages");
        QTest::addColumn<QStringList>("remaining");
        // An empty value means that no question is expected, so deleteAccount() queues no answer.
        const std::optional<MessageAnswer> noQuestion;
        QTest::newRow("nothing typed")
            << u""_s << u""_s << noQuestion << Messages{kDeleteMissing} << kAllAccounts;
        QTest::newRow("password of spaces only")
            << u"guest1"_s << u"  "_s << noQuestion << Messages{kDeleteMissing} << kAllAccounts;
        QTest::newRow("wrong password")
            << u"guest1"_s << u"pw2"_s << noQuestion << Messages{kNoAccountToDelete} << kAllAccounts;
        QTest::newRow("password in other letter case")
            << u"guest1"_s << u"PASS1"_s << noQuestion << Messages{kNoAccountToDelete} << kAllAccounts;
        QTest::newRow("answered No") << u"guest1"_s << u"Pass1"_s << std::optional(MessageAnswer::No)
                                     << Messages{kDeleteQuestion} << kAllAccounts;
        QTest::newRow("answered Yes") << u"guest1"_s << u"Pass1"_s << std::optional(MessageAnswer::Yes)
                                      << Messages{kDeleteQuestion, kDeleted}
                                      << QStringList{u"admin Administrators"_s, u"guest2 Guest"_s};
        // Deleting the last administrator is allowed once the question is answered with Yes; two
        // guests remain. The name " ADMIN " finds admin after trimming and without regard to case.
        QTest::newRow("the only administrator, name in other letter case, trimmed")
            << u" ADMIN "_s << u" Secret"_s << std::optional(MessageAnswer::Yes)
            << Messages{kDeleteQuestion, kDeleted} << QStringList{u"guest1 Guest"_s, u"guest2 Guest"_s};
    }
    void deleteAccount() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(std::optional<MessageAnswer>, answer);
        QFETCH(Messages, messages);
        QFETCH(QStringList, remaining);
        AppFixture app;
        addAccounts(app);
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        child<QTabWidget>(&window, "SSTModify")->setCurrentIndex(1);
        type(&window, "TxtName", name);
        type(&window, "TxtPassWord", password);
        // The question is asked and answered within the click, so the answer must be waiting
        // beforehand.
        if (answer)
            app.messages.queueAnswer(*answer);
        click(&window, "CmdDelUser");

        QCOMPARE(app.messages.shown(), messages);
        QCOMPARE(accounts(app), remaining);
        // Only a completed deletion closes the window; a refusal or the answer No leaves it open.
        // Each data row must list at least one message, since back() needs one.
        QCOMPARE(windowAfter(window), messages.back() == kDeleted ? WindowAfter::Closed : WindowAfter::Open);
    }

    void noThenDeleteAnother() {
        AppFixture app;
        addAccounts(app);
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        type(&window, "TxtName", u"guest1"_s);
        type(&window, "TxtPassWord", u"Pass1"_s);
        app.messages.queueAnswer(MessageAnswer::No);
        click(&window, "CmdDelUser");
        // After No the window stays open and takes another account. Each attempt asks anew and
        // uses up one queued answer, so the second needs its own.
        type(&window, "TxtName", u"guest2"_s);
        type(&window, "TxtPassWord", u"pw2"_s);
        app.messages.queueAnswer(MessageAnswer::Yes);
        click(&window, "CmdDelUser");

        QCOMPARE(app.messages.shown(), (Messages{kDeleteQuestion, kDeleteQuestion, kDeleted}));
        QCOMPARE(accounts(app), (QStringList{u"admin Administrators"_s, u"guest1 Guest"_s}));
    }

    // Both forms must treat a lost database alike, so the rows give the names of the fields and
    // the button for each.
    void databaseErrorShowsItsTextAndEndsTheProgram_data() {
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("passwordField");
        QTest::addColumn<QString>("button");
        QTest::newRow("change") << u"TxtUserName"_s << u"TxtForPWD"_s << u"CmdOK"_s;
        QTest::newRow("delete") << u"TxtName"_s << u"TxtPassWord"_s << u"CmdDelUser"_s;
    }
    void databaseErrorShowsItsTextAndEndsTheProgram() {
        QFETCH(QString, nameField);
        QFETCH(QString, passwordField);
        QFETCH(QString, button);
        AppFixture app;
        addAccounts(app);
        FrmModifyPassWord window;
        window.showIn(app.mdiArea());
        window.findChild<QLineEdit*>(nameField)->setText(u"guest1"_s);
        window.findChild<QLineEdit*>(passwordField)->setText(u"Pass1"_s);
        // Filled in for both rows; the change needs it to get past the check for missing entries,
        // and the deletion does not use it.
        type(&window, "TxtNewPWD", u"new1"_s);
        // Closed only after the window has loaded, so that the failure happens in the button's own
        // work.
        DbConn()->close();
        window.findChild<QPushButton*>(button)->click();

        QCOMPARE(app.messages.shown().size(), std::size_t(1));
        QCOMPARE(app.messages.last().icon, MessageIcon::Error);
        QCOMPARE(app.messages.last().title, u"Quorrin"_s);
        // The fixture records the requested exit code, so the test program keeps running and can
        // check it.
        QCOMPARE(app.programEnd.exitCodes(), std::vector<int>{1});
        // Still readable after DbConn() was closed, because the fixture's app.db does not depend
        // on that connection.
        QCOMPARE(accounts(app), kAllAccounts);
    }
};

// Both test classes share one QApplication, since a process may have only one at a time. The
// results are joined with |=, so a failure in the first class is not lost when the second passes:
// 1 | 0 stays 1. The value says whether something failed, not how much, as 1 | 1 is also 1.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int status = 0;
    {
        AddUserTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        ModifyPasswordTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "AccountsTest.moc"
