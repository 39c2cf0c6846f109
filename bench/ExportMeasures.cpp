#include "ExportMeasures.h"

#include "BareSqlite.h"
#include "BenchUi.h"
#include "Lazy.h"
#include "Workbooks.h"
#include "evaluations/FrmQueryComment.h"
#include "kit/database/Database.h"
#include "kit/export/ExportToExcel.h"
#include "kit/export/PrivateTempFolder.h"
#include "kit/export/SpreadsheetLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QPushButton>
#include <stdexcept>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace quorrin::bench {

namespace {

// "打印" under the grid of FrmRecord: ExportToExcel of a snapshot of the employees.
class EmployeeExport {
public:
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
    evaluations::FrmQueryComment* window_ = nullptr;
    CaughtWorkbooks workbooks_;
};

// A table as a program holds it that has every cell ready to write: numbers, and texts
// in UTF-8 with their terminating NUL; the dates as the text the file stores them in.
class CellsInMemory {
public:
    CellsInMemory(const BenchDatabase& database, const char* table) {
        const BareFile file(database);
        data::Statement select = file.prepare((std::string("SELECT * FROM ") + table).c_str());
        sqlite3_stmt* statement = select.handle();
        columns_ = sqlite3_column_count(statement);
        for (int column = 0; column < columns_; ++column)
            names_.push_back(addText(sqlite3_column_name(statement, column)));
        while (select.step()) {
            for (int column = 0; column < columns_; ++column) {
                switch (sqlite3_column_type(statement, column)) {
                case SQLITE_NULL:
                    cells_.push_back({Kind::Empty, 0, 0});
                    break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    cells_.push_back({Kind::Number, sqlite3_column_double(statement, column), 0});
                    break;
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                    cells_.push_back({*text ? Kind::Text : Kind::Empty, 0, addText(text)});
                }
                }
            }
        }
    }

    // Writes the header and every row into a constant-memory workbook at path.
    void write(const QString& path, const QByteArray& tempFolder) const {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tempFolder.constData());
        lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!workbook)
            throw std::runtime_error("libxlsxwriter cannot begin a workbook");
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
        for (int column = 0; column < columns_; ++column)
            worksheet_write_string(sheet, 0, lxw_col_t(column), text(names_[std::size_t(column)]), nullptr);
        const std::size_t rows = cells_.size() / std::size_t(columns_);
        for (std::size_t row = 0; row < rows; ++row) {
            const Cell* cell = &cells_[row * std::size_t(columns_)];
            for (int column = 0; column < columns_; ++column, ++cell) {
                if (cell->kind == Kind::Text)
                    worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(column), text(cell->text),
                                           nullptr);
                else if (cell->kind == Kind::Number)
                    worksheet_write_number(sheet, lxw_row_t(row + 1), lxw_col_t(column), cell->number,
                                           nullptr);
            }
        }
        if (workbook_close(workbook) != LXW_NO_ERROR)
            throw std::runtime_error("libxlsxwriter cannot write " + path.toStdString());
    }

private:
    enum class Kind : char { Empty, Number, Text };
    struct Cell {
        Kind kind;
        double number;
        std::size_t text; // offset into texts_
    };

    std::size_t addText(const char* text) {
        const std::size_t offset = texts_.size();
        texts_.append(text).push_back('\0');
        return offset;
    }
    const char* text(std::size_t offset) const { return texts_.data() + offset; }

    int columns_ = 0;
    std::vector<std::size_t> names_;
    std::vector<Cell> cells_;
    std::string texts_;
};

// libxlsxwriter alone, writing into the same private folder as the export.
class BareExport {
public:
    BareExport(const BenchDatabase& database, const char* table)
        : cells_(database, table), folder_(), tempFolder_(QFile::encodeName(folder_.path())) {}

    Checksum run() const {
        const QString path = folder_.newWorkbookPath();
        cells_.write(path, tempFolder_);
        return removeWorkbook(path);
    }

private:
    CellsInMemory cells_;
    app::PrivateTempFolder folder_;
    QByteArray tempFolder_;
};

} // namespace

void addExportMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    const Lazy<EmployeeExport> ours([&session] { return std::make_unique<EmployeeExport>(session); });
    const Lazy<BareExport> baseline(
        [&database] { return std::make_unique<BareExport>(database, "员工档案"); });
    registry.add(TimedComparison{"export_employees", [ours] { return ours->run(); },
                                 [baseline] { return baseline->run(); }});
    const Lazy<EvaluationQueryExport> query(
        [&session] { return std::make_unique<EvaluationQueryExport>(session); });
    const Lazy<BareExport> bareQuery(
        [&database] { return std::make_unique<BareExport>(database, "员工评价"); });
    registry.add(TimedComparison{"export_query_evaluations", [query] { return query->run(); },
                                 [bareQuery] { return bareQuery->run(); }});
}

} // namespace quorrin::bench
