/*
 * Reads names and passwords from standard input, hiding what is typed for a password. Prompts go
 * to standard error, which keeps them out of redirected output. EchoOff switches the echo off
 * around a single question, and a file-wide copy of the terminal settings lets a signal handler
 * undo that; because the copy is shared, only one EchoOff may exist at a time.
 */
#include "PasswordInput.h"

#include "InitOptions.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace quorrin::tools {

namespace {

// The terminal settings before echo was turned off, for the signal handler to put back.
termios terminalBeforeEchoOff;

// After putting the echo back it restores the default action and raises the signal again, so the
// program still ends by that signal and its parent sees the true cause.
void restoreTerminalAndDie(int signal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforeEchoOff);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Turns the terminal's echo off for its lifetime; an interrupt meanwhile restores the echo before the
// program ends, so that the user's shell is not left without it.
class EchoOff {
public:
    EchoOff() {
        // Must come first: the handler installed below writes these settings back, so they have to
        // be valid before a signal can reach it.
        if (tcgetattr(STDIN_FILENO, &terminalBeforeEchoOff) != 0)
            throw ToolError(QStringLiteral("无法设置终端。\nThe terminal cannot be set up."));
        struct sigaction handler = {};
        handler.sa_handler = restoreTerminalAndDie;
        sigemptyset(&handler.sa_mask);
        for (std::size_t i = 0; i < Signals.size(); ++i)
            sigaction(Signals[i], &handler, &previous_[i]);
        termios quiet = terminalBeforeEchoOff;
        // Only the echo is cleared; the terminal still delivers whole lines and the user can
        // correct typing errors.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        // The echo comes back before the old handlers do, so an interrupt between the two steps
        // cannot leave it off.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforeEchoOff);
        for (std::size_t i = 0; i < Signals.size(); ++i)
            sigaction(Signals[i], &previous_[i], nullptr);
    }

private:
    static constexpr std::array<int, 4> Signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    // Entry i belongs to Signals[i], which is how the destructor gives each signal its earlier
    // handler.
    std::array<struct sigaction, Signals.size()> previous_{};
};

// An empty line gives an empty string, and only the end of input gives none. A trailing carriage
// return is dropped, so a file with Windows line ends yields the same password.
std::optional<QString> readLine() {
    std::string line;
    if (!std::getline(std::cin, line) && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line);
}

std::optional<QString> askWithoutEcho(const QString& prompt) {
    const EchoOff echoOff;
    std::cerr << prompt.toLocal8Bit().constData() << std::flush;
    std::optional<QString> answer = readLine();
    // The user's Enter was not echoed either, so the line break is written here.
    std::cerr << '\n';
    return answer;
}

} // namespace

bool inputIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

std::optional<QString> readAdministratorName() {
    std::cerr << QStringLiteral("请输入第一个管理员的名称 (administrator's name): ").toLocal8Bit().constData()
              << std::flush;
    return readLine();
}

std::optional<QString> readNewPassword(const QString& accountName) {
    // With a pipe there is no typing error to catch, so one line is enough.
    if (!inputIsTerminal())
        return readLine();
    const std::optional<QString> first =
        askWithoutEcho(QStringLiteral("请输入管理员“%1”的密码 (password): ").arg(accountName));
    if (!first)
        return std::nullopt;
    const std::optional<QString> second = askWithoutEcho(QStringLiteral("请再次输入密码 (again): "));
    // If the input ends at the second question, second is empty and differs from first, so this is
    // reported as a mismatch.
    if (first != second)
        throw ToolError(QStringLiteral("两次输入的密码不一致，没有创建数据库。\n"
                                       "The two passwords differ; no database was created."));
    return first;
}

std::optional<QByteArray> readServerPassword(const QString& server) {
    const std::optional<QString> typed =
        askWithoutEcho(QStringLiteral("请输入数据库服务器“%1”的口令 (server password): ").arg(server));
    if (!typed)
        return std::nullopt;
    return typed->toUtf8();
}

} // namespace quorrin::tools
