#include "backup/ServerBackup.h"

#include "backup/DurableFiles.h"
#include "backup/StagedFile.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/Schema.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <libpq-fe.h>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString& text) {
    throw data::DbError(data::ErrorNumber::Unspecified, text);
}

// The environment of pg_dump and pg_restore: the program's own, with the password typed at start, if
// any, as PGPASSWORD. Only the child sees it; the command line, which others can read, never holds it.
// The password is the one a connection of the data layer is made with, which also says, in the data
// layer's words, when the server cannot be reached.
QProcessEnvironment childEnvironment(const QString& conninfo) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (data::ServerPassword::isSet()) {
        const data::PgConnection connection(conninfo);
        if (const char* password = PQpass(connection.get()))
            environment.insert(u"PGPASSWORD"_s, QString::fromUtf8(password));
    }
    return environment;
}

// The last lines of what the program wrote to its error output, for the message.
QString errorOutputOf(QProcess& process) {
    QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (text.size() > 600)
        text = u"…"_s + text.right(600);
    return text;
}

// What the backup watches while a program runs: it is told of progress, and takes the program for hung
// when neither its output nor the file it writes grows for `answerLimit`.
struct Watch {
    const WorkProgress& progress;
    std::chrono::milliseconds answerLimit;
    QString growingFile; // may be empty
    QString likelyCause; // added to the message when the program goes silent
};

QString limitText(std::chrono::milliseconds limit) {
    return QString::number((limit.count() + 999) / 1000);
}

// Runs `program` with `arguments` and returns its standard output; throws when it cannot start, is
// killed, goes silent past the watch's limit or ends with a status other than 0. `what` says in
// Chinese what it was doing.
QByteArray run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& what, const Watch& watch) {
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        fail(u"%1失败：找不到程序 %2，请安装 PostgreSQL 的客户端程序（postgresql-client）。"_s.arg(what,
                                                                                                   program));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(executable, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        fail(u"%1失败：无法运行 %2（%3）。"_s.arg(what, executable, process.errorString()));
    QByteArray output;
    qint64 lastSign = -1;
    QElapsedTimer sinceLastSign;
    sinceLastSign.start();
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(50))
            break;
        output += process.readAllStandardOutput();
        const qint64 sign = output.size() + process.bytesAvailable() +
                            (watch.growingFile.isEmpty() ? 0 : QFileInfo(watch.growingFile).size());
        if (sign != lastSign) {
            lastSign = sign;
            sinceLastSign.restart();
        } else if (sinceLastSign.elapsed() > watch.answerLimit.count()) {
            process.kill();
            process.waitForFinished(-1);
            fail(u"%1失败：%2 在 %3 秒内没有任何进展，已被停止。%4"_s.arg(
                what, program, limitText(watch.answerLimit), watch.likelyCause));
        }
        if (watch.progress) {
            try {
                watch.progress(0, 0);
            } catch (...) { // the caller stops the backup
                process.kill();
                process.waitForFinished(-1);
                throw;
            }
        }
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit)
        fail(u"%1失败：%2 意外中止。%3"_s.arg(what, program, errorOutputOf(process)));
    if (process.exitCode() != 0)
        fail(u"%1失败：%2 以状态 %3 结束。%4"_s.arg(what, program)
                 .arg(process.exitCode())
                 .arg(errorOutputOf(process)));
    return output;
}

// The dump's table of contents must name the data of each of the five tables.
void checkDump(const QString& path, const QString& targetPath, const Watch& watch) {
    const QString what = u"检查备份“%1”"_s.arg(targetPath);
    const QString list = QString::fromUtf8(
        run(u"pg_restore"_s, {u"--list"_s, path}, QProcessEnvironment::systemEnvironment(), what, watch));
    QStringList missing;
    for (const data::Schema::Table& table : data::Schema::tables()) {
        if (!list.contains(u"TABLE DATA public %1 "_s.arg(table.name)))
            missing << table.name;
    }
    if (!missing.isEmpty())
        fail(u"%1失败：备份中缺少表“%2”的数据。"_s.arg(what, missing.join(u"”、“"_s)));
}

} // namespace

void makeServerBackup(const QString& conninfo, const QString& targetPath,
                      std::chrono::milliseconds answerLimit, const WorkProgress& progress) {
    // The staged file is made private first; pg_dump writes into it and keeps its mode.
    StagedFile dump(targetPath);
    const QString silentServer =
        u"数据库服务器“%1”可能已停止响应，请确认服务器正在运行、网络畅通后重试。"_s.arg(
            data::describeServer(conninfo));
    run(u"pg_dump"_s,
        {u"--format=custom"_s, u"--no-password"_s, u"--file="_s + dump.path(), u"--dbname="_s + conninfo},
        childEnvironment(conninfo), u"用 pg_dump 备份服务器上的数据库"_s,
        Watch{progress, answerLimit, dump.path(), silentServer});
    checkDump(dump.path(), targetPath, Watch{progress, answerLimit, {}, {}});
    syncFile(dump.path());
    dump.commit();
    syncFolder(QFileInfo(targetPath).absolutePath());
}

} // namespace quorrin::app
