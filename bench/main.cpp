// quorrin-bench [--employees N] [--evaluations M] [--engine postgresql]: generates its own database,
// then measures our code against its baselines in the same run; with --engine postgresql it copies the
// tables into a PostgreSQL server of its own and measures the program there against bare libpq. The last
// lines are "ratio NAME VALUE" and "mem NAME VALUE", VALUE being ours / baseline.

#include "AnalysisMeasures.h"
#include "AppSession.h"
#include "BackupMeasures.h"
#include "BenchDatabase.h"
#include "ExportMeasures.h"
#include "Harness.h"
#include "ImportMeasures.h"
#include "QueryMeasures.h"
#include "RecordsetMeasures.h"
#include "ServerAppMeasures.h"
#include "ServerMeasures.h"
#include "SortMeasures.h"
#include "TypingMeasures.h"
#include "WindowMeasures.h"
#include "WindowOpenMeasures.h"
#include "data/DbError.h"
#include "kit/services/ChineseFonts.h"

#include <QApplication>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quorrin;

namespace {

const char* const Usage =
    "usage: quorrin-bench [--employees N] [--evaluations M] [--engine file|postgresql] [--only NAME]...\n"
    "  defaults: the file, 100000 employees and 1000000 evaluations (20000 and 30000 on postgresql, so that\n"
    "  its run takes a few minutes), every measure\n";

// What the command line asks for. The sizes start at the file's defaults; settingsFrom puts in the
// smaller server ones afterwards.
struct Settings {
    tools::SyntheticSize size{100'000, 1'000'000, 1};
    // Remember that a size was typed, since a typed 100000 could not be told from the default by
    // its value.
    bool employeesGiven = false, evaluationsGiven = false;
    std::vector<std::string> only; // measures to run; all when empty
    bool onServer = false;
};

// Reads a count of zero or more. Text without digits and numbers too large for a long are refused
// by std::stol, which throws exceptions of its own; main catches them like the ones thrown here.
long countArgument(const char* option, const char* value) {
    if (!value)
        throw std::invalid_argument(std::string(option) + " needs a number");
    std::size_t used = 0;
    const long count = std::stol(value, &used);
    // std::stol stops at the first character that is no digit: "12x" gives 12 with used at 2,
    // while the text is 3 long, so it is refused rather than read as 12.
    if (used != std::strlen(value) || count < 0)
        throw std::invalid_argument(std::string(option) + " needs a whole number, not " + value);
    return count;
}

// Walks the arguments in pairs of an option and its value. An --only without a value, or an
// --engine with a name other than the two accepted, falls through to the unknown option error.
Settings settingsFrom(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--employees") {
            settings.size.employees = countArgument(argv[i], value);
            settings.employeesGiven = true;
        } else if (option == "--evaluations") {
            settings.size.evaluations = countArgument(argv[i], value);
            settings.evaluationsGiven = true;
        } else if (option == "--only" && value) {
            // Repeating --only adds a name each time; the other options keep the last value given.
            settings.only.emplace_back(value);
        } else if (option == "--engine" && value &&
                   (std::strcmp(value, "file") == 0 || std::strcmp(value, "postgresql") == 0)) {
            settings.onServer = std::strcmp(value, "postgresql") == 0;
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
        // Each accepted option has used up its value, so this steps over it and the loop's own
        // increment goes on to the next option.
        ++i;
    }
    // The server's keyset walk fetches each row by itself: the file's sizes would take hours.
    if (settings.onServer && !settings.employeesGiven)
        settings.size.employees = 20'000;
    // Each size is defaulted by itself, and only after the loop, so the order of the options does
    // not matter: "--employees 500 --engine postgresql" measures 500 employees and 30000
    // evaluations.
    if (settings.onServer && !settings.evaluationsGiven)
        settings.size.evaluations = 30'000;
    return settings;
}

} // namespace

// Returns 0 after a full run, 1 when the arguments are refused and 2 when generating, copying or
// measuring fails.
int main(int argc, char** argv) {
    // The windows are measured painting, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt chooses its platform plugin in this constructor, so the variable has to be set before it.
    // The constructor also takes Qt's own options out of argv, so settingsFrom does not see them.
    QApplication app(argc, argv);
    app::installChineseFonts(); // as the program starts: the grid paints in its CJK font
    // Declared outside the try block because the measuring block below needs it too.
    Settings settings;
    try {
        settings = settingsFrom(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n' << Usage;
        return 1;
    }
    try {
        const tools::SyntheticSize& size = settings.size;
        // Declared before the server, the session and the registry, and so destroyed after them;
        // they are built from it or handed it.
        const bench::BenchDatabase database(size);
        std::cout << "database: " << size.employees << " employees, " << size.evaluations
                  << " evaluations, generated in " << database.secondsToGenerate() << " s\n\n"
                  << std::flush;
        if (settings.onServer) {
            // The server's tables are a copy of the generated ones, so the file database is made
            // first on this path too.
            const bench::ServerBenchDatabase server(database);
            std::cout << "copied to a PostgreSQL server in " << server.secondsToCopy() << " s\n\n"
                      << std::flush;
            // The session starts from the server's application folder here, and from the file
            // database on the other path.
            bench::AppSession session(server.applicationFolder());
            bench::Registry registry;
            bench::addServerMeasures(registry, server);
            bench::addServerAppMeasures(registry, server, session);
            bench::addServerImportMeasures(registry, database, server.importTarget());
            // The measures are only registered above; they run here, and an empty list of names
            // runs them all.
            registry.runAll(std::cout, settings.only);
            return 0;
        }
        bench::AppSession session(database);
        bench::Registry registry;
        bench::addRecordsetMeasures(registry, database);
        bench::addWindowMeasures(registry, database, session);
        bench::addWindowOpenMeasures(registry, database, session);
        bench::addBackupMeasures(registry, database, session);
        bench::addExportMeasures(registry, database, session);
        bench::addQueryMeasures(registry, database);
        bench::addSortMeasures(registry, database);
        bench::addImportMeasures(registry, database);
        bench::addAnalysisMeasures(registry, database);
        bench::addAnalysisWindowMeasures(registry, database, session);
        bench::addTypingMeasures(registry, database, session);
        registry.runAll(std::cout, settings.only);
    } catch (const data::DbError& e) {
        // A DbError carries its text as a QString in description(), hence a handler apart from the
        // one for standard exceptions.
        std::cerr << "quorrin-bench: " << e.description().toStdString() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quorrin-bench: " << e.what() << '\n';
        return 2;
    }
    return 0;
}
