#pragma once

// A child process for as long as the object lives: started at construction, killed (SIGKILL) and reaped
// at destruction, whatever the test did meanwhile. It talks in lines: commands to its standard input,
// replies from its standard output. Every wait is bounded.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace quorrin::faults {

class ChildProcess {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{10'000};

    ChildProcess(const QString& program, const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // Why it did not start, and what it wrote to standard error: for failure messages.
    QString diagnostics();

    void send(const QByteArray& line);
    // Ends its input, which tells a session to finish.
    void closeInput() { process_.closeWriteChannel(); }
    // The next line of its output, without the newline; none when no line came in time or it ended.
    std::optional<QByteArray> readLine(std::chrono::milliseconds timeout = DefaultTimeout);
    // SIGKILL, then waits for the end. Returns the complete lines it had written and were not read.
    QList<QByteArray> kill();
    // Waits for it to end by itself: its exit code, or none when it did not end in time or crashed.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = DefaultTimeout);

private:
    QProcess process_;
    QByteArray errors_;
};

} // namespace quorrin::faults
