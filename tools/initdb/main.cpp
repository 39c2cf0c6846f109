// quorrin-initdb: makes the database file of a new installation. The program itself only opens an
// existing file; this tool creates it, with the first administrator and, on request, sample or
// synthetic rows.

#include "DatabaseCreator.h"
#include "InitOptions.h"
#include "PasswordInput.h"

#include <DbError.h>
#include <PasswordHash.h>
#include <QDir>
#include <cstdio>
#include <exception>

using namespace quorrin;
using namespace quorrin::tools;

namespace {

enum ExitCode { Done = 0, BadUsage = 1, Refused = 2 };

// The limits of the add-user window's fields.
constexpr qsizetype MaxNameLength = 15;
constexpr qsizetype MaxPasswordLength = 10;

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Names and passwords are used with surrounding spaces removed, as the program's own windows do.
Administrator administratorFromInput(const QString& givenName) {
    const QString name = givenName.trimmed();
    if (name.isEmpty())
        throw ToolError(
            QStringLiteral("管理员的用户名不能为空。\nThe administrator's name must not be empty."));
    if (name.size() > MaxNameLength)
        throw ToolError(QStringLiteral("用户名最多 %1 个字符。\nThe name may have at most %1 characters.")
                            .arg(MaxNameLength));
    const QString password = readNewPassword(name).trimmed();
    if (password.isEmpty())
        throw ToolError(QStringLiteral("密码不能为空，没有创建数据库。\n"
                                       "The password must not be empty; no database was created."));
    if (password.size() > MaxPasswordLength)
        throw ToolError(
            QStringLiteral("密码最多 %1 个字符，没有创建数据库。\n"
                           "The password may have at most %1 characters; no database was created.")
                .arg(MaxPasswordLength));
    return {name, accounts::PasswordHash::hash(password)};
}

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

int run(const InitOptions& options) {
    const QString target =
        QDir(options.applicationFolder).absoluteFilePath(QStringLiteral("DateBase/DateBase.mdb"));
    requireNoFileAt(target); // before the password is asked for
    NewDatabaseContent content;
    if (options.administrator)
        content.administrator = administratorFromInput(*options.administrator);
    content.sample = options.sample;
    content.synthetic = options.synthetic;
    createDatabase(target, content);
    print(stdout, summary(target, content));
    return Done;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    try {
        const InitOptions options = parseOptions(arguments);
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
        print(stderr, QStringLiteral("quorrin-initdb: ") + e.description() +
                          QStringLiteral("\nThe database could not be written; no file was left behind."));
        return Refused;
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("quorrin-initdb: 操作失败。The operation failed: ") +
                          QString::fromLocal8Bit(e.what()));
        return Refused;
    }
}
