/*
 * Hands written files to a desktop program and reports a failed start as an ExportError. Both open
 * methods look up a program on the PATH, pass it to the shared launch routine and turn its outcome
 * into a plain return or a message. Which launcher is used depends on two process-wide slots, one
 * for workbooks and one for other documents; an empty slot is filled with the desktop version when
 * it is first asked for.
 */
#include "kit/export/SpreadsheetLauncher.h"

#include "data/SystemError.h"
#include "kit/export/ExportError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace quorrin::app {

namespace {

// How long a started program is watched for a failure before it is left to run.
constexpr int LaunchWatchMs = 1000;

// Returns the slot itself by reference, so that the getter can fill it and the setter can exchange
// its content.
std::unique_ptr<SpreadsheetLauncher>& installedLauncher() {
    static std::unique_ptr<SpreadsheetLauncher> launcher;
    return launcher;
}

std::unique_ptr<SpreadsheetLauncher>& installedDocumentLauncher() {
    static std::unique_ptr<SpreadsheetLauncher> launcher;
    return launcher;
}

struct LaunchOutcome {
    enum Kind { Running, Succeeded, NotStarted, Failed, Killed } kind;
    // Stays 0 for Running and Succeeded, where it has no meaning.
    int code = 0; // the errno, the exit code or the signal
};

// Starts the program in a session of its own, without a shell, and watches it for a moment: a
// launcher such as xdg-open ends at once, and a failure to open the file shows then. One that is
// still running is left to run, and reaped when it ends.
LaunchOutcome launch(const QString& program, const QStringList& arguments) {
    // argv will point into these byte arrays, so the list is complete before the first pointer is
    // taken and must live until the spawn has returned.
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    // The null pointer marks the end of the argument list for posix_spawn.
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // In its own session the child is detached from this program's terminal, so a Ctrl+C there
    // does not end the user's spreadsheet.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno. It does not search the PATH,
    // so the program must come as a full path, as findExecutable gives it.
    const int spawned = posix_spawn(&child, argv.front(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return {LaunchOutcome::NotStarted, spawned};

    // Polls about every 10 ms for up to a second, and the calling thread is blocked meanwhile. The
    // deadline is checked after waitpid, so a child that ended during the last sleep is still
    // noticed.
    for (QDeadlineTimer deadline(LaunchWatchMs);;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            // WEXITSTATUS means something only after a normal exit, so death by a signal is sorted
            // out first.
            if (WIFSIGNALED(status))
                return {LaunchOutcome::Killed, WTERMSIG(status)};
            const int code = WEXITSTATUS(status);
            return code == 0 ? LaunchOutcome{LaunchOutcome::Succeeded}
                             : LaunchOutcome{LaunchOutcome::Failed, code};
        }
        if (ended < 0 && errno != EINTR)
            return {LaunchOutcome::Running}; // reaped elsewhere: nothing more to learn
        if (deadline.hasExpired())
            break;
        QThread::msleep(10);
    }
    // Without a final waitpid the ended child would stay a zombie for as long as this program
    // runs. The thread may outlive this call by hours, so it takes the process id by value.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {LaunchOutcome::Running};
}

} // namespace

void DesktopSpreadsheetLauncher::open(const QString& workbookPath) {
    // Absolute, so that the name can never be read as an option.
    const QString file = QFileInfo(workbookPath).absoluteFilePath();
    // Ends each error text below, so the user learns where the workbook lies even when nothing
    // could open it.
    const QString byHand = QStringLiteral("\r\n%1\r\n可以手动打开这个工作簿。").arg(exportedTo(file));
    QString program = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QStringList arguments{QStringLiteral("--calc"), QStringLiteral("-n"), file};
    // xdg-open takes just the file: the Calc options would mean nothing to it, so the list is
    // replaced and not extended.
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        arguments = QStringList{file};
    }
    if (program.isEmpty())
        throw ExportError(QStringLiteral("找不到可以打开工作簿的电子表格程序，请安装 LibreOffice Calc。") +
                          byHand);
    const QString shownProgram = QDir::toNativeSeparators(program);
    const LaunchOutcome outcome = launch(program, arguments);
    switch (outcome.kind) {
    // Still running after the watch counts as success: soffice may stay up as long as the workbook
    // is open.
    case LaunchOutcome::Running:
    case LaunchOutcome::Succeeded:
        return;
    case LaunchOutcome::NotStarted:
        throw ExportError(QStringLiteral("无法启动电子表格程序“%1”（%2）。")
                              .arg(shownProgram, data::systemErrorText(outcome.code)) +
                          byHand);
    case LaunchOutcome::Failed:
        throw ExportError(QStringLiteral("电子表格程序“%1”未能打开工作簿（退出代码 %2）。")
                              .arg(shownProgram)
                              .arg(outcome.code) +
                          byHand);
    case LaunchOutcome::Killed:
        throw ExportError(
            QStringLiteral("电子表格程序“%1”意外终止（信号 %2）。").arg(shownProgram).arg(outcome.code) +
            byHand);
    }
}

void DesktopDocumentLauncher::open(const QString& documentPath) {
    // There is no second program to fall back on here: without xdg-open the call throws.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        throw ExportError(QStringLiteral("找不到桌面的文件打开程序（xdg-open）。"));
    const QString shownProgram = QDir::toNativeSeparators(program);
    // Absolute, so that the name can never be read as an option.
    const LaunchOutcome outcome = launch(program, {QFileInfo(documentPath).absoluteFilePath()});
    switch (outcome.kind) {
    case LaunchOutcome::Running:
    case LaunchOutcome::Succeeded:
        return;
    case LaunchOutcome::NotStarted:
        throw ExportError(QStringLiteral("无法启动程序“%1”（%2）。")
                              .arg(shownProgram, data::systemErrorText(outcome.code)));
    case LaunchOutcome::Failed:
        throw ExportError(
            QStringLiteral("程序“%1”未能打开文件（退出代码 %2）。").arg(shownProgram).arg(outcome.code));
    case LaunchOutcome::Killed:
        throw ExportError(
            QStringLiteral("程序“%1”意外终止（信号 %2）。").arg(shownProgram).arg(outcome.code));
    }
}

QString exportedTo(const QString& workbookPath) {
    // The absolute path keeps the text right whatever the working folder is.
    return QStringLiteral("已导出到 %1")
        .arg(QDir::toNativeSeparators(QFileInfo(workbookPath).absoluteFilePath()));
}

// The reference holds until the launcher is replaced and the old one, handed to the setter's
// caller, is destroyed.
SpreadsheetLauncher& spreadsheetLauncher() {
    auto& launcher = installedLauncher();
    if (!launcher)
        launcher = std::make_unique<DesktopSpreadsheetLauncher>();
    return *launcher;
}

std::unique_ptr<SpreadsheetLauncher> setSpreadsheetLauncher(std::unique_ptr<SpreadsheetLauncher> launcher) {
    // The caller becomes the owner of the old launcher and can install it again later. A null
    // argument empties the slot, and the next spreadsheetLauncher() call makes a desktop one.
    return std::exchange(installedLauncher(), std::move(launcher));
}

SpreadsheetLauncher& documentLauncher() {
    auto& launcher = installedDocumentLauncher();
    if (!launcher)
        launcher = std::make_unique<DesktopDocumentLauncher>();
    return *launcher;
}

std::unique_ptr<SpreadsheetLauncher> setDocumentLauncher(std::unique_ptr<SpreadsheetLauncher> launcher) {
    // Works on its own slot, so replacing the document launcher leaves the workbook launcher as it
    // is.
    return std::exchange(installedDocumentLauncher(), std::move(launcher));
}

} // namespace quorrin::app
