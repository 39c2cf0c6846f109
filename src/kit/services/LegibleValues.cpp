/*
 * Walks the widgets under a root once, giving line edits a tooltip handler and value-showing
 * widgets a palette whose disabled text looks like their active text. Widgets added afterwards are
 * not reached, so the window must be built first.
 */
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

void showWholeTextWhenCut(QLineEdit& edit) {
    // A password's tooltip would reveal what the echo mode hides.
    if (!edit.toolTip().isEmpty() || edit.echoMode() != QLineEdit::Normal)
        return;
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit](const QString& text) {
        // The frame and the text margins take a few pixels of the box's width.
        constexpr int Margins = 8;
        // In a box 100 pixels wide, a text of 93 pixels counts as cut and one of 92 does not.
        const bool cut = edit.fontMetrics().horizontalAdvance(text) > edit.width() - Margins;
        edit.setToolTip(cut ? text : QString());
    });
}

} // namespace

void keepDisabledValuesLegible(QWidget& root) {
    for (QLineEdit* edit : root.findChildren<QLineEdit*>())
        showWholeTextWhenCut(*edit);
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!showsAValue(*widget))
            continue;
        QPalette palette = widget->palette();
        // Only the disabled group is written, so the enabled look stays as it was.
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
        widget->setPalette(palette);
    }
}

} // namespace quorrin::app
