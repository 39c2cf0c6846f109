#include "kit/windowkit/QueryWindowParts.h"

#include "data/Recordset.h"
#include "kit/export/ExportToExcel.h"
#include "kit/services/Twips.h"
#include "kit/windowkit/DataGrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace quorrin::app {

namespace {

// Sees the Enter key that reaches the window because no control took it.
class DefaultButtonFilter final : public QObject {
public:
    explicit DefaultButtonFilter(QPushButton& button) : QObject(&button), button_(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) || !button_.isEnabled() ||
            !button_.isVisible())
            return QObject::eventFilter(watched, event);
        button_.click();
        return true;
    }

private:
    QPushButton& button_;
};

} // namespace

void placeAt(QWidget& widget, const QRectF& twips) {
    widget.setGeometry(twipsToPixels(twips));
}

QLabel* labelAt(const char* objectName, const QString& text, QPointF topLeftTwips, QWidget& parent) {
    auto* label = new QLabel(text, &parent);
    label->setObjectName(QString::fromUtf8(objectName));
    label->move(twipsToPixels(topLeftTwips));
    label->adjustSize();
    return label;
}

QCheckBox* checkBoxAt(const char* objectName, const QString& caption, const QRectF& twips, QWidget& parent) {
    auto* box = new QCheckBox(caption, &parent);
    box->setObjectName(QString::fromUtf8(objectName));
    placeAt(*box, twips);
    return box;
}

QPushButton* commandButtonAt(const char* objectName, const QString& caption, const QRectF& twips,
                             QWidget& parent) {
    auto* button = new QPushButton(caption, &parent);
    button->setObjectName(QString::fromUtf8(objectName));
    button->setAutoDefault(true);
    placeAt(*button, twips);
    return button;
}

void placeLastInTabOrder(QWidget& control) {
    // The chain of Tab is a ring that starts at the window; setTabOrder() sees a control made first as
    // following the last one already, and leaves it at the start. A control given a parent joins the
    // end of its window's chain, with its own parts.
    QWidget* parent = control.parentWidget();
    QWidget holder;
    control.setParent(&holder);
    control.setParent(parent);
}

void nameFieldBy(QWidget& field, const QAbstractButton& caption) {
    QString name = caption.text();
    name.remove(QLatin1Char('&'));
    while (name.endsWith(QChar(0xFF1A)) || name.endsWith(QLatin1Char(':'))) // full-width or plain colon
        name.chop(1);
    field.setAccessibleName(name.trimmed());
}

void setDefaultButton(QWidget& window, QPushButton& button) {
    button.setDefault(true);
    window.installEventFilter(new DefaultButtonFilter(button));
}

QueryResult::QueryResult(DataGrid& grid) : grid_(grid) {}

QueryResult::~QueryResult() {
    QObject::disconnect(resultReset_);
    grid_.bind(nullptr); // before the snapshot goes: a sort of the grid may still be reading it
}

void QueryResult::countIn(QLabel& count, QLabel& unit) {
    count_ = &count;
    unit_ = &unit;
    unitLeft_ = unit.x();
    showCount();
}

void QueryResult::show(data::Recordset& result) {
    bind(&result);
    snapshot_.reset();
}

void QueryResult::show(std::unique_ptr<data::Recordset> result) {
    bind(result.get());
    snapshot_ = std::move(result); // the previous snapshot goes once the grid has let go of it
}

void QueryResult::clear() {
    bind(nullptr);
    snapshot_.reset();
}

void QueryResult::print() const {
    ExportToExcel(grid_.recordset());
}

void QueryResult::bind(data::Recordset* result) {
    QObject::disconnect(resultReset_);
    grid_.bind(result);
    if (result)
        resultReset_ = QObject::connect(result, &data::Recordset::rowsReset, &grid_, [this] { showCount(); });
    showCount();
}

void QueryResult::showCount() {
    if (!count_)
        return;
    const data::Recordset* result = grid_.recordset();
    count_->setText(result && result->isOpen() ? QString::number(result->recordCount()) : QString());
    count_->adjustSize();
    const int afterCount =
        count_->x() + count_->width() + count_->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    unit_->move(std::max(unitLeft_, afterCount), unit_->y());
}

} // namespace quorrin::app
