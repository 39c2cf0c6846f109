// quorrin-import APPDIR FILE [options]: imports a workbook or CSV file into a table of the database
// under APPDIR (or on the server its quorrin.conf names), printing what happens to each row. Exit code 0 only
// when every row was accepted.

#include "ImportArguments.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "import/ImportPlan.h"
#include "import/ImportWriter.h"
#include "import/RefusedRows.h"
#include "import/backup/ImportBackup.h"
#include "import/readers/ImportError.h"
#include "kit/database/ServerSetting.h"
#include "kit/export/ExportError.h"

#include <QCoreApplication>
#include <QTextStream>
#include <stdexcept>

using namespace quorrin;
using namespace Qt::StringLiterals;

namespace {

// Scripts read these values, and the usage text lists them.
enum ExitCode { AllAccepted = 0, SomeRefused = 1, NothingImported = 2 };

// Writes one line per planned row, with the reason after a colon and the note in brackets when
// there is one. It only reads the plan, so it serves a dry run and a real import alike.
void printPlan(QTextStream& out, const import::ImportPlan& plan) {
    if (!plan.columns.unmatchedHeaders.isEmpty())
        out << u"未匹配的列（忽略）："_s << plan.columns.unmatchedHeaders.join(u"、"_s) << '\n';
    for (const import::PlannedRow& row : plan.rows) {
        out << u"第 %1 行："_s.arg(row.sourceRow) << import::outcomeText(row.outcome);
        if (!row.reason.isEmpty())
            out << u"："_s << row.reason;
        if (!row.note.isEmpty())
            out << u"（"_s << row.note << u"）"_s;
        out << '\n';
    }
}

// The backup before the first write. Without a backup made and checked nothing is written, and the
// message says that it was the backup that failed, as the window says it.
QString backUpBeforeWriting(const tools::ImportArguments& arguments, const std::optional<QString>& server,
                            const data::Connection& connection) {
    // A server has no file to copy by path, so it is backed up through its connection setting, and
    // a file database through the path the open connection reports.
    try {
        return server ? import::serverBackupBeforeImport(arguments.applicationFolder, *server)
                      : import::backupBeforeImport(arguments.applicationFolder, connection.filePath());
    } catch (const data::DbError& error) {
        // Rethrown as ImportError so that main() prints this text alone; its DbError handler would
        // add a second sentence about nothing being imported.
        throw import::ImportError(u"备份失败，没有导入任何行："_s + error.description());
    }
}

// The order matters: the rows are planned, printed and, if asked, the refused ones saved before
// the backup, and the backup comes before the first write. An exception from any step up to the
// backup therefore leaves the tables unwritten.
int run(const tools::ImportArguments& arguments, QTextStream& out) {
    const import::ImportTable& table = *import::findImportTable(arguments.table);
    // An engaged value selects the server for both the connection and the backup; without one, the
    // database under the application folder is used.
    const std::optional<QString> server = app::readServerSetting(arguments.applicationFolder);
    data::Connection connection(
        server ? data::ConnectionString::forServer(*server)
               : data::ConnectionString::forApplicationFolder(arguments.applicationFolder));
    connection.open();
    // Runs before any row is planned, so a database that fails the check stops the import here.
    data::Schema::verifyIntegrity(connection);
    const std::unique_ptr<import::RowSource> source =
        import::openRowSource(arguments.file, arguments.fileOptions);
    // The plan compares the source rows with what the table holds now; everything after this line
    // works from the plan and does not read the source again.
    const import::ImportPlan plan =
        import::planImport(*source, table, import::DatabaseContents::read(connection, table), arguments.plan);
    printPlan(out, plan);
    // Also done in a dry run, which writes nothing to the database but may still leave this
    // workbook.
    if (!arguments.refusedRowsPath.isEmpty() && plan.count(import::RowOutcome::Refused) > 0) {
        import::saveRefusedRows(plan, arguments.refusedRowsPath);
        out << u"被拒绝的行已存入："_s << arguments.refusedRowsPath << '\n';
    }
    import::ImportResult result;
    // Filled in from the plan because writePlan() is not called when there is nothing to write;
    // the summary and the exit code still need these two counts. When it is called, its result
    // replaces them.
    result.skipped = plan.count(import::RowOutcome::SkipExisting);
    result.refused = plan.count(import::RowOutcome::Refused);
    if (arguments.dryRun) {
        out << u"预览，没有写入：将新增 %1 行，更新 %2 行，跳过 %3 行，拒绝 %4 行。"_s
                   .arg(plan.count(import::RowOutcome::Add))
                   .arg(plan.count(import::RowOutcome::UpdateExisting))
                   .arg(result.skipped)
                   .arg(result.refused)
            << '\n';
    } else {
        // Departments to create count as a write of their own, so the backup is made for them even
        // if no row is to be written.
        if (plan.writtenCount() > 0 || !plan.departmentsToCreate.isEmpty()) {
            const QString backup = backUpBeforeWriting(arguments, server, connection);
            out << u"备份文件："_s << backup << '\n';
            // Puts the backup's path on the screen before the write starts, so the user has it
            // even if the write fails.
            out.flush();
            result = *import::writePlan(connection, plan);
        }
        out << u"导入完成：新增 %1 行，更新 %2 行，跳过 %3 行，拒绝 %4 行。"_s.arg(result.added)
                   .arg(result.updated)
                   .arg(result.skipped)
                   .arg(result.refused)
            << '\n';
        for (const QString& department : result.createdDepartments)
            out << u"已新建部门：%1"_s.arg(department) << '\n';
    }
    // Skipped rows count as accepted: 10 rows with 8 added and 2 skipped give 0, while a single
    // refused row gives 1. A dry run returns the same codes.
    return result.refused == 0 ? AllAccepted : SomeRefused;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream errors(stderr);
    try {
        // mid(1) drops the program name, which parse() would otherwise take for the application
        // folder.
        return run(tools::ImportArguments::parse(application.arguments().mid(1)), out);
    } catch (const std::invalid_argument& e) {
        // Only a bad command line is followed by the usage text; the other failures print their
        // message alone.
        errors << QString::fromStdString(e.what()) << '\n' << QString::fromUtf8(tools::ImportUsage);
    } catch (const import::ImportError& e) {
        // Output already printed for the rows is flushed first, so that it appears before the
        // error when both streams go to one terminal.
        out.flush();
        errors << e.message() << '\n';
    } catch (const data::DbError& e) {
        out.flush();
        errors << e.description() << u"没有导入任何行。"_s << '\n';
    } catch (const app::ExportError& e) {
        out.flush();
        errors << e.description() << '\n';
    }
    // Reached only after one of the handlers, since the try block otherwise returns.
    return NothingImported;
}
