// The fault suite's runner: each group of cases in turn, then the ledger's summary as the last line.
//
//     test_faults                          every group
//     test_faults CrashFaults [ARGS...]    one group, with QtTest's arguments (a case, -v2, ...)

#include "FaultSuite.h"

#include "FaultLedger.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <exception>

namespace {

bool isNamed(const QObject& group, const char* name) {
    const QByteArray className = group.metaObject()->className();
    return className.mid(className.lastIndexOf(':') + 1) == name;
}

// QtTest reports an exception that escapes a case and throws it on, ending the group: the case counts
// as failed, and the other groups still run.
int run(QObject& group, int argc, char** argv) {
    try {
        return QTest::qExec(&group, argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", group.metaObject()->className(), error.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an unknown exception\n", group.metaObject()->className());
    }
    quorrin::faults::ledger().caseEnded(true);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv); // start-up and the windows need widgets
    using Group = std::unique_ptr<QObject> (*)();
    using namespace quorrin::faults;
    const Group groups[] = {readOnlyFaults,  lockFaults,        damagedFileFaults, diskFullFaults,
                            crashFaults,     powerCutFaults,    ioErrorFaults,     programFaults,
                            badInputFaults,  windowInputFaults, programEndFaults,  passwordGuessFaults,
                            sharedRowFaults, movedFileFaults,   serverFaults};
    const bool everyGroup = argc < 2 || argv[1][0] == '-';
    int failures = 0;
    int groupsRun = 0;
    for (const Group make : groups) {
        const std::unique_ptr<QObject> group = make();
        if (everyGroup || isNamed(*group, argv[1])) {
            failures += everyGroup ? run(*group, argc, argv) : run(*group, argc - 1, argv + 1);
            ++groupsRun;
        }
    }
    if (groupsRun == 0) {
        std::fprintf(stderr, "no group of fault cases is named %s\n", argv[1]);
        return 2;
    }
    std::printf("%s\n", qPrintable(ledger().summary()));
    return failures > 0 || ledger().lost() > 0 ? 1 : 0;
}
