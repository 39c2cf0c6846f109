/*
 * Copies a live window as plain Qt controls and fills the copy from bare query results.
 * WindowLayout walks the real widget tree and keeps a flat list of controls; WindowReplica turns
 * that list into widgets that are all direct children of one QWidget inside an MDI sub-window.
 * Callers then look controls up by the recorded object names, hand them data with showIn, and call
 * showAndPaint last so that the paint covers the data. A BareTable keeps the cells, and each
 * BareTableModel shares ownership of it and converts text when asked.
 */
#include "WindowReplica.h"

#include "BenchUi.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <optional>
#include <stdexcept>

namespace quorrin::bench {

// The cells "ab", "" and "c" become the text "abc" with the ends 2, 2 and 3. The ends are 32-bit,
// so the texts of one table must stay below 4 GiB in total.
BareTable::BareTable(data::Statement& statement) {
    sqlite3_stmt* handle = statement.handle();
    columns_ = sqlite3_column_count(handle);
    for (int column = 0; column < columns_; ++column)
        names_.emplace_back(sqlite3_column_name(handle, column));
    while (statement.step())
        forEachTextCell(handle, [this](const char* text, std::size_t size) {
            // A null text must come with size 0, since the "" put in its place has no bytes to
            // copy. Its end is pushed all the same, because cell() counts on one end for each
            // cell, empty or not.
            texts_.append(text ? text : "", size);
            ends_.push_back(std::uint32_t(texts_.size()));
        });
}

// The single empty name keeps names_ as long as the column count, so headerData can index it.
BareTable::BareTable(std::string texts, std::vector<std::uint32_t> ends)
    : columns_(1), names_{""}, texts_(std::move(texts)), ends_(std::move(ends)) {}

// A cell begins where the one before it ends. With two columns and ends 2, 5, 5, 9, cell(1, 1) is
// index 3 and covers bytes 5 to 8, while cell(1, 0) is empty. Row and column must be in range, and
// the returned view is good only while the table lives.
std::string_view BareTable::cell(int row, int column) const {
    const std::size_t index = std::size_t(row) * std::size_t(columns_) + std::size_t(column);
    const std::size_t begin = index ? ends_[index - 1] : 0;
    return std::string_view(texts_).substr(begin, ends_[index] - begin);
}

BareTableModel::BareTableModel(std::shared_ptr<const BareTable> table, QObject* parent)
    : QAbstractTableModel(parent), table_(std::move(table)) {}

// A valid parent is a cell, and cells of a flat table have no children, so the count there is 0.
int BareTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_->rows();
}

int BareTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_->columns();
}

QVariant BareTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const std::string_view text = table_->cell(index.row(), index.column());
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QVariant BareTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromStdString(table_->names()[std::size_t(section)]);
}

namespace {

using Kind = WindowLayout::Kind;

// The plain Qt control a widget is, most particular first; nullopt for the inner parts of a control
// (a tab bar) and for containers that only hold other controls.
std::optional<Kind> kindOf(const QWidget& widget) {
    // Skipped because build() makes them anew as part of a QTabWidget. Both must be tested this
    // early: a QStackedWidget is also a QFrame and would be recorded as one further down.
    if (qobject_cast<const QTabBar*>(&widget) || qobject_cast<const QStackedWidget*>(&widget))
        return std::nullopt;
    // Item views are scroll areas too, so they go first or every grid would be rebuilt as a text
    // edit.
    if (qobject_cast<const QAbstractItemView*>(&widget))
        return Kind::ItemView;
    if (qobject_cast<const QAbstractScrollArea*>(&widget))
        return Kind::TextEdit;
    if (qobject_cast<const QComboBox*>(&widget))
        return Kind::ComboBox;
    // A date edit is also a QAbstractSpinBox, and would end as a number box if tested after it.
    if (qobject_cast<const QDateTimeEdit*>(&widget))
        return Kind::DateEdit;
    if (qobject_cast<const QAbstractSpinBox*>(&widget))
        return Kind::SpinBox;
    if (qobject_cast<const QLineEdit*>(&widget))
        return Kind::LineEdit;
    // Check boxes and radio buttons are QAbstractButtons, so both come before the general button.
    if (qobject_cast<const QCheckBox*>(&widget))
        return Kind::CheckBox;
    if (qobject_cast<const QRadioButton*>(&widget))
        return Kind::RadioButton;
    if (qobject_cast<const QAbstractButton*>(&widget))
        return Kind::Button;
    if (qobject_cast<const QGroupBox*>(&widget))
        return Kind::GroupBox;
    if (qobject_cast<const QTabWidget*>(&widget))
        return Kind::TabWidget;
    // A QLabel is a QFrame, so testing frames first would lose its caption.
    if (qobject_cast<const QLabel*>(&widget))
        return Kind::Label;
    if (qobject_cast<const QFrame*>(&widget))
        return Kind::Frame;
    // Compares the exact class, not inheritance: a bare QWidget gets no entry, but addChildren
    // still descends into it.
    if (widget.metaObject() == &QWidget::staticMetaObject)
        return std::nullopt;
    return Kind::Plain; // a control of our own: built by hand as an empty widget
}

// Controls whose children are their own inner parts, not controls of the window.
bool isWhole(Kind kind) {
    switch (kind) {
    case Kind::ItemView:
    case Kind::TextEdit:
    case Kind::ComboBox:
    case Kind::DateEdit:
    case Kind::SpinBox:
    case Kind::LineEdit:
    case Kind::CheckBox:
    case Kind::RadioButton:
    case Kind::Button:
    case Kind::Label:
        return true;
    default:
        return false;
    }
}

QString shownText(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget))
        return box->title();
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
        return combo->currentText();
    return {};
}

// A combo box's items when they are the window's fixed choices; a long list is the data it shows,
// which the baseline reads itself.
constexpr int FixedChoicesAtMost = 64;

// A combo box of 64 items is copied whole; one of 65 gives an empty list, though shownText still
// keeps its current text.
QStringList choicesOf(const QWidget& widget) {
    QStringList choices;
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget);
        combo && combo->count() <= FixedChoicesAtMost)
        for (int item = 0; item < combo->count(); ++item)
            choices << combo->itemText(item);
    if (const auto* tabs = qobject_cast<const QTabWidget*>(&widget))
        for (int page = 0; page < tabs->count(); ++page)
            choices << tabs->tabText(page);
    return choices;
}

QWidget* build(const WindowLayout::Control& control, QWidget& window) {
    QWidget* widget = nullptr;
    // There is no default case, so a new Kind needs its own case here, or widget stays null and is
    // dereferenced below.
    switch (control.kind) {
    case Kind::Label:
        widget = new QLabel(control.text, &window);
        break;
    case Kind::LineEdit:
        widget = new QLineEdit(control.text, &window);
        break;
    case Kind::TextEdit:
        widget = new QPlainTextEdit(&window);
        break;
    case Kind::Button:
        widget = new QPushButton(control.text, &window);
        break;
    case Kind::CheckBox:
        widget = new QCheckBox(control.text, &window);
        break;
    case Kind::RadioButton:
        widget = new QRadioButton(control.text, &window);
        break;
    case Kind::ComboBox: {
        auto* combo = new QComboBox(&window);
        combo->addItems(control.choices);
        // setEditText works only on an editable box. It comes after addItems, which selects the
        // first item, so the recorded text wins even when it is not among the items.
        combo->setEditable(true);
        combo->setEditText(control.text);
        widget = combo;
        break;
    }
    case Kind::DateEdit:
        widget = new QDateEdit(&window);
        break;
    case Kind::SpinBox:
        widget = new QSpinBox(&window);
        break;
    case Kind::GroupBox:
        widget = new QGroupBox(control.text, &window);
        break;
    case Kind::Frame: {
        auto* frame = new QFrame(&window);
        frame->setFrameShape(QFrame::StyledPanel);
        widget = frame;
        break;
    }
    case Kind::TabWidget: {
        auto* tabs = new QTabWidget(&window);
        // The pages stay empty: their controls are separate entries, placed over the tab widget as
        // its siblings.
        for (const QString& caption : control.choices)
            tabs->addTab(new QWidget, caption);
        widget = tabs;
        break;
    }
    case Kind::ItemView:
        widget = new QTableView(&window);
        break;
    case Kind::Plain:
        widget = new QWidget(&window);
        break;
    }
    widget->setObjectName(control.name);
    widget->setGeometry(control.geometry);
    // An explicitly hidden child stays hidden when the window is shown; the others appear with it.
    if (!control.shown)
        widget->hide();
    return widget;
}

template <class Control> Control& named(QWidget& window, const char* name) {
    // Both type and name must match. Direct children are enough because build() parents each
    // control to the window, and inner parts of a control are left out.
    auto* found = window.findChild<Control*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (!found)
        throw std::runtime_error(std::string("the window built by hand has no control ") + name);
    return *found;
}

} // namespace

// Positions, texts and visibility are read once as they stand, so the window must already be laid
// out and filled.
WindowLayout::WindowLayout(QWidget& window) : size_(window.size()) {
    addChildren(window, window);
}

QString WindowLayout::textOf(const char* name) const {
    for (const Control& control : controls_)
        if (control.name == QLatin1String(name))
            return control.text;
    throw std::runtime_error(std::string("the window has no control ") + name);
}

// Goes depth first and records a parent before its children, the order the replica relies on for
// stacking.
void WindowLayout::addChildren(const QWidget& parent, const QWidget& window) {
    for (QObject* child : parent.children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        const std::optional<Kind> kind = kindOf(*widget);
        // A button at (10, 5) in a group box at (20, 30) is recorded at (30, 35). isVisibleTo
        // leaves aside whether the window itself is on screen.
        if (kind)
            controls_.push_back({*kind, widget->objectName(),
                                 QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()),
                                 shownText(*widget), choicesOf(*widget), widget->isVisibleTo(&window)});
        if (!kind || !isWhole(*kind))
            addChildren(*widget, window);
    }
}

WindowReplica::WindowReplica(const WindowLayout& layout, QMdiArea& area) : window_(new QWidget) {
    window_->resize(layout.size());
    // Made in the order of the real window's tree, so that the controls on a page lie above it.
    for (const WindowLayout::Control& control : layout.controls())
        build(control, *window_);
    frame_ = area.addSubWindow(window_);
}

// Takes the window, its controls and their models along. The area must outlive the replica, as it
// would otherwise have deleted the frame already.
WindowReplica::~WindowReplica() {
    delete frame_;
}

QTableView& WindowReplica::view(const char* name) const {
    return named<QTableView>(*window_, name);
}

QComboBox& WindowReplica::combo(const char* name) const {
    return named<QComboBox>(*window_, name);
}

QLineEdit& WindowReplica::lineEdit(const char* name) const {
    return named<QLineEdit>(*window_, name);
}

Checksum WindowReplica::showAndPaint() {
    frame_->show();
    // Lets the events that showing has queued run before the paint is forced.
    QCoreApplication::processEvents();
    paintNow(*window_);
    return Checksum(window_->width());
}

void showIn(QTableView& view, std::shared_ptr<const BareTable> table) {
    // A view does not own its model, so the model is made its child and goes with it.
    view.setModel(new BareTableModel(std::move(table), &view));
}

void showIn(QComboBox& combo, std::shared_ptr<const BareTable> table) {
    // As a programmer keeps a long drop-down cheap: rows of one height, no measuring of the entries.
    auto* list = new QListView(&combo);
    list->setUniformItemSizes(true);
    combo.setView(list);
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Setting a model with rows selects its first entry and overwrites the edit text, so the text
    // from the layout is saved here and put back afterwards.
    const QString text = combo.currentText();
    combo.setModel(new BareTableModel(std::move(table), &combo));
    combo.setEditText(text);
}

} // namespace quorrin::bench
