// quorrinfaultdriver: a Qt plugin that the fault cases load into the real quorrin program (through
// QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS), where it stands in for the clerk's hands: it logs in,
// opens 添加员工评价 from the menu, and saves one evaluation after another through the window's own
// buttons, answering every message box with its default button. Optionally it runs 数据库备份 from
// the menu after a number of saves. The program itself is unchanged; the case kills it when it likes.
//
// It tells the case what it does, one line each, on standard output:
//
//     saving CODE        the code is typed and 保存 is about to be clicked
//     shown HEX          a message box showed this text (hex of its UTF-8); e.g. "数据已保存"
//     backing up         数据库备份 is about to be chosen
//
//     QUORRIN_DRIVER_USER, QUORRIN_DRIVER_PASSWORD   the account to log in with
//     QUORRIN_DRIVER_FIRST                           the number of the first code ("E" and the number)
//     QUORRIN_DRIVER_BACKUP_AFTER                    saves before the backup; none when unset

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

template <class T> T* findAnywhere(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String(name))
            if (T* found = qobject_cast<T*>(window))
                return found;
        if (T* found = window->findChild<T*>(QString::fromUtf8(name)))
            return found;
    }
    return nullptr;
}

QWidget* shownWindow(const char* name) {
    QWidget* window = findAnywhere<QWidget>(name);
    return window && window->isVisible() ? window : nullptr;
}

class Driver final : public QObject {
public:
    Driver() {
        first_ = qEnvironmentVariableIntValue("QUORRIN_DRIVER_FIRST");
        bool set = false;
        backupAfter_ = qEnvironmentVariableIntValue("QUORRIN_DRIVER_BACKUP_AFTER", &set);
        if (!set)
            backupAfter_ = -1;
        connect(&ticks_, &QTimer::timeout, this, &Driver::tick);
        ticks_.start(1);
    }

private:
    enum class Step { LogIn, OpenWindow, Save };

    // Message boxes are answered even while a step waits inside one; the next step comes only when
    // none is open and the last step has returned.
    void tick() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box != answered_) {
                answered_ = box;
                say("shown " + box->text().toUtf8().toHex());
                QPushButton* button = box->defaultButton();
                if (!button && !box->buttons().isEmpty())
                    button = qobject_cast<QPushButton*>(box->buttons().front());
                if (button)
                    button->click();
            }
            return;
        }
        if (busy_ || QApplication::activeModalWidget())
            return;
        // Not in this slot: a timer does not fire again while its slot runs, and a step may wait in a
        // message box that the next tick has to answer.
        busy_ = true;
        QTimer::singleShot(0, this, [this] {
            step();
            busy_ = false;
        });
    }

    void step() {
        switch (next_) {
        case Step::LogIn:
            if (QWidget* login = shownWindow("FrmLogin")) {
                QTest::keyClicks(login->findChild<QLineEdit*>(QStringLiteral("TxtUserName")),
                                 qEnvironmentVariable("QUORRIN_DRIVER_USER"));
                QTest::keyClicks(login->findChild<QLineEdit*>(QStringLiteral("TxtPassword")),
                                 qEnvironmentVariable("QUORRIN_DRIVER_PASSWORD"));
                next_ = Step::OpenWindow;
                QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("CmdLogin")), Qt::LeftButton);
            }
            return;
        case Step::OpenWindow:
            if (QAction* item = findAnywhere<QAction>("mnuAddComment"); item && item->isEnabled()) {
                next_ = Step::Save;
                item->trigger();
            }
            return;
        case Step::Save:
            if (saves_ == backupAfter_ && !backedUp_) {
                if (QAction* backup = findAnywhere<QAction>("数据库备份")) {
                    say("backing up");
                    backedUp_ = true;
                    backup->trigger();
                }
                return;
            }
            if (QWidget* window = shownWindow("FrmWorkComment"))
                save(*window);
            return;
        }
    }

    void save(QWidget& window) {
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdAdd")), Qt::LeftButton);
        const QString code = QStringLiteral("E%1").arg(first_ + saves_);
        QLineEdit* edit = window.findChild<QComboBox*>(QStringLiteral("CmbCode"))->lineEdit();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, code);
        say("saving " + code.toUtf8());
        ++saves_;
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdSave")), Qt::LeftButton);
    }

    QTimer ticks_;
    QPointer<QMessageBox> answered_;
    Step next_ = Step::LogIn;
    bool busy_ = false;
    bool backedUp_ = false;
    int first_ = 0;
    int saves_ = 0;
    int backupAfter_ = -1;
};

class DriverPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ProgramDriver.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return key.compare(QLatin1String("quorrinfaultdriver"), Qt::CaseInsensitive) == 0 ? new Driver
                                                                                          : nullptr;
    }
};

} // namespace

#include "ProgramDriver.moc"
