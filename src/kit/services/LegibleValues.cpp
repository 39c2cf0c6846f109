#include "kit/services/LegibleValues.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quorrin::app {

namespace {

bool showsAValue(const QWidget& widget) {
    return qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget);
}

} // namespace

void keepDisabledValuesLegible(QWidget& root) {
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!showsAValue(*widget))
            continue;
        QPalette palette = widget->palette();
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
        widget->setPalette(palette);
    }
}

} // namespace quorrin::app
