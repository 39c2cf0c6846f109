/*
 * Registers two workbook exports of the program, each timed against the same table written from
 * memory. The public overload wraps the bench file as a source of cells and hands it to the other,
 * which puts each side behind a Lazy fixture. The closures in the registry share these fixtures,
 * so windows, recordsets and cells are made in the first, unrecorded run of their side and reused
 * by the timed ones. A run on either side returns the Checksum that the workbook helpers give for
 * the file just written.
 */
#include "ExportMeasures.h"

#include "BenchUi.h"
#include "CellsInMemory.h"
#include "Lazy.h"
#include "Workbooks.h"
#include "evaluations/FrmQueryComment.h"
#include "kit/database/Database.h"
#include "kit/export/ExportToExcel.h"
#include "kit/export/PrivateTempFolder.h"
#include "kit/export/SpreadsheetLauncher.h"
#include "kit/windowkit/KeysetReader.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <stdexcept>
#include <string>
#include <utility>

namespace quorrin::bench {

namespace {

// "打印" under the grid of FrmRecord: ExportToExcel of a snapshot of the employees.
class EmployeeExport {
public:
    // The snapshot is opened here and not in run(), so the timed runs export the same recordset
    // without querying again.
    explicit EmployeeExport(AppSession& session)
        : session_(session), snapshot_(app::OpenRecordset(QStringLiteral("员工档案"))) {}

    Checksum run() {
        app::ExportToExcel(snapshot_.get());
        session_.requireNoMessages();
        return workbooks_.removeLast();
    }

private:
    AppSession& session_;
    std::unique_ptr<data::Recordset> snapshot_;
    CaughtWorkbooks workbooks_;
};

// "打印" in 查询工作评价 after a query of every evaluation: the grid holds 1,000,000 rows.
class EvaluationQueryExport {
public:
    explicit EvaluationQueryExport(AppSession& session) : session_(session) {
        area_.resize(1200, 900);
        area_.show();
        auto window = std::make_unique<evaluations::FrmQueryComment>();
        window->showIn(area_);
        window_ = window.release(); // the area owns it
        control<QPushButton>(*window_, "CmdQuery").click();
        // The row ids are read on a worker thread; 打印 is pressed once the grid shows them.
        if (const auto* reader = window_->findChild<app::KeysetReader*>())
            waitUntil([reader] { return !reader->isReading(); }, "the rows of the query");
        // Asked before the first export, so that a message raised while opening or querying is not
        // put down to run().
        session_.requireNoMessages();
    }

    Checksum run() {
        control<QPushButton>(*window_, "cmdExcel").click();
        session_.requireNoMessages();
        return workbooks_.removeLast();
    }

private:
    AppSession& session_;
    QMdiArea area_;
    // Valid as long as area_ lives; this class must not delete it.
    evaluations::FrmQueryComment* window_ = nullptr;
    CaughtWorkbooks workbooks_;
};

// libxlsxwriter alone, writing into the same private folder as the export.
class BareExport {
public:
    explicit BareExport(CellsInMemory cells)
        : cells_(std::move(cells)), folder_(), tempFolder_(QFile::encodeName(folder_.path())) {}

    Checksum run() const {
        const QString path = folder_.newWorkbookPath();
        cells_.write(path, tempFolder_);
        return removeWorkbook(path);
    }

private:
    CellsInMemory cells_;
    // Must stay declared before tempFolder_: members are initialised in this order, and
    // tempFolder_ is computed from the folder's path.
    app::PrivateTempFolder folder_;
    QByteArray tempFolder_;
};

} // namespace

void addExportMeasures(Registry& registry, AppSession& session,
                       const std::function<CellsInMemory(const char* table)>& cellsOf) {
    const Lazy<EmployeeExport> ours([&session] { return std::make_unique<EmployeeExport>(session); });
    // cellsOf is captured by copy because the fixture is made when the measure runs, after this
    // function has returned; session is held by reference and must outlive the registry's runs.
    const Lazy<BareExport> baseline([cellsOf] { return std::make_unique<BareExport>(cellsOf("员工档案")); });
    registry.add(TimedComparison{"export_employees", [ours] { return ours->run(); },
                                 [baseline] { return baseline->run(); }});
    const Lazy<EvaluationQueryExport> query(
        [&session] { return std::make_unique<EvaluationQueryExport>(session); });
    const Lazy<BareExport> bareQuery([cellsOf] { return std::make_unique<BareExport>(cellsOf("员工评价")); });
    registry.add(TimedComparison{"export_query_evaluations", [query] { return query->run(); },
                                 [bareQuery] { return bareQuery->run(); }});
}

void addExportMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    // The lambda keeps a reference to database and is copied into both baselines, so database must
    // still exist when they first run.
    addExportMeasures(registry, session,
                      [&database](const char* table) { return cellsOfFileTable(database, table); });
}

} // namespace quorrin::bench
