/*
 * Turns the command line of the import tool into an ImportArguments value, or throws with a
 * message for the user. One pass sorts options from positional arguments, and the checks that need
 * the whole line, the number of positionals and the table, run after it, so options may stand
 * before, between or after the two paths.
 */
#include "ImportArguments.h"

#include "import/ImportTable.h"

#include <stdexcept>

namespace quorrin::tools {

using namespace Qt::StringLiterals;

// The exit codes listed here must stay in step with ExitCode in main.cpp, and the options with
// parse().
const char* const ImportUsage =
    "用法：quorrin-import 程序文件夹 文件 [--table 员工档案|部门管理|员工职务|员工评价] [--dry-run]\n"
    "                     [--update-existing] [--create-missing] [--sheet 工作表] [--encoding "
    "utf-8|gb18030]\n"
    "                     [--refused 错误行.xlsx]\n"
    "  --dry-run          只列出每一行将如何处理，不写入\n"
    "  --update-existing  已存在的编号更新其记录（默认跳过）\n"
    "  --create-missing   新建文件中出现而部门管理中没有的部门（默认拒绝这些行）\n"
    "  --refused          把被拒绝的行存为工作簿，改正后可再次导入\n"
    "退出码：0 每一行都被接受；1 有行被拒绝；2 没有导入（参数、文件或数据库有误）\n";

namespace {

// The message travels as UTF-8 inside the exception; main() turns it back with fromStdString.
[[noreturn]] void refuse(const QString& message) {
    throw std::invalid_argument(message.toStdString());
}

} // namespace

ImportArguments ImportArguments::parse(const QStringList& arguments) {
    ImportArguments parsed;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Moves i on to the value, so the loop's next step goes past it. With --sheet at index 2,
        // the value is read from index 3 and the loop goes on at 4.
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                refuse(u"选项 %1 需要一个值。"_s.arg(argument));
            return arguments.at(++i);
        };
        if (argument == u"--dry-run")
            parsed.dryRun = true;
        else if (argument == u"--update-existing")
            parsed.plan.existingRows = import::ExistingRows::Update;
        else if (argument == u"--create-missing")
            parsed.plan.missingDepartments = import::MissingDepartments::Create;
        else if (argument == u"--table")
            parsed.table = value();
        else if (argument == u"--sheet")
            parsed.fileOptions.sheet = value();
        else if (argument == u"--refused")
            parsed.refusedRowsPath = value();
        else if (argument == u"--encoding") {
            // Lower-cased first, so GB18030 and UTF-8 are accepted in any mix of case.
            const QString encoding = value().toLower();
            if (encoding == u"utf-8" || encoding == u"utf8")
                parsed.fileOptions.encoding = import::TextEncoding::Utf8;
            else if (encoding == u"gb18030")
                parsed.fileOptions.encoding = import::TextEncoding::Gb18030;
            else
                refuse(u"不认识的编码“%1”，可用 utf-8 或 gb18030。"_s.arg(encoding));
        } else if (argument.startsWith(u"--"))
            refuse(u"不认识的选项“%1”。"_s.arg(argument));
        else
            positional << argument;
    }
    if (positional.size() != 2)
        refuse(u"需要程序文件夹和要导入的文件。"_s);
    // Checked after the loop, so the last --table counts, or the default when none was given.
    // run() relies on this check when it dereferences the same lookup.
    if (!import::findImportTable(parsed.table))
        refuse(u"不能导入到表“%1”。"_s.arg(parsed.table));
    parsed.applicationFolder = positional.at(0);
    parsed.file = positional.at(1);
    return parsed;
}

} // namespace quorrin::tools
