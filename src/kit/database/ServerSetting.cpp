/*
 * Finds the server setting in the application folder and checks it before anything connects. The
 * text goes line by line through comment stripping, a key check and a trial reading of the
 * conninfo, and the first line that fails ends the work with a DbError. A missing file is not an
 * error: it gives an empty result, which callers must tell apart from a conninfo.
 */
#include "kit/database/ServerSetting.h"

#include "data/DbError.h"
#include "kit/database/ConninfoValues.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void refuse(const QString& text) {
    throw data::DbError(data::ErrorNumber::Unspecified, text + u"程序不能启动。"_s);
}

QString lineLabel(const QString& fileName, int lineNumber) {
    return u"配置文件“%1”第 %2 行"_s.arg(fileName).arg(lineNumber);
}

// The line without its comment: "#" outside a quoted conninfo value begins one. Inside single quotes
// a backslash takes the next character as it is, as libpq reads them.
QString withoutComment(const QString& line) {
    // With dbname='a#b' # main, the first "#" stands between quotes and stays, and the second cuts
    // the line, leaving dbname='a#b' and a space. Skipping the character after a backslash keeps
    // an escaped quote from ending the quoted value early.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'#')
            return line.left(i);
    }
    return line;
}

} // namespace

std::optional<QString> conninfoProblem(const QString& conninfo) {
    const std::optional<QMap<QString, QString>> values = conninfoValues(conninfo);
    if (!values)
        return u"libpq 无法读取这个连接参数，请检查参数名、等号和引号"_s;
    // Neither this text nor the one above repeats the conninfo, so a password in it does not reach
    // the message.
    if (values->contains(u"password"_s))
        return u"连接参数中写有口令：口令不能明文写出，请把它写入 ~/.pgpass，或者在询问时输入"_s;
    return std::nullopt;
}

QString parseServerSetting(const QString& text, const QString& fileName) {
    std::optional<QString> conninfo;
    const QStringList lines = text.split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int lineNumber = int(index) + 1;
        QString line = lines.at(index);
        // trimmed() does not take a byte order mark for a space, so one left here would become
        // part of the key and "server" would not match.
        if (index == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        line = withoutComment(line).trimmed();
        if (line.isEmpty())
            continue;
        const QString where = lineLabel(fileName, lineNumber);
        // Only the first "=" separates key and value, since the conninfo has its own: "server =
        // host=db port=5433" gives the value "host=db port=5433".
        const qsizetype equals = line.indexOf(u'=');
        // Only the key is quoted: the rest of a stray line may be a password.
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
        if (key != u"server"_s)
            refuse(u"%1%2无法识别：这一行应写成 server = 连接参数，以 # 开头的是注释。"_s.arg(
                where, key.isEmpty() ? QString() : u"的“%1”"_s.arg(key)));
        // A second server line is refused even when it repeats the first.
        if (conninfo)
            refuse(u"%1再次指定了服务器：配置文件中只能有一行 server = 连接参数。"_s.arg(where));
        const QString value = line.mid(equals + 1).trimmed();
        if (value.isEmpty())
            refuse(u"%1的 server = 后面缺少服务器的连接参数。"_s.arg(where));
        if (const std::optional<QString> problem = conninfoProblem(value))
            refuse(u"%1的服务器连接参数不能使用：%2。"_s.arg(where, *problem));
        conninfo = value;
    }
    if (!conninfo)
        refuse(u"配置文件“%1”中没有 server = 连接参数 这一行。"_s.arg(fileName));
    return *conninfo;
}

std::optional<QString> readServerSetting(const QString& applicationFolder) {
    const QString path = QDir(applicationFolder).filePath(QString::fromLatin1(ServerSettingFileName));
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        refuse(u"无法读取配置文件“%1”：%2。"_s.arg(path, file.errorString()));
    return parseServerSetting(QString::fromUtf8(file.readAll()), path);
}

} // namespace quorrin::app
