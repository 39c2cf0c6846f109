#pragma once

// Starting fault_writer, the other process of the fault cases: as this user, or as a user whom
// permission bits stop.
//
// Permission bits do not stop root, and CI runs the tests as root. A case that needs a read-only file
// to stop a writer runs the writer as another user: itself when the test is not root, nobody (65534)
// through setpriv when it is.

#include "ChildProcess.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

namespace quorrin::faults {

QString faultWriterProgram();

std::unique_ptr<ChildProcess> startFaultWriter(const QStringList& arguments);

class SaveLog;

// Takes the first `count` saves that a writer of a burst reports into `saves`, then kills it and takes
// the reports already on their way as well: they were reported before the kill too. Empty when the
// writer reported them all; otherwise its diagnostics.
QString acknowledgeBurstThenKill(ChildProcess& writer, int count, SaveLog& saves);

class UnprivilegedWriter {
public:
    // Prepares the application folder for the writer. As root it hands the folder's tree to nobody and
    // puts a copy of fault_writer in it, since the build folder may be closed to other users; then it
    // checks that the writer really runs as nobody.
    explicit UnprivilegedWriter(const QString& applicationFolder);

    // Empty when the writer can be started; otherwise why not, for the skip message.
    const QString& unavailableReason() const { return unavailable_; }

    std::unique_ptr<ChildProcess> start(const QStringList& arguments) const;

private:
    QString program_;
    QStringList prefix_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    QString unavailable_;
};

} // namespace quorrin::faults
