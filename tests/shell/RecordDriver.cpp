// quorrinrecorddriver: a Qt plugin that the start-up test loads into the real quorrin program
// (through QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS), where it stands in for the clerk: it logs in,
// opens 员工信息 from the menu, adds one employee through the window's own boxes and buttons, and
// answers every message box with its default button. The program itself is unchanged.
//
// It tells the test what it does, one line each, on standard output:
//
//     saving CODE        the row is typed and 保存 is about to be clicked
//     shown HEX          a message box showed this text (hex of its UTF-8); e.g. "数据已保存"
//
//     QUORRIN_DRIVER_USER, QUORRIN_DRIVER_PASSWORD   the account to log in with
//     QUORRIN_DRIVER_ROW                             the row to add: object name=value pairs, ";" between

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QInputMethodEvent>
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

template <class T> T* findAnywhere(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == name)
            if (T* found = qobject_cast<T*>(window))
                return found;
        if (T* found = window->findChild<T*>(name))
            return found;
    }
    return nullptr;
}

QWidget* shownWindow(const QString& name) {
    QWidget* window = findAnywhere<QWidget>(name);
    return window && window->isVisible() ? window : nullptr;
}

// Types into a line edit or the edit of a combo box: Latin text key by key, Chinese text committed as
// a whole, as the input method delivers it.
void typeInto(QWidget& window, const QString& name, const QString& text) {
    QWidget* target = window.findChild<QWidget*>(name);
    if (auto* combo = qobject_cast<QComboBox*>(target))
        target = combo->lineEdit();
    if (!target)
        return say("missing " + name.toUtf8());
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    bool latin = true;
    for (const QChar c : text)
        latin = latin && c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(target, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(target, &commit);
}

class Driver final : public QObject {
public:
    Driver() {
        connect(&ticks_, &QTimer::timeout, this, &Driver::tick);
        ticks_.start(1);
    }

private:
    enum class Step { LogIn, OpenWindow, Save, Done };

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
        busy_ = true;
        QTimer::singleShot(0, this, [this] {
            step();
            busy_ = false;
        });
    }

    void step() {
        switch (next_) {
        case Step::LogIn:
            if (QWidget* login = shownWindow(QStringLiteral("FrmLogin"))) {
                typeInto(*login, QStringLiteral("TxtUserName"), qEnvironmentVariable("QUORRIN_DRIVER_USER"));
                typeInto(*login, QStringLiteral("TxtPassword"),
                         qEnvironmentVariable("QUORRIN_DRIVER_PASSWORD"));
                next_ = Step::OpenWindow;
                QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("CmdLogin")), Qt::LeftButton);
            }
            return;
        case Step::OpenWindow:
            if (auto* item = findAnywhere<QAction>(QStringLiteral("mnuAddRecord"));
                item && item->isEnabled()) {
                next_ = Step::Save;
                item->trigger();
            }
            return;
        case Step::Save:
            if (QWidget* window = shownWindow(QStringLiteral("FrmRecord"))) {
                next_ = Step::Done;
                save(*window);
            }
            return;
        case Step::Done:
            return;
        }
    }

    static void save(QWidget& window) {
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdAdd")), Qt::LeftButton);
        QString code;
        for (const QString& pair : qEnvironmentVariable("QUORRIN_DRIVER_ROW").split(u';')) {
            const QString name = pair.section(u'=', 0, 0);
            const QString value = pair.section(u'=', 1);
            typeInto(window, name, value);
            if (name == QLatin1String("TxtCode"))
                code = value;
        }
        say("saving " + code.toUtf8());
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("CmdSave")), Qt::LeftButton);
    }

    QTimer ticks_;
    QPointer<QMessageBox> answered_;
    Step next_ = Step::LogIn;
    bool busy_ = false;
};

class DriverPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "RecordDriver.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return key.compare(QLatin1String("quorrinrecorddriver"), Qt::CaseInsensitive) == 0 ? new Driver
                                                                                           : nullptr;
    }
};

} // namespace

#include "RecordDriver.moc"
