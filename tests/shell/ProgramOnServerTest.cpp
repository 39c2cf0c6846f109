// The real quorrin program started on a PostgreSQL server: quorrin.conf in its application folder
// names a database made by quorrin-initdb --server, a driver plugin logs in through the login window
// and adds an employee in 员工信息, and the row is read back with plain SQL over the test server's
// own libpq connection.

#include "PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using quorrin::test::PostgresServer;

namespace {

// Each wait gets this limit afresh, so a slow run can take several times 20 seconds in all.
constexpr int kTimeoutMs = 20'000;
const QString kAdmin = u"管理员"_s;
const QString kPassword = u"Geheim12"_s;

// The program's output lines that came before `wanted`, and whether it came in time.
bool readUntil(QProcess& program, const QByteArray& wanted, QByteArrayList& lines) {
    // One deadline covers the whole search; output that keeps coming without the wanted line can't
    // extend it.
    QDeadlineTimer deadline(kTimeoutMs);
    while (!deadline.hasExpired()) {
        while (program.canReadLine()) {
            lines << program.readLine().trimmed();
            // The wanted line is itself appended before the match, so on success it is the last
            // entry.
            if (lines.last() == wanted)
                return true;
        }
        // Checked only after the buffered lines are drained, so a line printed just before the
        // program ended still counts.
        if (program.state() == QProcess::NotRunning)
            return false;
        program.waitForReadyRead(int(deadline.remainingTime()));
    }
    return false;
}

} // namespace

class ProgramOnServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A skip in initTestCase skips the test function as well.
        if (!PostgresServer::isAvailable())
            QSKIP("the PostgreSQL server programs are not installed");
    }

    void startsLogsInAndSavesARecordOnTheServer() {
        const QString database = u"program_on_server"_s;
        PostgresServer::shared().createEmptyDatabase(database);
        const QString conninfo = PostgresServer::shared().conninfo(database);

        QProcess initdb;
        initdb.start(QStringLiteral(QUORRIN_INITDB_PATH), {u"--server"_s, conninfo, u"--admin"_s, kAdmin});
        QVERIFY(initdb.waitForStarted(kTimeoutMs));
        initdb.write(kPassword.toUtf8() + '\n');
        // Ends initdb's standard input after the password line; QProcess still delivers what was
        // written before.
        initdb.closeWriteChannel();
        QVERIFY(initdb.waitForFinished(kTimeoutMs));
        QVERIFY2(initdb.exitCode() == 0, initdb.readAllStandardError().constData());
        // The same department and title that QUORRIN_DRIVER_ROW types into TxtBranch and TxtTiltle
        // below.
        PostgresServer::shared().exec(database, u"INSERT INTO 部门管理 (部门名称) VALUES ('营业部'); "
                                                u"INSERT INTO 员工职务 (员工职务) VALUES ('柜员')"_s);

        // The program finds its setting beside itself.
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(u"quorrin"_s);
        // A real copy, so the program's own folder is the temporary one that holds quorrin.conf.
        QVERIFY(QFile::copy(QStringLiteral(QUORRIN_PROGRAM), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile setting(folder.filePath(u"quorrin.conf"_s));
        QVERIFY(setting.open(QIODevice::WriteOnly));
        setting.write("server = " + conninfo.toUtf8() + "\n");
        // Flushes the setting to disk before the program starts and reads it.
        setting.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QT_PLUGIN_PATH"_s, QStringLiteral(QUORRIN_DRIVER_PLUGIN_PATH));
        // Qt loads the plugins named here while the application starts, searching QT_PLUGIN_PATH
        // too.
        environment.insert(u"QT_QPA_GENERIC_PLUGINS"_s, u"quorrinrecorddriver"_s);
        environment.insert(u"QUORRIN_DRIVER_USER"_s, kAdmin);
        environment.insert(u"QUORRIN_DRIVER_PASSWORD"_s, kPassword);
        // The driver splits this at ";" and each pair at its first "=", typing in this order:
        // "TxtCode=S100" puts S100 into TxtCode and later gives the line "saving S100".
        environment.insert(u"QUORRIN_DRIVER_ROW"_s,
                           u"TxtCode=S100;TxtName=服务器;CmbSex=女;"
                           u"CmbMarrageState=未婚;TxtBranch=营业部;TxtTiltle=柜员;TxtForID=合同工"_s);
        // Declared after the folder, so a failed check that returns early ends the process before
        // its folder is removed.
        QProcess quorrin;
        quorrin.setProcessEnvironment(environment);
        quorrin.start(program, {});
        QVERIFY(quorrin.waitForStarted(kTimeoutMs));
        QByteArrayList lines;
        // The message text is compared as the hex of its UTF-8 bytes, beginning e695b0 for 数.
        const bool saved = readUntil(quorrin, "shown " + u"数据已保存"_s.toUtf8().toHex(), lines);
        // The result is kept and checked only after the program has been stopped, so its error
        // output is complete for the failure message.
        quorrin.kill();
        quorrin.waitForFinished(kTimeoutMs);
        QVERIFY2(saved, (lines.join('\n') + '\n' + quorrin.readAllStandardError()).constData());
        QVERIFY(lines.contains("saving S100"));

        const auto rows = PostgresServer::shared().rows(
            database, u"SELECT 员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称, 原身份 FROM 员工档案"_s);
        // Must precede front(): QCOMPARE returns on a mismatch, so an empty result is never
        // dereferenced.
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.front(), (QStringList{u"S100"_s, u"服务器"_s, u"女"_s, u"未婚"_s, u"营业部"_s,
                                            u"柜员"_s, u"合同工"_s}));
    }
};

QTEST_MAIN(ProgramOnServerTest)
#include "ProgramOnServerTest.moc"
