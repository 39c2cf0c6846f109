#include "WindowOpenMeasures.h"

#include "BareSqlite.h"
#include "BenchUi.h"
#include "Lazy.h"
#include "ProcessMemory.h"
#include "WindowReplica.h"
#include "kit/services/ChildWindow.h"
#include "shell/Frmmdimain.h"
#include "shell/WindowWiring.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorrin::bench {

namespace {

// The program's main window, wired to every window as start-up wires it, shown.
app::Frmmdimain& wiredMainWindow() {
    static app::Frmmdimain& main = []() -> app::Frmmdimain& {
        app::Frmmdimain& window = app::mainWindow();
        app::wireWindows(window);
        window.resize(1200, 900);
        window.show();
        QCoreApplication::processEvents();
        return window;
    }();
    return main;
}

std::vector<app::ChildWindow*> loadedWindows() {
    std::vector<app::ChildWindow*> loaded;
    for (app::ChildWindow* window : app::mainWindow().findChildren<app::ChildWindow*>())
        if (window->isLoaded())
            loaded.push_back(window);
    return loaded;
}

// One menu item that shows a window: the command, until the window it loaded is painted.
class MenuCommand {
public:
    MenuCommand(AppSession& session, const char* menuItem) : session_(session), menuItem_(menuItem) {
        action_ = wiredMainWindow().findChild<QAction*>(QString::fromUtf8(menuItem));
        if (!action_)
            throw std::runtime_error(std::string("the menu has no item ") + menuItem);
    }

    Checksum open() {
        const std::vector<app::ChildWindow*> before = loadedWindows();
        action_->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // the command runs from the loop
        window_ = nullptr;
        for (app::ChildWindow* window : loadedWindows())
            if (std::find(before.begin(), before.end(), window) == before.end())
                window_ = window;
        if (!window_)
            throw std::runtime_error(std::string("the menu item ") + menuItem_ + " loaded no window");
        paintNow(*window_);
        session_.requireNoMessages();
        return Checksum(window_->width());
    }

    void unload() {
        if (window_)
            window_->unloadWindow();
        window_ = nullptr;
        QCoreApplication::processEvents();
    }

    app::ChildWindow& window() const {
        if (!window_)
            throw std::runtime_error("the window is not open");
        return *window_;
    }

private:
    AppSession& session_;
    const char* menuItem_;
    QAction* action_ = nullptr;
    app::ChildWindow* window_ = nullptr;
};

// What a window shows, read by hand on the bare connection into the controls built by hand; gives the
// bytes of what it read and holds.
using BareFill = std::function<std::size_t(const BareFile&, const WindowLayout&, WindowReplica&)>;

std::shared_ptr<const BareTable> read(const BareFile& file, const char* sql) {
    data::Statement statement = file.prepare(sql);
    return std::make_shared<const BareTable>(statement);
}

// A table the window holds open without showing it whole.
BareFill heldRead(const char* sql) {
    return
        [sql](const BareFile& file, const WindowLayout&, WindowReplica&) { return read(file, sql)->bytes(); };
}

std::size_t nothingRead(const BareFile&, const WindowLayout&, WindowReplica&) {
    return 0;
}

// A list window: its table in the grid, the first row's name in the text box.
BareFill listOf(const char* sql) {
    return [sql](const BareFile& file, const WindowLayout&, WindowReplica& replica) {
        const auto table = read(file, sql);
        showIn(replica.view("grdDataGrid"), table);
        if (table->rows() > 0) {
            const std::string_view first = table->cell(0, 0);
            replica.lineEdit("txtFields(0)")
                .setText(QString::fromUtf8(first.data(), qsizetype(first.size())));
        }
        return table->bytes();
    };
}

// The evaluation form: the row ids of the table in their order, and the first evaluation.
std::size_t evaluationForm(const BareFile& file, const WindowLayout&, WindowReplica&) {
    data::Statement ids = file.prepare("SELECT rowid FROM 员工评价 ORDER BY rowid");
    std::vector<sqlite3_int64> rowids;
    while (ids.step())
        rowids.push_back(sqlite3_column_int64(ids.handle(), 0));
    std::size_t bytes = rowids.size() * sizeof(sqlite3_int64);
    if (!rowids.empty()) {
        data::Statement first = file.prepare("SELECT * FROM 员工评价 WHERE rowid = ?1");
        sqlite3_bind_int64(first.handle(), 1, rowids.front());
        bytes += BareTable(first).bytes();
    }
    return bytes;
}

// 员工星级查询 opens on the lowest level's evaluations.
std::size_t evaluationsOfLevel(const BareFile& file, const WindowLayout& layout, WindowReplica& replica) {
    data::Statement select = file.prepare("SELECT * FROM 员工评价 WHERE 星级 = ?1");
    bindText(select, 1, layout.textOf("comPb").toStdString());
    const auto table = std::make_shared<const BareTable>(select);
    showIn(replica.view("DG"), table);
    return table->bytes();
}

// The analysis window's choices: every employee's code, then each name once; the departments.
std::size_t analysisChoices(const BareFile& file, const WindowLayout&, WindowReplica& replica) {
    const auto employees = read(file, "SELECT 员工编号, 员工姓名 FROM 员工档案 ORDER BY 员工编号");
    std::string texts;
    std::vector<std::uint32_t> ends;
    std::unordered_set<std::string_view> names;
    for (int row = 0; row < employees->rows(); ++row) {
        texts.append(employees->cell(row, 0));
        ends.push_back(std::uint32_t(texts.size()));
    }
    for (int row = 0; row < employees->rows(); ++row) {
        const std::string_view name = employees->cell(row, 1);
        if (!name.empty() && names.insert(name).second) {
            texts.append(name);
            ends.push_back(std::uint32_t(texts.size()));
        }
    }
    const auto choices = std::make_shared<const BareTable>(std::move(texts), std::move(ends));
    showIn(replica.combo("CmbEmployee"), choices);
    const auto departments = read(file, "SELECT 部门名称 FROM 部门管理 ORDER BY 部门名称");
    showIn(replica.combo("CmbDept"), departments);
    return choices->bytes() + departments->bytes();
}

// The backup manager lists the backups in the application folder.
BareFill backupList(const BenchDatabase& database) {
    return [&database](const BareFile&, const WindowLayout&, WindowReplica&) {
        const QStringList names =
            QDir(database.applicationFolder()).entryList({QStringLiteral("*数据库备份.mdb")}, QDir::Files);
        return std::size_t(names.join(QString()).size() * 2);
    };
}

// 查询员工评价 offers the employee code of every evaluation.
std::size_t evaluationCodes(const BareFile& file, const WindowLayout&, WindowReplica& replica) {
    const auto codes = read(file, "SELECT 员工编号 FROM 员工评价 ORDER BY rowid");
    showIn(replica.combo("CmbCode"), codes);
    return codes->bytes();
}

struct WindowOpening {
    const char* menuItem;
    const char* window; // the measure's name: window_open_ + this
    BareFill fill;
    bool measuredElsewhere = false; // its opening is a measure of its own already
};

std::vector<WindowOpening> everyMenuWindow(const BenchDatabase& database) {
    return {
        {"mnuAdduser", "FrmAddUsers", heldRead("SELECT * FROM 管理用户")},
        {"mnuModifyPWD", "FrmModifyPassWord", nothingRead},
        {"mnuAddRecord", "FrmRecord", heldRead("SELECT * FROM 员工档案"), true},
        {"mnuQueryRecord", "FrmQueryRecord", nothingRead},
        {"职务管理", "Frm员工职务", listOf("SELECT * FROM 员工职务")},
        {"mnuDeptManage", "Frm部门管理", listOf("SELECT * FROM 部门管理")},
        {"mnuAddComment", "FrmWorkComment", evaluationForm},
        {"mnuQueryComment", "FrmQueryComment", evaluationCodes, true},
        {"员工星级查询", "FrmQueryPB", evaluationsOfLevel},
        {"mnuAnalysis", "FrmEvaluationAnalysis", analysisChoices},
        {"备份管理", "FrmBackupManager", backupList(database)},
        {"导入数据", "FrmImport", nothingRead},
    };
}

// One window's opening and its baseline: the layout is taken from the real window, opened once.
class WindowOpenPair {
public:
    WindowOpenPair(const BenchDatabase& database, AppSession& session, const WindowOpening& opening)
        : database_(database), command_(session, opening.menuItem), fill_(opening.fill) {
        command_.open();
        layout_ = std::make_unique<WindowLayout>(command_.window());
        command_.unload();
    }

    Checksum ours() { return command_.open(); }
    void unload() { command_.unload(); }

    Checksum bare() const {
        const BareFile file(database_);
        WindowReplica replica(*layout_, wiredMainWindow().mdiArea());
        const std::size_t bytes = fill_(file, *layout_, replica);
        return bytes + replica.showAndPaint();
    }

    // The bytes of what the window shows, as the bare read holds them.
    std::size_t payload() const {
        const BareFile file(database_);
        WindowReplica replica(*layout_, wiredMainWindow().mdiArea());
        return fill_(file, *layout_, replica);
    }

    MenuCommand& command() { return command_; }

private:
    const BenchDatabase& database_;
    MenuCommand command_;
    BareFill fill_;
    std::unique_ptr<WindowLayout> layout_;
};

// Every window open at once, each opened once from its menu item: the process's resident set, what
// it grew by over the process before any window was made, and the bytes of what the windows show.
struct AllWindowsMemory {
    double resident = 0;
    double grown = 0;
    double payload = 0;
};

AllWindowsMemory measureAllWindows(AppSession& session, const std::vector<WindowOpening>& openings,
                                   const std::vector<Lazy<WindowOpenPair>>& pairs, double residentBefore) {
    AllWindowsMemory figures;
    std::vector<std::unique_ptr<MenuCommand>> commands;
    for (const WindowOpening& opening : openings) {
        commands.push_back(std::make_unique<MenuCommand>(session, opening.menuItem));
        commands.back()->open();
    }
    QCoreApplication::processEvents();
    figures.resident = residentBytes();
    figures.grown = figures.resident - residentBefore;
    for (const std::unique_ptr<MenuCommand>& command : commands)
        command->unload();
    for (const Lazy<WindowOpenPair>& pair : pairs)
        figures.payload += double(pair->payload());
    return figures;
}

// The memory is measured in a process of its own, made for it: in a run of many measures, their
// fixtures stay resident beside the windows. The child makes its database of the same size and runs
// this measure alone, in place.
const char* const MeasureInPlace = "QUORRIN_BENCH_MEMORY_IN_PLACE";

long long rowsOf(const BareFile& file, const char* table) {
    data::Statement count = file.prepare((std::string("SELECT count(*) FROM ") + table).c_str());
    count.step();
    return sqlite3_column_int64(count.handle(), 0);
}

AllWindowsMemory measureInProcessOfItsOwn(const BenchDatabase& database) {
    const BareFile file(database);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(MeasureInPlace), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--employees"), QString::number(rowsOf(file, "员工档案")),
                 QStringLiteral("--evaluations"), QString::number(rowsOf(file, "员工评价")),
                 QStringLiteral("--only"), QStringLiteral("rss_all_windows"), QStringLiteral("--only"),
                 QStringLiteral("rss_all_windows_grown")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the memory measure's own process failed: " +
                                 child.readAllStandardError().toStdString());
    // Its table's lines: NAME OURS MB BASELINE MB RATIO.
    AllWindowsMemory figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 6 || words[2] != "MB")
            continue;
        const double ours = words[1].toDouble() * 1024 * 1024;
        if (words[0] == "rss_all_windows")
            figures.resident = ours;
        else if (words[0] == "rss_all_windows_grown")
            figures.grown = ours;
        else
            continue;
        figures.payload = words[3].toDouble() * 1024 * 1024;
    }
    if (figures.resident <= 0 || figures.grown <= 0 || figures.payload <= 0)
        throw std::runtime_error("the memory measure's own process gave no figures");
    return figures;
}

} // namespace

void addWindowOpenMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    releaseFreeHeap(); // what the generation of the database left is not the program's
    const double residentBefore = residentBytes();
    const std::vector<WindowOpening> openings = everyMenuWindow(database);
    std::vector<Lazy<WindowOpenPair>> pairs;
    for (const WindowOpening& opening : openings) {
        const Lazy<WindowOpenPair> pair([&database, &session, opening] {
            return std::make_unique<WindowOpenPair>(database, session, opening);
        });
        pairs.push_back(pair);
        if (opening.measuredElsewhere)
            continue;
        registry.add(TimedComparison{std::string("window_open_") + opening.window,
                                     [pair] { return pair->ours(); },
                                     [pair] { return pair->bare(); },
                                     {},
                                     [pair] { pair->unload(); }});
    }
    const Lazy<AllWindowsMemory> memory([&database, &session, openings, pairs, residentBefore] {
        return std::make_unique<AllWindowsMemory>(
            qEnvironmentVariableIsSet(MeasureInPlace)
                ? measureAllWindows(session, openings, pairs, residentBefore)
                : measureInProcessOfItsOwn(database));
    });
    registry.add(MemoryComparison{"rss_all_windows", [memory] { return memory->resident; },
                                  [memory] { return memory->payload; }});
    registry.add(MemoryComparison{"rss_all_windows_grown", [memory] { return memory->grown; },
                                  [memory] { return memory->payload; }});
}

} // namespace quorrin::bench
