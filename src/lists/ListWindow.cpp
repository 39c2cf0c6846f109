#include "lists/ListWindow.h"

#include "data/DbError.h"
#include "data/Recordset.h"
#include "kit/database/Database.h"
#include "kit/services/Twips.h"
#include "kit/windowkit/DataGuard.h"
#include "kit/windowkit/QueryWindowParts.h"
#include "kit/windowkit/RecordCommands.h"
#include "lists/BoundTextBox.h"
#include "lists/CurrentRowGrid.h"
#include "lists/NavigationIcons.h"
#include "lists/SystemBeep.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>

namespace quorrin::lists {

using namespace Qt::StringLiterals;

namespace {

// The design, in twips.
constexpr QSize ClientSize(5745, 2355);
constexpr int BarHeight = 300; // picButtons and picStatBox
constexpr int GridTop = 380;
constexpr int GridGap = 30;
constexpr int StatusMargin = 1500;   // the outer width beyond lblStatus
constexpr int NextAfterStatus = 700; // cmdNext's left beyond lblStatus's width
constexpr int LastAfterNext = 340;

void place(QWidget* widget, const QRectF& twips) {
    widget->setGeometry(app::twipsToPixels(twips));
}

} // namespace

ListWindow::ListWindow(const ListDefinition& definition)
    : ChildWindow(definition.caption, ClientSize, app::Border::Sizable, app::ControlBox::Shown),
      table_(definition.table) {
    setObjectName(definition.objectName);
    buildControls(definition);
    // Key preview: the window sees each key before the control that has the focus.
    qApp->installEventFilter(this);
}

// The application drops an event filter that no longer exists by itself.
ListWindow::~ListWindow() = default;

void ListWindow::buildControls(const ListDefinition& definition) {
    lblLabels0 = new QLabel(definition.labelCaption, this);
    lblLabels0->setObjectName(u"lblLabels(0)"_s);
    place(lblLabels0, {120, 60, 1815, 255});

    txtFields0 = new BoundTextBox(definition.column, this);
    txtFields0->setObjectName(u"txtFields(0)"_s);
    place(txtFields0, {2040, 60, 3375, 285});
    lblLabels0->setBuddy(txtFields0);

    grdDataGrid = new CurrentRowGrid(definition.caption + u"列表"_s, this);
    grdDataGrid->setObjectName(u"grdDataGrid"_s);
    place(grdDataGrid, {0, GridTop, 5765, 1300});

    picButtons = new QWidget(this);
    picButtons->setObjectName(u"picButtons"_s);
    picButtons->setAccessibleName(u"命令按钮"_s);
    cmdAdd = commandButton("cmdAdd", u"添加(&A)"_s, 59, &ListWindow::addRecord);
    cmdEdit = commandButton("cmdEdit", u"编辑(&E)"_s, 1213, &ListWindow::editRecord);
    cmdDelete = commandButton("cmdDelete", u"删除(&D)"_s, 2367, &ListWindow::deleteRecord);
    cmdRefresh = commandButton("cmdRefresh", u"刷新(&R)"_s, 3521, &ListWindow::refreshList);
    cmdClose = commandButton("cmdClose", u"关闭(&C)"_s, 4675, &ListWindow::closeList);
    cmdUpdate = commandButton("cmdUpdate", u"更新(&U)"_s, 59, &ListWindow::updateRecord);
    cmdCancel = commandButton("cmdCancel", u"取消(&C)"_s, 1213, &ListWindow::cancelChange);
    cmdUpdate->hide();
    cmdCancel->hide();
    // Shown only while adding or editing: then Enter in the name box stores the name.
    app::setDefaultButton(*this, *cmdUpdate);

    picStatBox = new QWidget(this);
    picStatBox->setObjectName(u"picStatBox"_s);
    picStatBox->setAccessibleName(u"记录导航"_s);
    cmdFirst =
        navigationButton("cmdFirst", u"第一条"_s, NavigationPicture::First, 0, &ListWindow::moveToFirst);
    cmdPrevious = navigationButton("cmdPrevious", u"上一条"_s, NavigationPicture::Previous, 345,
                                   &ListWindow::moveToPrevious);
    lblStatus = new QLabel(picStatBox);
    lblStatus->setObjectName(u"lblStatus"_s);
    lblStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblStatus->setAutoFillBackground(true);
    QPalette white = lblStatus->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    lblStatus->setPalette(white);
    place(lblStatus, {690, 0, 3360, 285});
    cmdNext =
        navigationButton("cmdNext", u"下一条"_s, NavigationPicture::Next, 4200, &ListWindow::moveToNext);
    cmdLast =
        navigationButton("cmdLast", u"最后一条"_s, NavigationPicture::Last, 4545, &ListWindow::moveToLast);
}

QPushButton* ListWindow::commandButton(const char* name, const QString& caption, int leftTwips,
                                       Command command) {
    auto* button = new QPushButton(caption, picButtons);
    button->setObjectName(QString::fromUtf8(name));
    place(button, {double(leftTwips), 0, 1095, BarHeight});
    connect(button, &QPushButton::clicked, this, [this, command] { run(command); });
    return button;
}

QPushButton* ListWindow::navigationButton(const char* name, const QString& accessibleName,
                                          NavigationPicture picture, int leftTwips, Command command) {
    auto* button = new QPushButton(picStatBox);
    button->setObjectName(QString::fromUtf8(name));
    button->setAccessibleName(accessibleName);
    button->setIcon(navigationIcon(picture));
    button->setIconSize(QSize(16, 16));
    place(button, {double(leftTwips), 0, 345, BarHeight});
    connect(button, &QPushButton::clicked, this, [this, command] { run(command); });
    return button;
}

void ListWindow::run(Command command) {
    // On a failure the remaining steps are skipped; state and buttons stay as the failed step left them.
    app::guardData([this, command] { (this->*command)(); },
                   [this](const data::DbError& error) {
                       if (error.isChangedElsewhere())
                           offerFreshRow(error);
                       else
                           app::reportDataError(error);
                   });
}

void ListWindow::offerFreshRow(const data::DbError& refusal) {
    // The bound box and the grid follow the recordset by themselves.
    const auto followsByItself = [] {};
    if (app::RecordCommands::offerFreshRow(*adoPrimaryRS, refusal, followsByItself, followsByItself) ==
        app::RecordCommands::AfterConflict::KeepTyped)
        return;
    isEditing = false;
    isAdding = false;
    SetBrowseButtons(ButtonSet::Browse);
    showPosition();
}

void ListWindow::formLoad() {
    std::unique_ptr<data::Recordset> opened;
    // When the table cannot be read, the window still opens, empty, and can be closed; its commands
    // report that nothing is open.
    if (!app::guardData([&] { opened = app::OpenRecordset(table_); }))
        opened = std::make_unique<data::Recordset>();
    txtFields0->bind(opened.get());
    grdDataGrid->bindCurrentRow(opened.get());
    connect(opened.get(), &data::Recordset::moveComplete, this, &ListWindow::showPosition);
    adoPrimaryRS = std::move(opened); // releases the recordset of the previous load
    showLoadedState();
    // Reopened while adding: the new recordset has no new row yet, and an Update would otherwise
    // write the typed name over the first row. Begin the new row again.
    if (isAdding && adoPrimaryRS->isOpen()) {
        app::guardData([this] {
            adoPrimaryRS->addNew();
            lblStatus->setText(u"添加记录"_s);
        });
    }
}

void ListWindow::formUnload() {
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void ListWindow::showPosition() {
    const bool shown = app::guardData(
        [this] { lblStatus->setText(u"Record: "_s + QString::number(adoPrimaryRS->absolutePosition())); },
        app::ignoreDbError);
    if (!shown)
        lblStatus->clear(); // nothing open
}

// Until the first move the text is the window's own choice: an empty list says so in words.
void ListWindow::showLoadedState() {
    if (adoPrimaryRS->isOpen() && adoPrimaryRS->recordCount() == 0)
        lblStatus->setText(u"没有记录"_s);
    else
        showPosition();
}

void ListWindow::SetBrowseButtons(ButtonSet buttons) {
    const bool browse = buttons == ButtonSet::Browse;
    cmdAdd->setVisible(browse);
    cmdEdit->setVisible(browse);
    cmdUpdate->setVisible(!browse);
    cmdCancel->setVisible(!browse);
    cmdDelete->setVisible(browse);
    cmdClose->setVisible(browse);
    cmdRefresh->setVisible(browse);
    cmdNext->setEnabled(browse);
    cmdFirst->setEnabled(browse);
    cmdLast->setEnabled(browse);
    cmdPrevious->setEnabled(browse);
}

void ListWindow::resizeEvent(QResizeEvent* event) {
    ChildWindow::resizeEvent(event);
    // Both bars are aligned to the bottom edge, the navigation bar lowest.
    const int barHeight = app::twipsToPixelsY(BarHeight);
    picStatBox->setGeometry(0, height() - barHeight, width(), barHeight);
    picButtons->setGeometry(0, height() - 2 * barHeight, width(), barHeight);
    followWindowSize();
}

void ListWindow::followWindowSize() {
    // Five assignments, each by itself: one that would give a negative size (a window made very small)
    // is skipped and the next one runs.
    const int clientWidth = app::pixelsToTwipsX(width());
    const int clientHeight = app::pixelsToTwipsY(height());
    grdDataGrid->resize(app::twipsToPixelsX(clientWidth), grdDataGrid->height());
    const int gridHeight = clientHeight - GridTop - GridGap - BarHeight - BarHeight;
    if (gridHeight >= 0)
        grdDataGrid->resize(grdDataGrid->width(), app::twipsToPixelsY(gridHeight));
    const int statusWidth = outerWidthTwips() - StatusMargin;
    if (statusWidth >= 0)
        lblStatus->resize(app::twipsToPixelsX(statusWidth), lblStatus->height());
    const int nextLeft = app::pixelsToTwipsX(lblStatus->width()) + NextAfterStatus;
    cmdNext->move(app::twipsToPixelsX(nextLeft), cmdNext->y());
    cmdLast->move(app::twipsToPixelsX(nextLeft + LastAfterNext), cmdLast->y());
}

int ListWindow::outerWidthTwips() const {
    const QMdiSubWindow* frame = subWindow();
    return app::pixelsToTwipsX(frame ? frame->width() : width());
}

ListWindow::Command ListWindow::commandForKey(int key, Qt::KeyboardModifiers modifiers) {
    // With Ctrl means Ctrl alone: Ctrl+Shift counts as no Ctrl.
    const bool ctrl =
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Escape:
        return &ListWindow::closeList;
    case Qt::Key_End:
        return &ListWindow::moveToLast;
    case Qt::Key_Home:
        return &ListWindow::moveToFirst;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        return ctrl ? &ListWindow::moveToFirst : &ListWindow::moveToPrevious;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        return ctrl ? &ListWindow::moveToLast : &ListWindow::moveToNext;
    default:
        return nullptr;
    }
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isLoaded() || isEditing || isAdding)
        return false;
    // A key travels from the focus widget up to its parents; it is handled once, on its first stop.
    QWidget* focus = QApplication::focusWidget();
    if (watched != focus || !isAncestorOf(focus))
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Command command = commandForKey(key->key(), key->modifiers());
    if (!command)
        return false;
    run(command);
    // The key goes on to the focused control, except to the grid, which would move a second row.
    return focus == grdDataGrid;
}

void ListWindow::addRecord() {
    if (!(adoPrimaryRS->bof() && adoPrimaryRS->eof()))
        savedBookmark = adoPrimaryRS->bookmark();
    adoPrimaryRS->addNew();
    lblStatus->setText(u"添加记录"_s);
    isAdding = true;
    SetBrowseButtons(ButtonSet::Change);
    txtFields0->setFocus(); // the pressed button is hidden now; what is typed next is the name
}

void ListWindow::editRecord() {
    lblStatus->setText(u"编辑记录"_s);
    isEditing = true;
    SetBrowseButtons(ButtonSet::Change);
    txtFields0->setFocus();
}

void ListWindow::updateRecord() {
    adoPrimaryRS->updateBatch();
    if (isAdding)
        adoPrimaryRS->moveLast(); // the new row is the last one
    isEditing = false;
    isAdding = false;
    SetBrowseButtons(ButtonSet::Browse);
}

void ListWindow::cancelChange() {
    SetBrowseButtons(ButtonSet::Browse);
    isEditing = false;
    isAdding = false;
    // Each step by itself, and a failure of either is of no interest to anyone.
    app::guardData([this] { adoPrimaryRS->cancelUpdate(); }, app::ignoreDbError);
    app::guardData(
        [this] {
            if (savedBookmark && *savedBookmark > 0)
                adoPrimaryRS->setBookmark(*savedBookmark);
            else
                adoPrimaryRS->moveFirst();
        },
        app::ignoreDbError);
}

void ListWindow::deleteRecord() {
    adoPrimaryRS->deleteCurrent();
    adoPrimaryRS->moveNext();
    if (adoPrimaryRS->eof() && adoPrimaryRS->recordCount() > 0)
        adoPrimaryRS->moveLast();
}

void ListWindow::refreshList() {
    grdDataGrid->bind(nullptr);
    adoPrimaryRS->requery();
    grdDataGrid->bindCurrentRow(adoPrimaryRS.get());
}

void ListWindow::closeList() {
    unloadWindow();
}

void ListWindow::moveToFirst() {
    adoPrimaryRS->moveFirst();
}

void ListWindow::moveToLast() {
    adoPrimaryRS->moveLast();
}

void ListWindow::moveToNext() {
    if (!adoPrimaryRS->eof())
        adoPrimaryRS->moveNext();
    if (adoPrimaryRS->eof() && adoPrimaryRS->recordCount() > 0) {
        systemBeep();
        adoPrimaryRS->moveLast();
    }
}

void ListWindow::moveToPrevious() {
    if (!adoPrimaryRS->bof())
        adoPrimaryRS->movePrevious();
    if (adoPrimaryRS->bof() && adoPrimaryRS->recordCount() > 0) {
        systemBeep();
        adoPrimaryRS->moveFirst();
    }
}

} // namespace quorrin::lists
