// The real quorrin program killed (SIGKILL) while a clerk saves through its evaluation window, and
// while it makes a backup. The built executable runs in an application folder of its own on the
// offscreen platform; the driver plugin (ProgramDriver.cpp) is the clerk's hands. Afterwards the file
// is sound and holds every save whose "数据已保存" had been shown, and no half-written backup has the
// backup's name.

#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "WriterProcess.h"
#include "passwords/PasswordHash.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;
using quorrin::test::TestDatabase;

namespace quorrin::faults {

namespace {

const QString kUser = u"clerk"_s;
const QString kPassword = u"secret1"_s;
const QString kSaved = u"数据已保存"_s;
// Each round kills the program after this many saves were shown as done.
constexpr int kSavesBeforeEachKill[] = {25, 60};
constexpr int kSavesBeforeTheBackup = 10;
// Numbers of the rounds' saves lie this far apart, so that they never meet.
constexpr int kNumbersPerRound = 100'000;
constexpr std::chrono::milliseconds kLineTimeout{30'000};
constexpr std::chrono::milliseconds kBackupTimeout{30'000};

// A finished backup's name, and the name of one being written.
const QRegularExpression kBackupName(u"^\\d{14}数据库备份\\.mdb$"_s);
const QRegularExpression kStagedBackupName(u"^\\d{14}数据库备份\\.mdb\\..+$"_s);

// The built program, copied into the case's application folder (it finds its database beside it),
// with the account the driver logs in with.
class RealProgram {
public:
    explicit RealProgram(const TestDatabase& db) {
        db.exec(u"INSERT INTO 管理用户 VALUES ('%1', '%2', 'Administrators')"_s.arg(
            kUser, accounts::PasswordHash::hash(kPassword)));
        program_ = db.applicationFolder() + u"/quorrin"_s;
        copied_ = QFile::copy(QStringLiteral(QUORRIN_PROGRAM), program_) &&
                  QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    bool isCopied() const { return copied_; }

    std::unique_ptr<ChildProcess> start(int firstNumber,
                                        std::optional<int> backupAfter = std::nullopt) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"QT_PLUGIN_PATH"_s, QStringLiteral(QUORRIN_DRIVER_PLUGIN_PATH));
        environment.insert(u"QT_QPA_GENERIC_PLUGINS"_s, u"quorrinfaultdriver"_s);
        environment.insert(u"QUORRIN_DRIVER_USER"_s, kUser);
        environment.insert(u"QUORRIN_DRIVER_PASSWORD"_s, kPassword);
        environment.insert(u"QUORRIN_DRIVER_FIRST"_s, QString::number(firstNumber));
        if (backupAfter)
            environment.insert(u"QUORRIN_DRIVER_BACKUP_AFTER"_s, QString::number(*backupAfter));
        return std::make_unique<ChildProcess>(program_, QStringList(), environment);
    }

private:
    QString program_;
    bool copied_ = false;
};

// Follows the driver's lines: a save counts as done once its "数据已保存" was shown. Any other message
// is a failure of the case, kept for its message.
class SaveWatcher {
public:
    explicit SaveWatcher(SaveLog& saves) : saves_(saves) {}

    void follow(const QByteArray& line) {
        if (line.startsWith("saving ")) {
            saving_ = QString::fromUtf8(line.mid(7));
        } else if (line.startsWith("shown ")) {
            const QString text = QString::fromUtf8(QByteArray::fromHex(line.mid(6)));
            if (text == kSaved && !saving_.isEmpty()) {
                saves_.acknowledge(saving_);
                saving_.clear();
                ++acknowledged_;
            } else {
                unexpected_ << text;
            }
        }
    }
    void follow(const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines)
            follow(line);
    }

    int acknowledged() const { return acknowledged_; }
    const QStringList& unexpected() const { return unexpected_; }

private:
    SaveLog& saves_;
    QString saving_;
    int acknowledged_ = 0;
    QStringList unexpected_;
};

QStringList entriesLike(const QString& folder, const QRegularExpression& name) {
    return QDir(folder).entryList(QDir::Files).filter(name);
}

// Rows the size of a branch's year of evaluations and more, so that a backup takes a while.
void fillDatabase(const TestDatabase& db) {
    db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
            "INSERT INTO 部门管理 SELECT printf('%05d ', i) || hex(randomblob(1200)) FROM n"_s);
}

class ProgramFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    void killedWhileSavingThroughItsWindow() {
        TestDatabase db;
        const RealProgram quorrin(db);
        QVERIFY(quorrin.isCopied());
        SaveLog saves(u"员工评价"_s, u"员工编号"_s);
        int first = 1;
        for (const int savesBeforeKill : kSavesBeforeEachKill) {
            SaveWatcher watcher(saves);
            const auto program = quorrin.start(first);
            while (watcher.acknowledged() < savesBeforeKill && watcher.unexpected().isEmpty()) {
                const std::optional<QByteArray> line = program->readLine(kLineTimeout);
                QVERIFY2(line, qPrintable(program->diagnostics()));
                watcher.follow(*line);
            }
            // Lines already on their way were shown before the kill too.
            watcher.follow(program->kill());
            QVERIFY_SURVIVED(db, saves);
            QVERIFY2(watcher.unexpected().isEmpty(), qPrintable(watcher.unexpected().join(u" | "_s)));
            first += kNumbersPerRound;
        }
    }

    void killedDuringABackup() {
        TestDatabase db;
        fillDatabase(db);
        const RealProgram quorrin(db);
        QVERIFY(quorrin.isCopied());
        SaveLog saves(u"员工评价"_s, u"员工编号"_s);
        SaveWatcher watcher(saves);
        const auto program = quorrin.start(1, kSavesBeforeTheBackup);
        for (std::optional<QByteArray> line; line != "backing up";) {
            line = program->readLine(kLineTimeout);
            QVERIFY2(line, qPrintable(program->diagnostics()));
            watcher.follow(*line);
        }
        QCOMPARE(watcher.acknowledged(), kSavesBeforeTheBackup);

        // Killed once the copy has begun to reach its file, before it is complete.
        const QString folder = db.applicationFolder();
        const qint64 databaseSize = QFileInfo(db.filePath()).size();
        const QDeadlineTimer patience(kBackupTimeout);
        for (;; QThread::usleep(200)) {
            const QStringList staged = entriesLike(folder, kStagedBackupName);
            const bool copying = std::any_of(staged.begin(), staged.end(), [&](const QString& name) {
                return QFileInfo(folder + u'/' + name).size() > databaseSize / 4;
            });
            if (copying || !entriesLike(folder, kBackupName).isEmpty() || patience.hasExpired() ||
                !program->isRunning())
                break;
        }
        watcher.follow(program->kill());
        QVERIFY_SURVIVED(db, saves);
        QVERIFY2(watcher.unexpected().isEmpty(), qPrintable(watcher.unexpected().join(u" | "_s)));
        // A backup under its final name is a complete one.
        for (const QString& backup : entriesLike(folder, kBackupName)) {
            QCOMPARE(queryFile(folder + u'/' + backup, u"PRAGMA integrity_check"_s), u"ok"_s);
            QCOMPARE(queryFile(folder + u'/' + backup, u"SELECT count(*) FROM 部门管理"_s), u"12000"_s);
        }
        QVERIFY2(!entriesLike(folder, kStagedBackupName).isEmpty(), "the backup ended before the kill");
    }
};

} // namespace

std::unique_ptr<QObject> programFaults() {
    return std::make_unique<ProgramFaults>();
}

} // namespace quorrin::faults

#include "ProgramFaults.moc"
