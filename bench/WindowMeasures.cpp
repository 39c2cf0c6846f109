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
#include "login/FrmLogin.h"
#include "login/StartupCheck.h"
#include "records/FrmRecord.h"
#include "shell/Frmmdimain.h"
#include "shell/Startup.h"
#include "shell/WindowWiring.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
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

// FrmRecord loaded in an MDI area of its own, its grid on screen on the page 信息列表.
class RecordWindow {
public:
    RecordWindow(const BenchDatabase& database, AppSession& session) : session_(session), commits_(database) {
        area_.resize(1200, 900);
        area_.show();
        auto window = std::make_unique<records::FrmRecord>();
        window->showIn(area_);
        window_ = window.release(); // the area owns it
        grid_ = &control<app::DataGrid>(*window_, "VSDateRecord");
        timer_ = &control<QTimer>(*window_, "Tmr");
        showPage(control<QTabWidget>(*window_, "SSTRecord"), QStringLiteral("信息列表"));
        QCoreApplication::processEvents(); // lays the page out, so that the grid has its size
        session_.requireNoMessages();
    }

    // One tick as the user meets it: another connection commits, the window's timer fires, the worker
    // reads a new copy, the grid takes it and paints.
    Checksum tick() {
        commits_.commit();
        const data::Recordset* before = grid_->recordset();
        timer_->start(0);
        waitUntil([&] { return grid_->recordset() != before; }, "the grid's new copy");
        timer_->stop();
        paintNow(*grid_->viewport());
        session_.requireNoMessages();
        return Checksum(grid_->model()->rowCount());
    }

    // "打印" under the grid.
    Checksum print() {
        control<QPushButton>(*window_, "cmdExcel").click();
        session_.requireNoMessages();
        return workbooks_.removeLast();
    }

    CommitElsewhere& commits() { return commits_; }

private:
    AppSession& session_;
    CommitElsewhere commits_;
    QMdiArea area_;
    records::FrmRecord* window_ = nullptr;
    app::DataGrid* grid_ = nullptr;
    QTimer* timer_ = nullptr;
    CaughtWorkbooks workbooks_;
};

Checksum bareTick(const BenchDatabase& database, CommitElsewhere& commits) {
    commits.commit();
    return bareSnapshotOfEmployees(database);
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

    Checksum run() {
        app::DbConn()->close();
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
        if (!app::DbConn()->isOpen())
            app::DbConn()->open();
    }

private:
    AppSession& session_;
    app::FrmLogin* login_ = nullptr;
};

// What start-up must do before a window may show, by hand: open the file, read its header and the
// five tables' columns; then a plain dialog painted.
Checksum bareStartup(const BenchDatabase& database) {
    const BareFile file(database);
    Checksum sum = 0;
    for (const char* table : {"管理用户", "员工档案", "员工评价", "部门管理", "员工职务"}) {
        data::Statement columns = file.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        bindText(columns, 1, table);
        sum += readEveryCellAsText(columns);
    }
    showAndPaintPlainWindow(QSize(360, 220));
    return sum;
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

} // namespace

void addWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    const Lazy<RecordWindow> window(
        [&database, &session] { return std::make_unique<RecordWindow>(database, session); });
    registry.add(TimedComparison{"timer_tick_employees", [window] { return window->tick(); },
                                 [window, &database] { return bareTick(database, window->commits()); }});
    const Lazy<TickGrowth> growth(
        [window] { return std::make_unique<TickGrowth>(measureTickGrowth(*window)); });
    registry.add(MemoryComparison{"tick_growth_employees", [growth] { return growth->afterMany; },
                                  [growth] { return growth->afterFirst; }});

    const Lazy<MenuWindow<evaluations::FrmQueryComment>> queryWindow([&session] {
        return std::make_unique<MenuWindow<evaluations::FrmQueryComment>>(session, "mnuQueryComment");
    });
    registry.add(TimedComparison{"window_open_FrmQueryComment",
                                 [queryWindow] { return queryWindow->open(); },
                                 [&database] {
                                     const Checksum sum = bareCodesOfEvaluations(database).size();
                                     showAndPaintPlainWindow(QSize(480, 375));
                                     return sum;
                                 },
                                 {},
                                 [queryWindow] { queryWindow->unload(); }});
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
    const Lazy<MenuWindow<records::FrmRecord>> recordWindow(
        [&session] { return std::make_unique<MenuWindow<records::FrmRecord>>(session, "mnuAddRecord"); });
    registry.add(TimedComparison{"window_open_FrmRecord",
                                 [recordWindow] { return recordWindow->open(); },
                                 [&database] {
                                     const Checksum sum = bareSnapshotOfEmployees(database);
                                     showAndPaintPlainWindow(QSize(480, 407));
                                     return sum;
                                 },
                                 {},
                                 [recordWindow] { recordWindow->unload(); }});

    const Lazy<StartupToLogin> startup([&session] { return std::make_unique<StartupToLogin>(session); });
    registry.add(TimedComparison{"startup_to_login",
                                 [startup] { return startup->run(); },
                                 [&database] { return bareStartup(database); },
                                 {},
                                 [startup] { startup->finish(); }});
    const auto dropCache = [&database] { dropFromCache(database.filePath()); };
    registry.add(TimedComparison{"startup_to_login_cold", [startup] { return startup->run(); },
                                 [&database] { return bareStartup(database); }, dropCache,
                                 [startup] { startup->finish(); }, dropCache});

    const Lazy<Stalls> stalls([&database, &session, window, queryWindow] {
        return std::make_unique<Stalls>(surveyStalls(database, session, *window, *queryWindow));
    });
    registry.add(MillisecondFigure{"ui_stall_tick_ms", [stalls] { return stalls->tick; }});
    registry.add(MillisecondFigure{"ui_stall_export_ms", [stalls] { return stalls->exportOfGrid; }});
    registry.add(MillisecondFigure{"ui_stall_backup_ms", [stalls] { return stalls->backup; }});
    registry.add(MillisecondFigure{"ui_stall_query_ms", [stalls] { return stalls->bigQuery; }});
    registry.add(MillisecondFigure{"ui_stall_max_ms", [stalls] { return stalls->longest(); }});
}

} // namespace quorrin::bench
