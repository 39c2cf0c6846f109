#include "kit/export/ExportToExcel.h"

#include "AppFixture.h"
#include "FileOnly.h"
#include "data/Recordset.h"
#include "kit/database/Database.h"
#include "kit/export/ExportError.h"
#include "kit/export/SpreadsheetLauncher.h"
#include "kit/services/StatusNote.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using quorrin::app::ExportToExcel;
using quorrin::app::Message;
using quorrin::app::MessageButtons;
using quorrin::app::MessageIcon;
using quorrin::test::AppFixture;

namespace {

using quorrin::test::ColumnType;
using quorrin::test::Engine;
using quorrin::test::TestDatabase;

// A table with a column of each kind the export tells apart, typed as each engine types it.
void createSample(const AppFixture& app) {
    app.db.createTable(u"样例"_s, {{u"姓名"_s, ColumnType::Text},
                                   {u"入职时间"_s, ColumnType::DateTime},
                                   {u"年龄"_s, ColumnType::Integer},
                                   {u"工资"_s, ColumnType::Real},
                                   {u"备注"_s, ColumnType::Text}});
}

// The SQL of a text of one character given by its code, in the words of the engine under test.
// The sample with rows enough for an export that outlasts the progress dialog's delay: 员工1, 员工2 …
void createLongSample(const AppFixture& app, int rows) {
    createSample(app);
    app.db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                u"WHERE i < %1) INSERT INTO 样例 (姓名, 年龄) SELECT '员工' || i, i FROM n"_s.arg(rows));
}

QString character(int code) {
    return (TestDatabase::engineUnderTest() == Engine::Server ? u"chr(%1)"_s : u"char(%1)"_s).arg(code);
}

QJsonValue text(const QString& value) {
    return QJsonObject{{u"type"_s, u"s"_s}, {u"value"_s, value}};
}
QJsonValue number(double value) {
    return QJsonObject{{u"type"_s, u"n"_s}, {u"value"_s, value}};
}
const QJsonValue empty{QJsonValue::Null};

const QJsonArray kSampleNames{text(u"姓名"_s), text(u"入职时间"_s), text(u"年龄"_s), text(u"工资"_s),
                              text(u"备注"_s)};

// The first sheet's cells as openpyxl, an independent reader, reads them: rows of null or
// {"type", "value"}.
QJsonArray readSheet(const QString& path) {
    QProcess reader;
    reader.start(QStringLiteral(QUORRIN_OPENPYXL_PYTHON), {QStringLiteral(QUORRIN_DUMP_XLSX_SCRIPT), path});
    if (!reader.waitForFinished(-1) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0) {
        QTest::qFail(reader.readAllStandardError().constData(), __FILE__, __LINE__);
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value(u"rows"_s).toArray();
}

enum class Launch { Opens, Fails };

// While it lives, the workbooks the export would show are recorded instead, and the launcher opens
// them or fails as told.
class Launches {
public:
    explicit Launches(Launch outcome)
        : previous_(quorrin::app::setSpreadsheetLauncher(std::make_unique<Launcher>(opened, outcome))) {}
    ~Launches() { quorrin::app::setSpreadsheetLauncher(std::move(previous_)); }
    Launches(const Launches&) = delete;
    Launches& operator=(const Launches&) = delete;

    static QString failure() { return u"无法启动电子表格程序“/usr/bin/soffice”。"_s; }

    QStringList opened;

private:
    class Launcher final : public quorrin::app::SpreadsheetLauncher {
    public:
        Launcher(QStringList& opened, Launch outcome) : opened_(opened), outcome_(outcome) {}
        void open(const QString& workbookPath) override {
            opened_ << workbookPath;
            if (outcome_ == Launch::Fails)
                throw quorrin::app::ExportError(failure());
        }

    private:
        QStringList& opened_;
        Launch outcome_;
    };

    std::unique_ptr<quorrin::app::SpreadsheetLauncher> previous_;
};

enum class Given { EmptyTable, ClosedRecordset, NoRecordset };

} // namespace

Q_DECLARE_METATYPE(Given)
Q_DECLARE_METATYPE(Launch)

class ExportToExcelTest : public QObject {
    Q_OBJECT

    QTemporaryDir temporary_;

    QStringList exportedFiles() const {
        return QDir(temporary_.filePath(u"quorrin-export-%1"_s.arg(::geteuid()))).entryList(QDir::Files);
    }

private slots:
    void initTestCase() {
        // The private export folder lies under the temporary folder: this test's own.
        qputenv("TMPDIR", QFile::encodeName(temporary_.path()));
    }

    void oneRecordGivesTheNamesAndItsValues_data() {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QJsonArray>("cells");
        QTest::addColumn<bool>("fileOnly");
        QTest::newRow("text, date and time, integer, double, null")
            << u"'张三', '2023-04-05 08:09:10', 42, 1234.5, NULL"_s
            << QJsonArray{text(u"张三"_s), text(u"2023-04-05 08:09:10"_s), number(42), number(1234.5), empty}
            << false;
        QTest::newRow("date without time of day gets 00:00:00")
            << u"'李四', '1999-12-31', 0, -0.25, '备注'"_s
            << QJsonArray{text(u"李四"_s), text(u"1999-12-31 00:00:00"_s), number(0), number(-0.25),
                          text(u"备注"_s)}
            << false;
        QTest::newRow("texts as stored: spaces, lines, digits")
            << u"' 王五 ', NULL, NULL, NULL, '007' || %1 || '第二行'"_s.arg(character(10))
            << QJsonArray{text(u" 王五 "_s), empty, empty, empty, text(u"007\n第二行"_s)} << false;
        // A server's text cannot hold a NUL at all.
        QTest::newRow("a text with a NUL inside")
            << u"'前' || char(0) || '后', NULL, NULL, NULL, char(0) || 'x' || char(0)"_s
            << QJsonArray{text(u"前"_s + QChar(0) + u"后"_s), empty, empty, empty,
                          text(QChar(0) + u"x"_s + QChar(0))}
            << true;
        QTest::newRow("control characters and texts that look escaped")
            << u"'a' || %1 || 'b', NULL, NULL, NULL, '_x0041_ _x005F_ _x00_ x_'"_s.arg(character(1))
            << QJsonArray{text(u"a\u0001b"_s), empty, empty, empty, text(u"_x0041_ _x005F_ _x00_ x_"_s)}
            << false;
    }
    void oneRecordGivesTheNamesAndItsValues() {
        QFETCH(QString, values);
        QFETCH(QJsonArray, cells);
        QFETCH(bool, fileOnly);
        if (fileOnly)
            QUORRIN_QSKIP_UNLESS_FILE("a NUL inside a text");
        AppFixture app;
        createSample(app);
        app.db.exec(u"INSERT INTO 样例 (姓名, 入职时间, 年龄, 工资, 备注) VALUES ("_s + values + u')');
        const Launches launches(Launch::Opens);
        const auto recordset = quorrin::app::OpenRecordset(u"样例"_s);

        ExportToExcel(recordset.get());

        QCOMPARE(launches.opened.size(), 1);
        QCOMPARE(readSheet(launches.opened.front()), (QJsonArray{kSampleNames, cells}));
        QVERIFY(recordset->eof());
        QCOMPARE(app.messages.shown(), std::vector<Message>{});
    }

    // From the first record whatever the position, in the recordset's order; left after the last.
    void everyRecordFromTheFirst() {
        AppFixture app;
        createSample(app);
        app.db.exec(u"INSERT INTO 样例 (姓名, 入职时间, 年龄, 工资, 备注) VALUES "
                    u"('甲', '2020-01-01 00:00:00', 1, 1.5, NULL), "
                    u"('乙', NULL, 2, NULL, '二'), ('丙', '2020-03-03 03:03:03', 3, 3.5, '三')"_s);
        const Launches launches(Launch::Opens);
        const auto recordset = quorrin::app::OpenRecordset(u"样例"_s);
        recordset->moveLast();

        ExportToExcel(recordset.get());

        QCOMPARE(launches.opened.size(), 1);
        QCOMPARE(readSheet(launches.opened.front()),
                 (QJsonArray{
                     kSampleNames,
                     QJsonArray{text(u"甲"_s), text(u"2020-01-01 00:00:00"_s), number(1), number(1.5), empty},
                     QJsonArray{text(u"乙"_s), empty, number(2), empty, text(u"二"_s)},
                     QJsonArray{text(u"丙"_s), text(u"2020-03-03 03:03:03"_s), number(3), number(3.5),
                                text(u"三"_s)}}));
        QVERIFY(recordset->eof());
        QVERIFY(!recordset->bof());
        QCOMPARE(recordset->currentIndex(), -1);
    }

    // A long export from a grid on the shared connection (a keyset cursor): every row in the cursor's
    // order, a row deleted elsewhere as an empty row, a row added elsewhere left out; the progress
    // dialog's 取消 ends it with nothing opened and no file left.
    void longExportOfACursor_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("取消 in the progress dialog") << true;
    }
    void longExportOfACursor() {
        QFETCH(bool, cancel);
        constexpr int Rows = 20'500;
        AppFixture app;
        createLongSample(app, Rows);
        const Launches launches(Launch::Opens);
        quorrin::data::Recordset cursor;
        quorrin::app::openOnDbConn(cursor, quorrin::data::Source::table(u"样例"_s),
                                   quorrin::data::LockType::Optimistic);
        app.db.exec(u"DELETE FROM 样例 WHERE 年龄 = 2; INSERT INTO 样例 (姓名) VALUES ('别处')"_s);
        QTimer pressCancel; // runs while the export waits in the event loop
        QObject::connect(&pressCancel, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(window))
                    if (auto* button = progress->findChild<QPushButton*>();
                        button && button->text() == u"取消"_s)
                        button->click();
        });
        if (cancel)
            pressCancel.start(0);
        const QStringList filesBefore = exportedFiles();

        ExportToExcel(&cursor);

        QCOMPARE(app.messages.shown(), std::vector<Message>{});
        QVERIFY(cursor.eof());
        if (cancel) {
            QCOMPARE(launches.opened, QStringList());
            QCOMPARE(exportedFiles(), filesBefore);
            return;
        }
        QCOMPARE(launches.opened.size(), 1);
        const QJsonArray rows = readSheet(launches.opened.front());
        QCOMPARE(rows.size(), Rows + 1);
        QCOMPARE(rows.at(1).toArray().at(0), text(u"员工1"_s));
        QCOMPARE(rows.at(2).toArray().at(0), empty);
        QCOMPARE(rows.at(Rows).toArray().at(0), text(u"员工%1"_s.arg(Rows)));
    }

    // All rows written is not the end of a long export: completing the workbook takes a while more.
    // The progress dialog at its maximum meanwhile stays as it is, with its 取消, and goes with the end.
    void progressDialogAtItsMaximumStaysUntilTheEnd() {
        constexpr int Rows = 20'500;
        AppFixture app;
        createLongSample(app, Rows);
        const Launches launches(Launch::Opens);
        const auto recordset = quorrin::app::OpenRecordset(u"样例"_s);
        QList<int> valuesAfterMaximum;
        QTimer reachMaximum; // runs while the export waits in the event loop
        QObject::connect(&reachMaximum, &QTimer::timeout, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(window)) {
                    progress->setValue(progress->maximum());
                    valuesAfterMaximum << progress->value() - progress->maximum();
                }
        });
        reachMaximum.start(0);

        ExportToExcel(recordset.get());

        QVERIFY(!valuesAfterMaximum.isEmpty());
        QCOMPARE(valuesAfterMaximum, QList<int>(valuesAfterMaximum.size(), 0));
        QCOMPARE(launches.opened.size(), 1);
        const auto dialogs = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(dialogs.begin(), dialogs.end(),
                             [](QWidget* window) { return qobject_cast<QProgressDialog*>(window); }));
        QCOMPARE(app.messages.shown(), std::vector<Message>{});
    }

    void nothingToExportDoesNothing_data() {
        QTest::addColumn<Given>("given");
        QTest::newRow("empty table") << Given::EmptyTable;
        QTest::newRow("closed recordset") << Given::ClosedRecordset;
        QTest::newRow("no recordset") << Given::NoRecordset;
    }
    void nothingToExportDoesNothing() {
        QFETCH(Given, given);
        AppFixture app;
        createSample(app);
        const Launches launches(Launch::Opens);
        const QStringList filesBefore = exportedFiles();
        std::unique_ptr<quorrin::data::Recordset> recordset;
        if (given != Given::NoRecordset)
            recordset = quorrin::app::OpenRecordset(u"样例"_s);
        if (given == Given::ClosedRecordset)
            recordset->close();

        ExportToExcel(recordset.get());

        QCOMPARE(launches.opened, QStringList{});
        QCOMPARE(app.messages.shown(), std::vector<Message>{});
        QCOMPARE(exportedFiles(), filesBefore);
    }

    // Far more rows than a sheet of the old format held: all of them, in order.
    void moreThan32768RowsAreAllExported() {
        constexpr int Rows = 33'000;
        AppFixture app;
        app.db.createTable(u"大表"_s, {{u"编号"_s, ColumnType::Integer}, {u"名称"_s, ColumnType::Text}});
        app.db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                    u"INSERT INTO 大表 (编号, 名称) SELECT i, '员工' || i FROM n"_s.arg(Rows));
        const Launches launches(Launch::Opens);
        const auto recordset = quorrin::app::OpenRecordset(u"大表"_s);

        ExportToExcel(recordset.get());

        QCOMPARE(app.messages.shown(), std::vector<Message>{});
        QCOMPARE(launches.opened.size(), 1);
        QJsonArray expected{QJsonArray{text(u"编号"_s), text(u"名称"_s)}};
        for (int i = 1; i <= Rows; ++i)
            expected.append(QJsonArray{number(i), text(u"员工"_s + QString::number(i))});
        const QJsonArray sheet = readSheet(launches.opened.front());
        QCOMPARE(sheet.size(), Rows + 1);
        QCOMPARE(sheet, expected);
        QVERIFY(recordset->eof());
    }

    // The workbook is written; only showing it fails, and the launcher's own sentence says why.
    void failingLauncherShowsItsMessage() {
        AppFixture app;
        createSample(app);
        app.db.exec(u"INSERT INTO 样例 (姓名, 年龄) VALUES ('张三', 30)"_s);
        const Launches launches(Launch::Fails);
        const auto recordset = quorrin::app::OpenRecordset(u"样例"_s);

        ExportToExcel(recordset.get());

        QCOMPARE(app.messages.shown(), (std::vector<Message>{{Launches::failure(), u"Quorrin"_s,
                                                              MessageIcon::None, MessageButtons::Ok}}));
        QCOMPARE(launches.opened.size(), 1);
        QCOMPARE(readSheet(launches.opened.front()),
                 (QJsonArray{kSampleNames, QJsonArray{text(u"张三"_s), empty, number(30), empty, empty}}));
        QVERIFY(recordset->eof());
    }

    // Whether the spreadsheet comes up or not, a note that needs no answer says where the workbook is:
    // its whole path, which a later export replaces; an export of nothing leaves no note behind.
    void noteSaysWhereTheWorkbookIs_data() {
        QTest::addColumn<Launch>("launch");
        QTest::newRow("the spreadsheet is started") << Launch::Opens;
        QTest::newRow("the spreadsheet fails") << Launch::Fails;
    }
    void noteSaysWhereTheWorkbookIs() {
        QFETCH(Launch, launch);
        AppFixture app;
        createSample(app);
        app.db.exec(u"INSERT INTO 样例 (姓名, 年龄) VALUES ('张三', 30)"_s);
        QStringList notes;
        const quorrin::app::StatusNoteShower previous =
            quorrin::app::setStatusNoteShower([&](const QString& note) { notes << note; });
        const Launches launches(launch);
        const auto recordset = quorrin::app::OpenRecordset(u"样例"_s);

        ExportToExcel(recordset.get());
        ExportToExcel(recordset.get());
        app.db.exec(u"DELETE FROM 样例"_s);
        ExportToExcel(quorrin::app::OpenRecordset(u"样例"_s).get());
        quorrin::app::setStatusNoteShower(previous);

        QCOMPARE(launches.opened.size(), 2);
        const QString first = QFileInfo(launches.opened.at(0)).absoluteFilePath();
        const QString second = QFileInfo(launches.opened.at(1)).absoluteFilePath();
        QVERIFY(QFileInfo::exists(first));
        QCOMPARE(notes, (QStringList{QString(), u"已导出到 "_s + first, QString(), u"已导出到 "_s + second}));
        QCOMPARE(quorrin::app::currentStatusNote(), u"已导出到 "_s + second);
    }
};

QTEST_MAIN(ExportToExcelTest)
#include "ExportToExcelTest.moc"
