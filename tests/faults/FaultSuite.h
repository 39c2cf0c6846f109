#pragma once

// The groups of fault cases, one per kind of fault. The runner runs them in the order of its list and
// then prints the ledger's summary; a new group (a window's faults, say) is one more factory here and
// one more entry in that list.

#include <QObject>
#include <memory>

namespace quorrin::faults {

std::unique_ptr<QObject> readOnlyFaults();
std::unique_ptr<QObject> lockFaults();
std::unique_ptr<QObject> damagedFileFaults();
std::unique_ptr<QObject> diskFullFaults();
std::unique_ptr<QObject> crashFaults();
std::unique_ptr<QObject> powerCutFaults();
std::unique_ptr<QObject> ioErrorFaults();
std::unique_ptr<QObject> programFaults();
std::unique_ptr<QObject> badInputFaults();
std::unique_ptr<QObject> windowInputFaults();
std::unique_ptr<QObject> programEndFaults();
std::unique_ptr<QObject> passwordGuessFaults();
std::unique_ptr<QObject> sharedRowFaults();
std::unique_ptr<QObject> movedFileFaults();
std::unique_ptr<QObject> serverFaults();

} // namespace quorrin::faults
