/*
 * Reads the command line of the database creation tool into InitOptions and holds its usage text.
 * parseOptions() pulls arguments one by one from an ArgumentReader, which also fetches and checks
 * option values, then tests the combinations once all are known. An argument that does not fit
 * raises UsageError, with a Chinese line followed by an English one.
 */
#include "InitOptions.h"

#include <limits>

namespace quorrin::tools {

namespace {

// A cursor over the argument list. Options that need a value take it through the same cursor, so
// the main loop never sees the value as an argument of its own.
class ArgumentReader {
public:
    explicit ArgumentReader(const QStringList& arguments) : arguments_(arguments) {}

    bool atEnd() const { return next_ >= arguments_.size(); }
    // The caller must have checked atEnd() first; there is no check here.
    QString take() { return arguments_.at(next_++); }

    // The next argument is taken as it stands, even one that starts with a dash.
    QString valueOf(const QString& option) {
        if (atEnd())
            throw UsageError(QStringLiteral("选项 %1 缺少参数。\n%1 needs a value.").arg(option));
        return take();
    }

    // Reads the option's value as a whole number from 0 to maximum, both included. For
    // --evaluations, 1000000000 passes and 1000000001 is refused.
    long countOf(const QString& option, long maximum) {
        const QString text = valueOf(option);
        bool ok = false;
        const long value = text.toLong(&ok);
        // Text that is empty, not a number or too large for a long clears ok, and a negative
        // number parses but fails the range test. In the message the typed text is filled in last,
        // so a percent sign in it cannot be taken for a placeholder.
        if (!ok || value < 0 || value > maximum)
            throw UsageError(QStringLiteral("选项 %1 需要 0 到 %2 之间的整数，而不是“%3”。\n"
                                            "%1 needs a whole number from 0 to %2, not \"%3\".")
                                 .arg(option)
                                 .arg(maximum)
                                 .arg(text));
        return value;
    }

private:
    // A reference, not a copy: the list must outlive the reader, as the parameter of
    // parseOptions() does.
    const QStringList& arguments_;
    qsizetype next_ = 0;
};

// Enough evaluations for any test of scale, and far below what a long can count.
constexpr long MaxEvaluations = 1'000'000'000;

} // namespace

// An option that is repeated keeps its last value, except --server, which is refused the second
// time. Whether an administrator was named is not checked here, because on a terminal the name can
// still be asked for.
InitOptions parseOptions(const QStringList& arguments) {
    InitOptions options;
    ArgumentReader reader(arguments);
    while (!reader.atEnd()) {
        const QString argument = reader.take();
        // Returns at once, so later arguments are neither read nor checked; a mistake before
        // --help is still reported.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
            return options;
        }
        if (argument == QLatin1String("--admin")) {
            options.administrator = reader.valueOf(argument);
        } else if (argument == QLatin1String("--server")) {
            if (options.server)
                throw UsageError(QStringLiteral("只能指定一个服务器。\nOnly one server may be given."));
            options.server = reader.valueOf(argument);
        } else if (argument == QLatin1String("--sample")) {
            options.sample = true;
        } else if (argument == QLatin1String("--employees")) {
            options.synthetic.employees = reader.countOf(argument, SyntheticSize::MaxEmployees);
        } else if (argument == QLatin1String("--evaluations")) {
            options.synthetic.evaluations = reader.countOf(argument, MaxEvaluations);
        } else if (argument == QLatin1String("--seed")) {
            // The count is never negative, so the conversion to an unsigned 64-bit seed keeps its
            // value.
            options.synthetic.seed =
                std::uint64_t(reader.countOf(argument, std::numeric_limits<long>::max()));
        } else if (argument.startsWith(QLatin1Char('-'))) {
            // Comes after all known options, so whatever still starts with a dash is unknown. A
            // folder with such a name can be given as ./-name.
            throw UsageError(QStringLiteral("未知的选项“%1”。\nUnknown option \"%1\".").arg(argument));
        } else if (options.applicationFolder.isEmpty()) {
            // An empty folder name means none so far, so an empty argument leaves the folder still
            // missing.
            options.applicationFolder = argument;
        } else {
            throw UsageError(
                QStringLiteral("只能指定一个应用程序文件夹：“%1”是多余的。\n"
                               "Only one application folder may be given: \"%1\" is one too many.")
                    .arg(argument));
        }
    }
    // The combinations are tested after the loop, so the order of the options makes no difference.
    if (options.server) {
        if (!options.applicationFolder.isEmpty())
            throw UsageError(QStringLiteral("--server 与应用程序文件夹不能同时指定。\n"
                                            "Give either --server or an application folder, not both."));
        // The demonstration and synthetic rows are written by the file's own writer.
        if (options.sample || options.wantsSynthetic())
            throw UsageError(QStringLiteral(
                "--sample、--employees、--evaluations 只用于数据库文件，不能与 --server 同时使用。\n"
                "--sample, --employees and --evaluations are for a database file, not --server."));
        // Trimmed only for the test; the connection text itself is kept as given.
        if (options.server->trimmed().isEmpty())
            throw UsageError(QStringLiteral("--server 的连接参数为空。\nThe conninfo of --server is empty."));
        // The checks below concern a database file only, so a server request is complete here.
        return options;
    }
    if (options.applicationFolder.isEmpty())
        throw UsageError(QStringLiteral("请指定应用程序文件夹。\nThe application folder is missing."));
    // wantsSynthetic() looks at the sizes and not at whether the options were given, so --sample
    // with --employees 0 is accepted.
    if (options.sample && options.wantsSynthetic())
        throw UsageError(QStringLiteral("--sample 不能与 --employees、--evaluations 同时使用。\n"
                                        "--sample cannot be combined with --employees or --evaluations."));
    // Only one direction is refused: employees without evaluations are fine, but an evaluation
    // needs someone to be about.
    if (options.synthetic.evaluations > 0 && options.synthetic.employees == 0)
        throw UsageError(QStringLiteral("合成评价需要员工：请同时给出 --employees。\n"
                                        "Synthetic evaluations need employees: give --employees as well."));
    return options;
}

// The text states limits and defaults that are set elsewhere, such as the largest number of
// employees, the default seed and the shortest password, so a change to one of those must be
// repeated here in both languages.
QString usageText() {
    return QStringLiteral(
        "用法：quorrin-initdb 应用程序文件夹 [--admin 用户名] [--sample] [--employees N --evaluations M] "
        "[--seed S]\n"
        "      quorrin-initdb --server 连接参数 --admin 用户名\n"
        "Usage: quorrin-initdb APPDIR [--admin NAME] [--sample] [--employees N --evaluations M] [--seed S]\n"
        "       quorrin-initdb --server CONNINFO --admin NAME\n"
        "\n"
        "创建新的数据库文件 APPDIR/DateBase/DateBase.mdb；已有的文件不会被覆盖。\n"
        "Creates the new database file APPDIR/DateBase/DateBase.mdb; an existing file is never overwritten.\n"
        "使用 --server 时，在 PostgreSQL 服务器的数据库（libpq 连接参数）中创建五个表；已有其中任何一个表的\n"
        "数据库会被拒绝，什么也不创建。服务器的口令取自 ~/.pgpass，需要时在终端上询问。\n"
        "With --server, creates the five tables in the database of a PostgreSQL server (a libpq conninfo);\n"
        "a database that has any of them is refused and nothing is created. The server's password comes\n"
        "from ~/.pgpass, or is asked for on a terminal when the server wants one.\n"
        "\n"
        "  --admin NAME       第一个管理员账户（权限 Administrators），必须给出；在终端上不给出时会询问。\n"
        "                     密码（至少 6 个字符）从标准输入读取，在终端上输入两次且不回显。\n"
        "                     The first administrator, required (asked for on a terminal when not given);\n"
        "                     the password (6 characters or more) is read from standard input (asked\n"
        "                     twice without echo on a terminal).\n"
        "  --sample           添加演示数据：部门、职务、30 名员工和 100 条评价。\n"
        "                     Adds demonstration data: departments, job titles, 30 employees, 100 "
        "evaluations.\n"
        "  --employees N      添加 N 名合成员工（最多 9999999）。Adds N synthetic employees.\n"
        "  --evaluations M    添加 M 条合成评价。Adds M synthetic evaluations.\n"
        "  --seed S           合成数据的随机种子，默认 1。Seed of the synthetic data (default 1).\n"
        "  --help             显示本说明。Shows this text.\n"
        "\n"
        "退出码 / exit codes: 0 成功 done, 1 用法错误 bad usage, 2 被拒绝或失败 refused or failed.\n");
}

} // namespace quorrin::tools
