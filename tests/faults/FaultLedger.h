#pragma once

// How the fault cases ended. The suite's last line is the ledger's summary:
//
//     faults: 31 survived, 0 lost
//
// "survived" counts the cases that ran (not skipped) and held; "lost" counts the saves that the program
// had reported as done and that a fault took away. A case that loses one fails. Cases that fail on a
// known fault of the code under test, and cases that fail otherwise, are added to the line when there
// are any.

#include <QObject>
#include <QString>
#include <QTest>

namespace quorrin::faults {

class FaultLedger {
public:
    // Called by FAULT_SKIP: the case in progress is not counted.
    void skipCurrentCase() { currentSkipped_ = true; }
    // Called by FAULT_KNOWN: the case in progress meets a fault that is known and reported.
    void knownFaultInCurrentCase() { currentKnown_ = true; }
    void caseEnded(bool failed);
    void lose(int saves) { lost_ += saves; }

    int lost() const { return lost_; }
    QString summary() const;

private:
    int survived_ = 0;
    int failed_ = 0;
    int known_ = 0;
    int lost_ = 0;
    bool currentSkipped_ = false;
    bool currentKnown_ = false;
};

FaultLedger& ledger();

// The base of every group of fault cases: it tells the ledger how each case ended. A group that needs
// a cleanup() of its own calls FaultCases::cleanup() at its end.
class FaultCases : public QObject {
    Q_OBJECT

protected Q_SLOTS:
    void cleanup();
};

} // namespace quorrin::faults

// QSKIP for a fault that cannot be staged here (no root for a mount, no way to drop privileges): the
// reason is printed, and the case is not counted as run.
#define FAULT_SKIP(reason)                                                                                   \
    do {                                                                                                     \
        quorrin::faults::ledger().skipCurrentCase();                                                         \
        QSKIP(qPrintable(reason));                                                                           \
    } while (false)

// QEXPECT_FAIL for a fault of the code under test that is known and reported but not fixed yet: the
// next check is expected to fail, and the case counts as a known fault rather than as survived. Once
// the fault is fixed the check passes and the case fails, so that the mark is removed.
#define FAULT_KNOWN(comment)                                                                                 \
    do {                                                                                                     \
        quorrin::faults::ledger().knownFaultInCurrentCase();                                                 \
        QEXPECT_FAIL("", comment, Abort);                                                                    \
    } while (false)
