/*
 * Starts the initialiser as a child process and returns its exit code and what it printed. One way
 * feeds all input through a pipe and keeps output and errors apart; the other gives the tool a
 * pseudo-terminal and types each answer when its prompt appears.
 */
#include "ToolProcess.h"

#include <QProcess>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quorrin::test {

namespace {
// Bounds each single wait, not the whole run: on a terminal it starts anew with every piece of
// output.
constexpr int TimeoutMs = 120'000;
const char* const ToolPath = QUORRIN_INITDB_PATH;

// Every prompt of the tool ends with "): ".
qsizetype promptsIn(const QByteArray& shown) {
    return shown.count("): ");
}
} // namespace

ToolRun runInitdb(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(QString::fromUtf8(ToolPath), arguments);
    if (!process.waitForStarted(TimeoutMs))
        throw std::runtime_error("quorrin-initdb does not start");
    process.write(input);
    // The tool sees the end of its input after the last byte, so asking for more cannot block it.
    process.closeWriteChannel();
    if (!process.waitForFinished(TimeoutMs))
        throw std::runtime_error("quorrin-initdb does not finish");
    // A crash is reported as -1, which differs from any code the tool can exit with.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ToolRun runInitdbOnTerminal(const QStringList& arguments, const std::vector<QByteArray>& answers) {
    return runOnTerminal(ToolPath, arguments, answers);
}

ToolRun runOnTerminal(const char* toolPath, const QStringList& arguments,
                      const std::vector<QByteArray>& answers) {
    // The strings are all stored before pointers to them are taken, since a growing vector would
    // move them.
    std::vector<std::string> storage = {toolPath};
    for (const QString& argument : arguments)
        storage.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        throw std::runtime_error("no pseudo-terminal");
    if (child == 0) {
        execv(toolPath, argv.data());
        // _exit skips the exit handlers copied from the test process.
        _exit(127);
    }
    QByteArray shown;
    std::size_t typed = 0;
    for (;;) {
        pollfd ready = {terminal, POLLIN, 0};
        if (poll(&ready, 1, TimeoutMs) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break; // the tool has ended and closed the terminal
        shown.append(buffer, n);
        // Type only once the prompt is shown: the tool has turned the echo off by then.
        if (typed < answers.size() && promptsIn(shown) > qsizetype(typed)) {
            // With two answers typed, the third waits until three prompts have been counted.
            const QByteArray line = answers[typed++] + '\n';
            if (write(terminal, line.constData(), std::size_t(line.size())) != line.size())
                break;
        }
    }
    // Closing this end hangs up the terminal, which by default ends a tool still waiting for
    // input, so waitpid can return.
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    // Both output streams went to the terminal, so errors stays empty.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(shown), {}};
}

} // namespace quorrin::test
