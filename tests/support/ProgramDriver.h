#pragma once

// The clerk's hands inside the real program, for the Qt plugins that tests load into it (through
// QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS). It logs in with QUORRIN_DRIVER_USER and
// QUORRIN_DRIVER_PASSWORD, opens one window from the menu and then hands that window to the plugin's
// work whenever the program is idle, answering every message box with its default button meanwhile.
// The program itself is unchanged.
//
// What it does it tells on standard output, one line each (the plugin adds its own):
//
//     shown HEX          a message box showed this text (hex of its UTF-8); e.g. "数据已保存"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace quorrin::test {

class ProgramDriver : public QObject {
public:
    // menuItem and window are object names: the menu's action and the window it opens.
    ProgramDriver(const QString& menuItem, const QString& window);

    static void say(const QByteArray& line);
    // The action or widget of that object name and type in any top-level window.
    template <class T> static T* findAnywhere(const QString& name) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == name)
                if (T* found = qobject_cast<T*>(window))
                    return found;
            if (T* found = window->findChild<T*>(name))
                return found;
        }
        return nullptr;
    }
    // Types into a line edit or the edit of a combo box: Latin text key by key, other text committed
    // as a whole, as the input method delivers it.
    static void typeInto(QWidget& window, const QString& name, const QString& text);
    // Clicks the push button of that object name with the mouse.
    static void click(QWidget& window, const QString& name);

protected:
    // One step of the plugin's work in the open window; it may wait in a message box.
    virtual void work(QWidget& window) = 0;

private:
    enum class Stage { LogIn, OpenWindow, Work };

    void tick();
    bool answerMessageBox();
    void step();

    const QString menuItem_;
    const QString window_;
    QTimer ticks_;
    QPointer<QMessageBox> answered_;
    Stage stage_ = Stage::LogIn;
    bool busy_ = false;
};

// For a plugin's create(): a new driver when the key is the plugin's own.
template <class Driver> QObject* createDriver(const QString& key, const char* ownKey) {
    return key.compare(QLatin1String(ownKey), Qt::CaseInsensitive) == 0 ? new Driver : nullptr;
}

} // namespace quorrin::test
