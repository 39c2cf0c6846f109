// quorrin-backup: the backups of an application folder for an administrator at a terminal, through the
// same checked path as the program's own windows.
//
//   quorrin-backup APPDIR backup | list | verify NAME | restore NAME [--yes]

#include "backup/BackupCatalog.h"
#include "backup/BackupCheck.h"
#include "backup/BackupListModel.h"
#include "backup/BackupRetention.h"
#include "backup/BackupSettings.h"
#include "backup/CheckedBackup.h"
#include "backup/DatabaseBackup.h"
#include "backup/DatabaseRestore.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "kit/database/RunningCopyLock.h"
#include "kit/database/ServerSetting.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace quorrin;
using namespace quorrin::app;

namespace {

// The values are the process's exit status and usageText prints the same numbers, so change both
// together. Failed covers a missing folder, a server database, an unavailable lock and a DbError
// that reaches main.
enum ExitCode { Done = 0, BadUsage = 1, Failed = 2, ProgramRunning = 3, NotVerified = 4, NotConfirmed = 5 };

// Writes UTF-8 whatever the locale is. The converted bytes are a temporary that lives until fputs
// has returned.
void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

QString usageText() {
    return u"用法：quorrin-backup 程序文件夹 命令\n"
           "  backup           备份数据库（与“数据库备份”相同的校验过程，并写下 SHA-256）\n"
           "  list             列出所有备份，最新的在前\n"
           "  verify 名称      完整校验一个备份\n"
           "  restore 名称     用一个备份恢复数据库（程序运行时拒绝；--yes 不再询问）\n"
           "退出码：0 成功，1 用法错误，2 操作失败，3 程序正在运行，4 备份未通过校验，5 没有确认"_s;
}

struct Command {
    QString folder;
    QString verb;
    QString name;
    bool yes = false;
};

// Separates --yes from the positional arguments wherever it stands, then checks their number.
// Another option such as --force counts as positional, so "DIR backup --force" has three where
// backup takes two and gives nullopt. The same holds for --yes with a verb other than restore, so
// that it is not silently ignored.
std::optional<Command> parse(const QStringList& arguments) {
    Command command;
    QStringList positional;
    for (const QString& argument : arguments) {
        if (argument == "--yes"_L1)
            command.yes = true;
        else
            positional << argument;
    }
    if (positional.size() < 2)
        return std::nullopt;
    // Made absolute so that messages and file paths name the full folder even when a relative one
    // was typed.
    command.folder = QDir(positional.at(0)).absolutePath();
    command.verb = positional.at(1);
    const bool needsName = command.verb == "verify"_L1 || command.verb == "restore"_L1;
    const bool known = needsName || command.verb == "backup"_L1 || command.verb == "list"_L1;
    if (!known || positional.size() != (needsName ? 3 : 2) || (command.yes && command.verb != "restore"_L1))
        return std::nullopt;
    if (needsName)
        command.name = positional.at(2);
    return command;
}

// Takes the database path out of the connection string for the folder, so that backup, retention
// and restore agree on one file.
QString databaseOf(const QString& folder) {
    return data::ConnectionString::dataSource(data::ConnectionString::forApplicationFolder(folder));
}

int backUp(const Command& command) {
    const QString name = DatabaseBackup::fileName(QDateTime::currentDateTime());
    const QString target = QDir(command.folder).filePath(name);
    // The empty callback discards the progress numbers. Old backups are removed after this call
    // has returned, so a backup that throws costs no earlier one.
    makeCheckedBackup(databaseOf(command.folder), target, [](int, int) {});
    print(stdout, u"备份成功!备份的数据库位置为: "_s + target);
    for (const QString& removed :
         removeBackupsBeyond(command.folder, BackupSettings::loadFor(databaseOf(command.folder)).keep, name))
        print(stdout, u"已按保留份数删除旧备份：%1"_s.arg(removed));
    return Done;
}

// An empty folder is reported but still ends with Done, since having no backups is not a failure.
int list(const Command& command) {
    const std::vector<BackupEntry> backups = listBackups(command.folder);
    if (backups.empty())
        print(stdout, u"文件夹“%1”中没有备份。"_s.arg(command.folder));
    for (const BackupEntry& backup : backups) {
        BackupListModel::Row row{backup, {}, std::nullopt, {}};
        // Caught per backup, so that one unreadable file does not end the listing; its row count
        // stays nullopt for rowSummary.
        try {
            row.rows = countRows(backup.path);
        } catch (const data::DbError&) {
            // the summary says that the rows could not be read
        }
        print(stdout,
              u"%1  %2  %3 字节  %4"_s.arg(backup.name, backup.time.toString(u"yyyy-MM-dd hh:mm:ss"_s))
                  .arg(backup.size)
                  .arg(rowSummary(row)));
    }
    return Done;
}

int verify(const Command& command) {
    const BackupEntry backup = findBackup(command.folder, command.name);
    const BackupCheck check = checkBackup(backup.path);
    // Any state other than Verified gives exit code 4, with the reason on standard error, so a
    // script can tell a bad backup from an operation that failed with 2.
    if (check.state != BackupState::Verified) {
        print(stderr, u"%1：%2。%3"_s.arg(backup.name, stateText(check.state), check.reason));
        return NotVerified;
    }
    print(stdout,
          u"%1：已校验。完整性检查通过，五个表齐全，内容与备份时的 SHA-256 校验值一致。"_s.arg(backup.name));
    return Done;
}

// Answers whether the restore may go ahead. --yes is tested first so that scripts without a
// terminal can restore; without it, standard input must be a terminal. End of input, a bare Enter
// and answers outside the accepted list all count as no.
bool confirmed(const Command& command, const BackupEntry& backup) {
    if (command.yes)
        return true;
    if (!::isatty(STDIN_FILENO)) {
        print(stderr, u"没有终端可以确认恢复；确定要恢复时请加 --yes。没有恢复。"_s);
        return false;
    }
    BackupListModel::Row row{backup, {}, std::nullopt, {}};
    try {
        row.rows = countRows(backup.path);
    } catch (const data::DbError&) {
        // the summary says that the rows could not be read; the restore checks the backup in full
    }
    std::fputs(u"确定要用 %1 的备份恢复数据库吗？备份中有：%2。\n恢复前会先备份当前的数据库。(y/N): "_s
                   .arg(backup.time.toString(u"yyyy-MM-dd hh:mm:ss"_s), rowSummary(row))
                   .toUtf8()
                   .constData(),
               stdout);
    // The prompt ends without a newline, so it might stay in the buffer while fgets waits. Its
    // ending "): " is also what runOnTerminal in the tests expects of a prompt.
    std::fflush(stdout);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    const QString typed = QString::fromUtf8(answer).trimmed();
    // The trim has removed the newline that fgets keeps, so "y" and Enter compares equal to "y".
    // The comparison is exact: "YES" is a no.
    return typed == "y"_L1 || typed == "Y"_L1 || typed == "yes"_L1 || typed == u"是"_s;
}

// Takes the lock before asking, so that the program cannot start while the administrator is still
// deciding. The restore begins after both the lock and the answer are settled, and restoreFrom
// returns the name of the backup made of the replaced database.
int restore(const Command& command) {
    const QString database = databaseOf(command.folder);
    const BackupEntry backup = findBackup(command.folder, command.name);
    // Held until the end: the program cannot start on the folder while its file is replaced.
    const RunningCopyLock lock(database);
    if (lock.state() == RunningCopyLock::State::HeldByAnotherCopy) {
        print(stderr, u"程序正在使用数据库文件“%1”，不能恢复。请先退出程序。"_s.arg(database));
        return ProgramRunning;
    }
    // Not knowing whether the program runs is treated as a refusal, but with exit code 2, because
    // 3 says that it does run.
    if (lock.state() == RunningCopyLock::State::Unavailable) {
        print(stderr, u"无法确认程序是否正在使用数据库（%1），没有恢复。"_s.arg(lock.reason()));
        return Failed;
    }
    if (!confirmed(command, backup)) {
        print(stderr, u"没有恢复。"_s);
        return NotConfirmed;
    }
    DatabaseRestore restore(command.folder, database);
    QString safetyBackup;
    // Caught here rather than in main so that the message can say that the current database is
    // unchanged.
    try {
        safetyBackup = restore.restoreFrom(backup, QDateTime::currentDateTime());
    } catch (const data::DbError& error) {
        print(stderr, u"恢复失败，当前的数据库保持原样：%1"_s.arg(error.description()));
        return Failed;
    }
    print(stdout, u"已用备份“%1”恢复数据库“%2”。恢复前的数据库已备份为“%3”。"_s.arg(backup.name, database,
                                                                                    safetyBackup));
    return Done;
}

// Checks what the commands share, then dispatches. list and verify stay available with a server
// setting because they deal with backup files in the folder, not with the live database.
int run(const Command& command) {
    if (!QFileInfo(command.folder).isDir()) {
        print(stderr, u"文件夹“%1”不存在。"_s.arg(command.folder));
        return Failed;
    }
    // Such a folder's database file is not the program's database: backing it up or restoring it
    // would look like work on the data and do none.
    if ((command.verb == "backup"_L1 || command.verb == "restore"_L1) && readServerSetting(command.folder)) {
        print(
            stderr,
            u"文件夹“%1”的 quorrin.conf 指定了 PostgreSQL 服务器：quorrin-backup 只备份和恢复数据库"
            "文件。服务器的数据库请在程序中用“数据库备份”备份（pg_dump），由管理员用 pg_restore 恢复。"_s.arg(
                command.folder));
        return Failed;
    }
    if (command.verb == "backup"_L1)
        return backUp(command);
    if (command.verb == "list"_L1)
        return list(command);
    if (command.verb == "verify"_L1)
        return verify(command);
    // parse lets through four verbs, so restore is what remains here. A verb added to parse needs
    // its own branch above, or it would start a restore.
    return restore(command);
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Tested before parse, so that --help works without a folder or command and ends with Done
    // instead of BadUsage.
    if (arguments.contains("--help"_L1)) {
        print(stdout, usageText());
        return Done;
    }
    const std::optional<Command> command = parse(arguments);
    if (!command) {
        print(stderr, usageText());
        return BadUsage;
    }
    try {
        return run(*command);
    } catch (const data::DbError& error) {
        print(stderr, u"quorrin-backup：失败：%1"_s.arg(error.description()));
        return Failed;
    }
}
