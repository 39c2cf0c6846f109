// quorrin-initdb: makes the database file of a new installation. The program itself only opens an
// existing file; this tool creates it, with the first administrator and, on request, sample or
// synthetic rows.

#include "DatabaseCreator.h"
#include "InitOptions.h"
#include "PasswordInput.h"
#include "ServerDatabaseCreator.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "passwords/PasswordHash.h"

#include <QDir>
#include <cstdio>
#include <exception>

using namespace quorrin;
using namespace quorrin::tools;

namespace {

// The process's exit codes, which calling scripts can test: 1 for a command line that cannot be
// used, 2 when the work itself was refused or failed.
enum ExitCode { Done = 0, BadUsage = 1, Refused = 2 };

// The limits of the add-user window's fields.
constexpr qsizetype MaxNameLength = 15;
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic
// plane, such as an emoji, counts as two.
constexpr qsizetype MaxPasswordLength = 10;

// Adds the final newline itself, so callers pass text without one. The text is converted to the
// locale's encoding, and characters which that encoding lacks are lost.
void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Shorter passwords are guessed in a few tries.
constexpr qsizetype MinPasswordLength = 6;

// Names and passwords are used with surrounding spaces removed, as the program's own windows do; the
// user is told when that changed what was typed.
QString trimmedWithNotice(const QString& typed, const QString& notice) {
    const QString trimmed = typed.trimmed();
    // Input made up only of spaces gets no notice: it becomes empty, and the callers then reject
    // it with a message of their own.
    if (trimmed != typed && !trimmed.isEmpty())
        print(stderr, notice);
    return trimmed;
}

// A database without an administrator is one that nobody can ever log in to.
QString administratorName(const std::optional<QString>& given) {
    // A name from the command line is returned as it stands, even when empty, and no prompt
    // follows. administratorFromInput trims and checks it, whichever way it came.
    if (given)
        return *given;
    if (!inputIsTerminal())
        throw UsageError(
            QStringLiteral("请用 --admin 用户名 指定第一个管理员：没有管理员的数据库谁也不能登录。\n"
                           "Give the first administrator with --admin NAME: nobody could log in "
                           "to a database without one."));
    // When no name is entered, the empty string stands in for it and is refused by
    // administratorFromInput's test for an empty name.
    return readAdministratorName().value_or(QString());
}

// Asks until the trimmed password has 6 to 10 characters. One that is too short, such as "abc"
// typed with spaces around it, brings the prompt back; one of 11 ends the tool with a ToolError,
// as does a prompt that yields nothing. Lengths are judged after trimming, so surrounding spaces
// never count towards the minimum.
QString administratorPassword(const QString& name) {
    for (;;) {
        const std::optional<QString> typed = readNewPassword(name);
        if (!typed)
            throw ToolError(QStringLiteral("没有输入可用的密码，没有创建数据库。\n"
                                           "No usable password was given; no database was created."));
        const QString password =
            trimmedWithNotice(*typed, QStringLiteral("已去掉密码两端的空格。\n"
                                                     "The spaces around the password were removed."));
        if (password.size() > MaxPasswordLength)
            throw ToolError(
                QStringLiteral("密码最多 %1 个字符，没有创建数据库。\n"
                               "The password may have at most %1 characters; no database was created.")
                    .arg(MaxPasswordLength));
        if (password.size() >= MinPasswordLength)
            return password;
        print(stderr, QStringLiteral("密码至少要有 %1 个字符，请重新输入。\n"
                                     "The password needs at least %1 characters; please enter another.")
                          .arg(MinPasswordLength));
    }
}

// Both name checks come before the password prompt, so nobody types a password for a name that
// will be refused. Only the hash goes into the result; the plain password does not leave this
// function.
Administrator administratorFromInput(const std::optional<QString>& givenName) {
    const QString name = trimmedWithNotice(
        administratorName(givenName),
        QStringLiteral("已去掉用户名两端的空格。\nThe spaces around the name were removed."));
    if (name.isEmpty())
        throw ToolError(
            QStringLiteral("管理员的用户名不能为空。\nThe administrator's name must not be empty."));
    if (name.size() > MaxNameLength)
        throw ToolError(QStringLiteral("用户名最多 %1 个字符。\nThe name may have at most %1 characters.")
                            .arg(MaxNameLength));
    return {name, accounts::PasswordHash::hash(administratorPassword(name))};
}

// Each piece has its own values filled in before it is appended, so a percent sign in the path or
// the name cannot disturb a later arg call. The line on synthetic rows depends on the employee
// count alone.
QString summary(const QString& target, const NewDatabaseContent& content) {
    QString text = QStringLiteral("已创建数据库文件“%1”。\nCreated the database file \"%1\".").arg(target);
    if (content.administrator)
        text += QStringLiteral("\n管理员账户“%1”已添加。Administrator \"%1\" added.")
                    .arg(content.administrator->name);
    if (content.sample)
        text += QStringLiteral("\n已添加演示数据。Sample data added.");
    if (content.synthetic.employees > 0)
        text += QStringLiteral("\n已添加 %1 名员工和 %2 条评价。Added %1 employees and %2 evaluations.")
                    .arg(content.synthetic.employees)
                    .arg(content.synthetic.evaluations);
    return text;
}

// The tables are looked for before the password is asked for, and again as they are made.
int runOnServer(const QString& conninfo, const std::optional<QString>& administratorName) {
    // This one connection serves both the early test and the creation, and stays open while the
    // administrator's name and password are typed.
    const data::PgConnection server = connectToServer(conninfo);
    requireNoTablesOn(server);
    const Administrator administrator = administratorFromInput(administratorName);
    createServerTables(server, administrator);
    print(stdout, QStringLiteral("已在数据库服务器“%1”上创建五个表。\nCreated the five tables on \"%1\".\n"
                                 "管理员账户“%2”已添加。Administrator \"%2\" added.")
                      .arg(server.server(), administrator.name));
    return Done;
}

// Chooses between the two targets. With a server given, only the conninfo and the administrator's
// name are passed on, and the file path below is never worked out.
int run(const InitOptions& options) {
    if (options.server)
        return runOnServer(*options.server, options.administrator);
    // A relative application folder is resolved against the current directory. With /opt/app the
    // target is /opt/app/DateBase/DateBase.mdb.
    const QString target =
        QDir(options.applicationFolder).absoluteFilePath(QStringLiteral("DateBase/DateBase.mdb"));
    requireNoFileAt(target); // before the password is asked for
    NewDatabaseContent content;
    content.administrator = administratorFromInput(options.administrator);
    content.sample = options.sample;
    content.synthetic = options.synthetic;
    // Everything that needs the user's input is settled by now, so giving up at a prompt leaves no
    // file behind.
    createDatabase(target, content);
    print(stdout, summary(target, content));
    return Done;
}

} // namespace

// Turns every outcome into an exit code and a message. Parsing happens inside the try block, so
// that a bad option is reported like any other usage error. Handlers are tried in order, so the
// one for std::exception has to stay last or it could catch the more specific errors first.
int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    try {
        const InitOptions options = parseOptions(arguments);
        // Tested before run(), so asking for help neither prompts nor creates anything.
        if (options.help) {
            print(stdout, usageText());
            return Done;
        }
        return run(options);
    } catch (const UsageError& e) {
        print(stderr, QStringLiteral("quorrin-initdb: ") + e.text());
        print(stderr, QStringLiteral("（--help 显示用法。--help shows the usage.）"));
        return BadUsage;
    } catch (const ToolError& e) {
        print(stderr, QStringLiteral("quorrin-initdb: ") + e.text());
        return Refused;
    } catch (const data::DbError& e) {
        // A server connection that finally fails ends here too, since connectToServer rethrows the
        // data layer's error unchanged.
        print(stderr, QStringLiteral("quorrin-initdb: ") + e.description() +
                          QStringLiteral("\nThe database could not be written; nothing was left behind."));
        return Refused;
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("quorrin-initdb: 操作失败。The operation failed: ") +
                          QString::fromLocal8Bit(e.what()));
        return Refused;
    }
}
