/*
 * Runs the fault_writer program, directly or, under root, through setpriv as user 65534, and
 * collects the saves it reports. The UnprivilegedWriter constructor settles program, leading
 * arguments and environment once; start() only adds the caller's arguments. A preparation step
 * that fails leaves its reason, so callers check that before start().
 */
#include "WriterProcess.h"

#include "FaultChecks.h"
#include "WriterProtocol.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

namespace quorrin::faults {

namespace {

constexpr uid_t Nobody = 65534;

// Changes the owner of a symbolic link itself, so a link leading out of the folder leaves its
// target alone.
bool giveToNobody(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

bool handOver(const QString& folder) {
    bool given = giveToNobody(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    // The call stands left of &&, so after a failure the remaining entries are still handed over.
    while (entries.hasNext())
        given = giveToNobody(entries.next()) && given;
    return given;
}

} // namespace

QString faultWriterProgram() {
    return QStringLiteral(QUORRIN_FAULT_WRITER);
}

std::unique_ptr<ChildProcess> startFaultWriter(const QStringList& arguments) {
    return std::make_unique<ChildProcess>(faultWriterProgram(), arguments);
}

UnprivilegedWriter::UnprivilegedWriter(const QString& applicationFolder) : program_(faultWriterProgram()) {
    // Without root, prefix_ stays empty and start() runs the built writer directly.
    if (::geteuid() != 0)
        return;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        unavailable_ = QStringLiteral("running as root, and setpriv (util-linux) is not installed to drop "
                                      "privileges, so permission bits cannot stop a writer");
        return;
    }
    // Copied before the handover, so that the copy changes owner too. QFile::copy does not
    // overwrite: an existing file of that name ends the preparation here.
    const QString copy = applicationFolder + QStringLiteral("/fault_writer");
    if (!QFile::copy(program_, copy)) {
        unavailable_ = QStringLiteral("cannot copy %1 for the unprivileged user").arg(program_);
        return;
    }
    if (!handOver(applicationFolder)) {
        unavailable_ = QStringLiteral("cannot hand %1 over to nobody").arg(applicationFolder);
        return;
    }
    program_ = setpriv;
    prefix_ = {QStringLiteral("--reuid=%1").arg(Nobody), QStringLiteral("--regid=%1").arg(Nobody),
               QStringLiteral("--clear-groups"), QStringLiteral("--"), copy};
    // The sanitizers' suppression file lies in the source tree, which nobody may not read; leaks are the
    // business of the in-process tests.
    environment_.remove(QStringLiteral("LSAN_OPTIONS"));
    const QString asan = environment_.value(QStringLiteral("ASAN_OPTIONS"));
    // Appended last, since later options win: "a=1" becomes "a=1:detect_leaks=0".
    environment_.insert(QStringLiteral("ASAN_OPTIONS"),
                        (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                            QStringLiteral("detect_leaks=0"));

    const auto probe = start({QStringLiteral("uid")});
    const auto uid = probe->readLine();
    // A line that is no number fails too, as toUInt() then gives 0.
    if (!uid || uid->toUInt() != Nobody)
        unavailable_ =
            QStringLiteral("cannot run a writer as nobody through setpriv: %1").arg(probe->diagnostics());
}

std::unique_ptr<ChildProcess> UnprivilegedWriter::start(const QStringList& arguments) const {
    return std::make_unique<ChildProcess>(program_, prefix_ + arguments, environment_);
}

QString acknowledgeBurstThenKill(ChildProcess& writer, int count, SaveLog& saves) {
    for (int i = 0; i < count; ++i) {
        const std::optional<QByteArray> saved = writer.readLine();
        // Returns without kill(); saves acknowledged so far stay in the log.
        if (!saved)
            return writer.diagnostics();
        saves.acknowledge(protocol::burstCode(saved->toLong()));
    }
    for (const QByteArray& saved : writer.kill())
        saves.acknowledge(protocol::burstCode(saved.toLong()));
    return {};
}

} // namespace quorrin::faults
