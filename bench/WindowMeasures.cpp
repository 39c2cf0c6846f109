#include "WindowMeasures.h"

#include "BareSqlite.h"
#include "BenchUi.h"
#include "Lazy.h"
#include "ProcessMemory.h"
#include "Workbooks.h"
#include "backup/DatabaseBackup.h"
#include "evaluations/FrmQueryComment.h"
#include "kit/database/Database.h"
#include "kit/services/ChildWindow.h"
#include "kit/windowkit/DataGrid.h"
#include "kit/windowkit/KeysetReader.h"
#include "kit/windowkit/SortedRowsModel.h"
#include "login/FrmLogin.h"
#include "login/StartupCheck.h"
#include "records/FrmRecord.h"
#include "shell/Frmmdimain.h"
#include "shell/Startup.h"
#include "shell/WindowWiring.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorrin::bench {

namespace {

void showPage(QTabWidget& pages, const QString& caption) {
    for (int page = 0; page < pages.count(); ++page) {
        if (pages.tabText(page) == caption) {
            pages.setCurrentIndex(page);
            return;
        }
    }
    throw std::runtime_error("the window has no page " + caption.toStdString());
}

// Another program's write: the remark of a table's first row changed and committed on a connection of
// its own.
class CommitElsewhere {
public:
    explicit CommitElsewhere(const BenchDatabase& database, const char* table = "员工档案")
        : file_(database),
          change_(file_.prepare(
              (std::string("UPDATE ") + table + " SET 其它备注 = ?1 WHERE rowid = 1").c_str())) {}

    void commit() {
        bindText(change_, 1, "备注 " + std::to_string(++count_));
        change_.run();
        change_.reset();
    }

private:
    BareFile file_;
    data::Statement change_;
    int count_ = 0;
};

// FrmRecord loaded in an MDI area of its own, its grid on screen on the page 信息列表; sorted, if asked,
// by one column as a click on its header sorts it.
class RecordWindow {
public:
    // commitElsewhere: another connection's change of a row of 员工档案, committed.
    RecordWindow(AppSession& session, std::function<void()> commitElsewhere, const QString& sortedBy = {})
        : session_(session), commitElsewhere_(std::move(commitElsewhere)) {
        area_.resize(1200, 900);
        area_.show();
        auto window = std::make_unique<records::FrmRecord>();
        window->showIn(area_);
        window_ = window.release(); // the area owns it
        grid_ = &control<app::DataGrid>(*window_, "VSDateRecord");
        timer_ = &control<QTimer>(*window_, "Tmr");
        showPage(control<QTabWidget>(*window_, "SSTRecord"), QStringLiteral("信息列表"));
        QCoreApplication::processEvents(); // lays the page out, so that the grid has its size
        if (!sortedBy.isEmpty()) {
            grid_->sortByColumn(columnNamed(sortedBy), Qt::DescendingOrder);
            waitUntil([this] { return !grid_->rows().isSorting(); }, "the grid's order");
        }
        session_.requireNoMessages();
    }

    // One tick as the user meets it: another connection commits, the window's timer fires, the worker
    // reads a new copy, the grid takes it (in its order, when sorted) and paints.
    Checksum tick() {
        commitElsewhere_();
        const data::Recordset* before = grid_->recordset();
        timer_->start(0);
        waitUntil([&] { return grid_->recordset() != before; }, "the grid's new copy");
        QElapsedTimer unsorted;
        unsorted.start();
        waitUntil([this] { return !grid_->rows().isSorting(); }, "the new copy's order");
        unsortedMs_ = grid_->rows().sortColumn() >= 0 ? double(unsorted.nsecsElapsed()) / 1e6 : 0;
        timer_->stop();
        paintNow(*grid_->viewport());
        session_.requireNoMessages();
        return Checksum(grid_->model()->rowCount());
    }

    // How long the last tick's new rows were on the screen before they were in the grid's order.
    double unsortedMs() const { return unsortedMs_; }

    // "打印" under the grid.
    Checksum print() {
        control<QPushButton>(*window_, "cmdExcel").click();
        session_.requireNoMessages();
        return workbooks_.removeLast();
    }

private:
    int columnNamed(const QString& name) const {
        for (int column = 0; column < grid_->model()->columnCount(); ++column)
            if (grid_->model()->headerData(column, Qt::Horizontal).toString() == name)
                return column;
        throw std::runtime_error("the grid has no column " + name.toStdString());
    }

    AppSession& session_;
    std::function<void()> commitElsewhere_;
    QMdiArea area_;
    records::FrmRecord* window_ = nullptr;
    app::DataGrid* grid_ = nullptr;
    QTimer* timer_ = nullptr;
    CaughtWorkbooks workbooks_;
    double unsortedMs_ = 0;
};

// The longest time that a sorted grid's new rows were shown unsorted, over a few ticks with commits.
double longestUnsortedTick(RecordWindow& window) {
    double longest = 0;
    for (int tick = 0; tick < 5; ++tick) {
        window.tick();
        longest = std::max(longest, window.unsortedMs());
    }
    return longest;
}

// The first login window of the program, from its making until it is painted: what the user waits for
// at start-up once the file has been checked. Only the first counts: a run measures it once.
double firstLoginWindowMs() {
    QElapsedTimer clock;
    clock.start();
    auto* login = new app::FrmLogin([](app::MenuAccess) {});
    login->show();
    paintNow(*login);
    const double shown = double(clock.nsecsElapsed()) / 1e6;
    delete login;
    return shown;
}

// The resident set after the first tick and after twenty more, each after a commit.
struct TickGrowth {
    double afterFirst = 0;
    double afterMany = 0;
};

TickGrowth measureTickGrowth(RecordWindow& window) {
    TickGrowth growth;
    window.tick();
    growth.afterFirst = residentBytes();
    for (int tick = 0; tick < 20; ++tick)
        window.tick();
    growth.afterMany = residentBytes();
    return growth;
}

// The program's main window, wired to every window as the program wires it, shown.
app::Frmmdimain& shownMainWindow() {
    static const bool wired = [] {
        app::wireWindows(app::mainWindow());
        app::mainWindow().resize(1200, 900);
        app::mainWindow().show();
        QCoreApplication::processEvents();
        return true;
    }();
    (void)wired;
    return app::mainWindow();
}

// A menu command until its window is painted; afterwards the window is unloaded again, untimed.
template <class Window> class MenuWindow {
public:
    MenuWindow(AppSession& session, const char* menuItem) : session_(session) {
        app::Frmmdimain& main = shownMainWindow();
        action_ = main.findChild<QAction*>(QString::fromLatin1(menuItem));
        if (!action_)
            throw std::runtime_error(std::string("the menu has no item ") + menuItem);
    }

    Checksum open() {
        action_->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // the command runs from the loop
        Window* window = app::mainWindow().findChild<Window*>();
        if (!window || !window->isLoaded())
            throw std::runtime_error("the menu command showed no window");
        paintNow(*window);
        session_.requireNoMessages();
        window_ = window;
        return Checksum(window->width());
    }

    void unload() {
        if (window_)
            window_->unloadWindow();
        QCoreApplication::processEvents();
    }

    Window& window() {
        if (!window_)
            open();
        return *window_;
    }

private:
    AppSession& session_;
    QAction* action_ = nullptr;
    Window* window_ = nullptr;
};

// Start-up as main() runs it, until the login window is painted; the login window goes afterwards.
class StartupToLogin {
public:
    explicit StartupToLogin(AppSession& session) : session_(session) {}

    // Start-up finds no connection open, as when the program starts: the last one to close has taken
    // the file's write-ahead log away.
    static void closeEveryConnection() { app::DbConn()->close(); }
    static void reopenDbConn() {
        if (!app::DbConn()->isOpen())
            app::DbConn()->open();
    }

    Checksum run() {
        app::Main();
        login_ = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* login = qobject_cast<app::FrmLogin*>(widget); login && login->isVisible())
                login_ = login;
        if (!login_ || !login_->isVisible())
            throw std::runtime_error("start-up showed no login window");
        paintNow(*login_);
        session_.requireNoMessages();
        return Checksum(login_->width());
    }

    // Whatever start-up goes on doing with the login window shown ends before the next run.
    void finish() {
        waitUntil([] { return app::startupCheckFinished(); }, "the start-up check");
        session_.requireNoMessages();
        delete login_;
        login_ = nullptr;
        reopenDbConn();
    }

private:
    AppSession& session_;
    app::FrmLogin* login_ = nullptr;
};

// The login window as one would build it by hand: the same widgets, fonts, layouts and size, without
// the program's window services (access keys, text box rules, placing on the screen).
class BareLoginWindow : public QDialog {
public:
    BareLoginWindow() : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setWindowTitle(QStringLiteral("系统登录"));
        QFont song(QStringLiteral("宋体"), 9);
        song.setBold(true);
        auto* banner = new QWidget(this);
        banner->setAutoFillBackground(true);
        QPalette bannerPalette = banner->palette();
        bannerPalette.setColor(QPalette::Window, QColor(180, 180, 180));
        banner->setPalette(bannerPalette);
        auto* welcome = new QLabel(QStringLiteral("Quorrin"), banner);
        QFont kai(QStringLiteral("楷体_GB2312"), 18);
        kai.setBold(true);
        welcome->setFont(kai);
        auto* bannerLayout = new QHBoxLayout(banner);
        bannerLayout->addWidget(welcome, 0, Qt::AlignCenter);

        auto* panel = new QWidget(this);
        auto* fields = new QGridLayout(panel);
        const auto field = [&](int row, const QString& caption, int maxLength) {
            auto* edit = new QLineEdit(panel);
            edit->setMaxLength(maxLength);
            edit->setFont(song);
            auto* label = new QLabel(caption, panel);
            label->setFont(song);
            label->setBuddy(edit);
            fields->addWidget(label, row, 0);
            fields->addWidget(edit, row, 1);
            return edit;
        };
        field(0, QStringLiteral("管理员名称："), 15);
        field(1, QStringLiteral("管理员口令："), 10)->setEchoMode(QLineEdit::Password);

        auto* login = new QPushButton(QStringLiteral("登录(&L)"), this);
        login->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(login);
        buttons->addStretch();
        buttons->addWidget(cancel);
        buttons->addStretch();

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 8);
        layout->setSpacing(0);
        layout->addWidget(banner);
        layout->addWidget(panel);
        layout->addLayout(buttons);
        setFixedSize(QSize(340, 156).expandedTo(minimumSizeHint()));
    }
};

// What start-up must do before a window may show, by hand: the file's header read and its magic
// checked, the file opened, the five tables' columns read; then the login window built and painted.
Checksum bareStartup(const BenchDatabase& database) {
    Checksum sum = 0;
    {
        QFile file(database.filePath());
        if (!file.open(QIODevice::ReadOnly) ||
            !file.read(100).startsWith(QByteArray("SQLite format 3\0", 16)))
            throw std::runtime_error("the bench file has no database header");
        sum += 100;
    }
    const BareFile file(database);
    for (const char* table : {"管理用户", "员工档案", "员工评价", "部门管理", "员工职务"}) {
        data::Statement columns = file.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        bindText(columns, 1, table);
        sum += readEveryCellAsText(columns);
    }
    BareLoginWindow login; // shown and painted as start-up shows ours
    login.show();
    paintNow(login);
    return sum + Checksum(login.width());
}

// The survey of the UI thread's stalls, made once.
struct Stalls {
    double tick = 0, exportOfGrid = 0, backup = 0, bigQuery = 0;
    double longest() const { return std::max({tick, exportOfGrid, backup, bigQuery}); }
};

void removeBackups(const BenchDatabase& database) {
    QDir folder(database.applicationFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*数据库备份.mdb")}, QDir::Files))
        folder.remove(name);
}

Stalls surveyStalls(const BenchDatabase& database, AppSession& session, RecordWindow& records,
                    MenuWindow<evaluations::FrmQueryComment>& queries) {
    StallGauge gauge;
    Stalls stalls;
    stalls.tick = gauge.stallDuring([&records] { records.tick(); });
    stalls.exportOfGrid = gauge.stallDuring([&records] { records.print(); });
    stalls.backup = gauge.stallDuring([] { app::DatabaseBackup(&app::mainWindow()).run(); });
    session.takeMessages(); // the backup says where it wrote
    removeBackups(database);
    evaluations::FrmQueryComment& window = queries.window();
    stalls.bigQuery = gauge.stallDuring([&window] {
        control<QPushButton>(window, "CmdQuery").click();
        // The row ids are read on a worker thread: the query lasts until its grid shows them.
        const auto* reader = window.findChild<app::KeysetReader*>();
        if (!reader)
            throw std::runtime_error("the query window reads its rows on no worker");
        waitUntil([reader] { return !reader->isReading(); }, "the rows of the query");
        paintNow(control<app::DataGrid>(window, "VSDataComment"));
    });
    session.requireNoMessages();
    queries.unload();
    return stalls;
}

Lazy<RecordWindow> addTimerTick(Registry& registry, AppSession& session,
                                std::function<void()> commitElsewhere, std::function<Checksum()> bareTick) {
    const Lazy<RecordWindow> window(
        [&session, commitElsewhere] { return std::make_unique<RecordWindow>(session, commitElsewhere); });
    registry.add(
        TimedComparison{"timer_tick_employees", [window] { return window->tick(); }, std::move(bareTick)});
    return window;
}

Lazy<MenuWindow<evaluations::FrmQueryComment>> addRecordWindowOpens(Registry& registry, AppSession& session,
                                                                    std::function<Checksum()> bareSnapshot,
                                                                    std::function<Checksum()> bareCodes) {
    const Lazy<MenuWindow<evaluations::FrmQueryComment>> queryWindow([&session] {
        return std::make_unique<MenuWindow<evaluations::FrmQueryComment>>(session, "mnuQueryComment");
    });
    registry.add(TimedComparison{"window_open_FrmQueryComment",
                                 [queryWindow] { return queryWindow->open(); },
                                 [bareCodes] {
                                     const Checksum sum = bareCodes();
                                     showAndPaintPlainWindow(QSize(480, 375));
                                     return sum;
                                 },
                                 {},
                                 [queryWindow] { queryWindow->unload(); }});
    const Lazy<MenuWindow<records::FrmRecord>> recordWindow(
        [&session] { return std::make_unique<MenuWindow<records::FrmRecord>>(session, "mnuAddRecord"); });
    registry.add(TimedComparison{"window_open_FrmRecord",
                                 [recordWindow] { return recordWindow->open(); },
                                 [bareSnapshot] {
                                     const Checksum sum = bareSnapshot();
                                     showAndPaintPlainWindow(QSize(480, 407));
                                     return sum;
                                 },
                                 {},
                                 [recordWindow] { recordWindow->unload(); }});
    return queryWindow;
}

} // namespace

void addWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    const Lazy<CommitElsewhere> commits([&database] { return std::make_unique<CommitElsewhere>(database); });
    const Lazy<RecordWindow> window = addTimerTick(
        registry, session, [commits] { commits->commit(); },
        [commits, &database] {
            commits->commit();
            return bareSnapshotOfEmployees(database);
        });
    const Lazy<TickGrowth> growth(
        [window] { return std::make_unique<TickGrowth>(measureTickGrowth(*window)); });
    registry.add(MemoryComparison{"tick_growth_employees", [growth] { return growth->afterMany; },
                                  [growth] { return growth->afterFirst; }});
    const Lazy<RecordWindow> sortedWindow([&session, commits] {
        return std::make_unique<RecordWindow>(
            session, [commits] { commits->commit(); }, QStringLiteral("员工姓名"));
    });
    registry.add(MillisecondFigure{"tick_sorted_unsorted_ms",
                                   [sortedWindow] { return longestUnsortedTick(*sortedWindow); }});
    registry.add(MillisecondFigure{"login_window_first_ms", [] {
                                       static const double first = firstLoginWindowMs();
                                       return first;
                                   }});

    const auto queryWindow = addRecordWindowOpens(
        registry, session, [&database] { return bareSnapshotOfEmployees(database); },
        [&database] { return Checksum(bareCodesOfEvaluations(database).size()); });
    // The same after another program's commit: the code list must be read again.
    const Lazy<CommitElsewhere> evaluationCommits(
        [&database] { return std::make_unique<CommitElsewhere>(database, "员工评价"); });
    registry.add(TimedComparison{
        "window_open_FrmQueryComment_changed", [queryWindow] { return queryWindow->open(); },
        [&database] {
            const Checksum sum = bareCodesOfEvaluations(database).size();
            showAndPaintPlainWindow(QSize(480, 375));
            return sum;
        },
        [evaluationCommits] { evaluationCommits->commit(); }, [queryWindow] { queryWindow->unload(); }});

    const Lazy<StartupToLogin> startup([&session] { return std::make_unique<StartupToLogin>(session); });
    registry.add(TimedComparison{"startup_to_login", [startup] { return startup->run(); },
                                 [&database] { return bareStartup(database); },
                                 &StartupToLogin::closeEveryConnection, [startup] { startup->finish(); },
                                 &StartupToLogin::closeEveryConnection, &StartupToLogin::reopenDbConn});
    const auto coldStart = [&database] {
        StartupToLogin::closeEveryConnection();
        dropFromCache(database.filePath());
    };
    registry.add(TimedComparison{"startup_to_login_cold", [startup] { return startup->run(); },
                                 [&database] { return bareStartup(database); }, coldStart,
                                 [startup] { startup->finish(); }, coldStart, &StartupToLogin::reopenDbConn});

    const Lazy<Stalls> stalls([&database, &session, window, queryWindow] {
        return std::make_unique<Stalls>(surveyStalls(database, session, *window, *queryWindow));
    });
    registry.add(MillisecondFigure{"ui_stall_tick_ms", [stalls] { return stalls->tick; }});
    registry.add(MillisecondFigure{"ui_stall_export_ms", [stalls] { return stalls->exportOfGrid; }});
    registry.add(MillisecondFigure{"ui_stall_backup_ms", [stalls] { return stalls->backup; }});
    registry.add(MillisecondFigure{"ui_stall_query_ms", [stalls] { return stalls->bigQuery; }});
    registry.add(MillisecondFigure{"ui_stall_max_ms", [stalls] { return stalls->longest(); }});
}

void addServerWindowMeasures(Registry& registry, AppSession& session, const WindowBaselines& baselines) {
    addTimerTick(registry, session, baselines.commitElsewhere, baselines.tick);
    addRecordWindowOpens(registry, session, baselines.snapshotOfEmployees, baselines.codesOfEvaluations);
}

} // namespace quorrin::bench
