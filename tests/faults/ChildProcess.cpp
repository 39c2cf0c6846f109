/*
 * Wraps a QProcess in blocking calls that need no running event loop. Standard output is consumed
 * as newline-terminated lines by readLine and kill, while standard error gathers in errors_ for
 * diagnostics.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>

namespace quorrin::faults {

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment) {
    process_.setProcessEnvironment(environment);
    process_.start(program, arguments);
    process_.waitForStarted(int(DefaultTimeout.count()));
}

ChildProcess::~ChildProcess() {
    kill();
}

QString ChildProcess::diagnostics() {
    // Reading drains the channel, so the text is appended to errors_ and a second call still shows
    // it.
    errors_ += process_.readAllStandardError();
    QString text = QStringLiteral("%1 (%2)").arg(process_.program(), process_.errorString());
    if (!errors_.isEmpty())
        text += QStringLiteral(": ") + QString::fromUtf8(errors_);
    return text;
}

void ChildProcess::send(const QByteArray& line) {
    process_.write(line + '\n');
    process_.waitForBytesWritten(int(DefaultTimeout.count()));
}

std::optional<QByteArray> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!process_.canReadLine()) {
        if (!isRunning() || deadline.hasExpired() ||
            !process_.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    // A child that has ended may have left a whole line in the buffer, so the buffer decides, not
    // the loop's exit.
    if (!process_.canReadLine())
        return std::nullopt;
    return process_.readLine().chopped(1);
}

QList<QByteArray> ChildProcess::kill() {
    if (isRunning()) {
        process_.kill();
        process_.waitForFinished(int(DefaultTimeout.count()));
    }
    // Output "a\nb" splits into a and b, and the unfinished b is dropped.
    QList<QByteArray> lines = process_.readAllStandardOutput().split('\n');
    lines.removeLast(); // empty after the last newline, or a line cut short
    return lines;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    // waitForFinished returns false for a process already ended, so only a running one is waited
    // for.
    if (isRunning() && !process_.waitForFinished(int(timeout.count())))
        return std::nullopt;
    if (process_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process_.exitCode();
}

} // namespace quorrin::faults
