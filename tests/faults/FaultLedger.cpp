/*
 * Sorts the finished cases into failed, known and survived, and builds the closing line from one
 * tally shared by the whole process.
 */
#include "FaultLedger.h"

namespace quorrin::faults {

void FaultLedger::caseEnded(bool failed) {
    // The order ranks the outcomes: a skip counts nowhere, and a failure outranks a known fault.
    if (!currentSkipped_) {
        if (failed)
            ++failed_;
        else if (currentKnown_)
            ++known_;
        else
            ++survived_;
    }
    currentSkipped_ = false;
    currentKnown_ = false;
}

QString FaultLedger::summary() const {
    QString line = QStringLiteral("faults: %1 survived, %2 lost").arg(survived_).arg(lost_);
    if (known_ > 0)
        line += QStringLiteral(", %1 on known faults").arg(known_);
    if (failed_ > 0)
        line += QStringLiteral(", %1 failed").arg(failed_);
    return line;
}

FaultLedger& ledger() {
    static FaultLedger instance;
    return instance;
}

void FaultCases::cleanup() {
    ledger().caseEnded(QTest::currentTestFailed());
}

} // namespace quorrin::faults
