#include "kit/services/AccessKeyGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace quorrin::app {

namespace {

// An access key reaches a widget as a key press only when no shortcut took it first.
bool isUntakenAccessKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool alt = modifiers.testFlag(Qt::AltModifier) && !modifiers.testFlag(Qt::ControlModifier) &&
                     !modifiers.testFlag(Qt::MetaModifier);
    return alt && key.text().size() == 1 && key.text().at(0).isLetterOrNumber();
}

class AccessKeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Text boxes, date boxes and editable combo boxes take typed text; other widgets do not type it.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->testAttribute(Qt::WA_InputMethodEnabled) ||
            !isUntakenAccessKey(*static_cast<QKeyEvent*>(event)))
            return false;
        QApplication::beep();
        return true;
    }
};

} // namespace

void guardAccessKeys() {
    static QPointer<AccessKeyFilter> filter;
    if (filter || !qApp)
        return;
    filter = new AccessKeyFilter(qApp); // lives as long as the application
    qApp->installEventFilter(filter);
}

} // namespace quorrin::app
