/*
 * Runs steps that succeed or throw through guardData and checks what becomes of each exception.
 * The table-driven test pairs every kind of failure with the default handling or a handler of its
 * own; two smaller tests cover a handler that ignores data errors and the base type that data and
 * export errors share. A scripted message box and a program-end recorder are set up before the
 * step runs, and the tests then read from them what was shown and how the program was told to end.
 */
#include "kit/windowkit/DataGuard.h"

#include "ProgramEndRecorder.h"
#include "ScriptedMessageBox.h"
#include "data/DbError.h"
#include "kit/export/ExportError.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using quorrin::app::Message;
using quorrin::app::MessageIcon;
using quorrin::data::DbError;
namespace ErrorNumber = quorrin::data::ErrorNumber;

namespace {

using Step = std::function<void()>;
// Picks the guardData overload a row calls: Default passes the step alone, Own adds a callback
// that receives the DbError.
enum class Handler { Default, Own };

// The lambda holds its own copy of the error, because a row's step runs long after failures_data()
// has returned and its locals are gone.
Step throwing(const DbError& error) {
    return [error] { throw error; };
}

} // namespace

// QTest keeps the cells of a data table as meta-type values, so the types used as columns have to
// be known to the meta-type system.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Handler)
Q_DECLARE_METATYPE(quorrin::app::Message)

class DataGuardTest : public QObject {
    Q_OBJECT

private slots:
    // What each kind of failure of a step leads to: whether the step counts as done, what is shown, to
    // whom a data-layer error goes, and whether the program ends.
    void failures_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<Handler>("handler");
        QTest::addColumn<bool>("ranToEnd");
        QTest::addColumn<std::vector<Message>>("shown");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<std::vector<int>>("exitCodes");

        const DbError refusal(ErrorNumber::ConstraintViolation, u"表“部门管理”中已有这个部门名称。"_s);
        const Message refusalShown{refusal.description(), u"Quorrin"_s, MessageIcon::None};
        const QString exportText = u"无法创建工作簿文件“/tmp/x.xlsx”。"_s;
        const Message exportShown{exportText, u"Quorrin"_s, MessageIcon::None};
        const Step exportFails = [exportText] { throw quorrin::app::ExportError(exportText); };
        // A std::logic_error carries plain bytes. The message expected below is the same text as a
        // QString, so the bytes of what() must be read as UTF-8 on the way to the box.
        const Step somethingElseFails = [] { throw std::logic_error("程序内部的错误"); };
        const Message untrappedShown{u"程序内部的错误"_s, u"Quorrin"_s, MessageIcon::Error};

        QTest::newRow("a step that runs to its end") << Step([] {}) << Handler::Default << true
                                                     << std::vector<Message>{} << false << std::vector<int>{};
        QTest::newRow("a data error, shown")
            << throwing(refusal) << Handler::Default << false << std::vector<Message>{refusalShown} << false
            << std::vector<int>{};
        QTest::newRow("a data error, to the window's own handling")
            << throwing(refusal) << Handler::Own << false << std::vector<Message>{} << true
            << std::vector<int>{};
        QTest::newRow("an export error, shown")
            << exportFails << Handler::Default << false << std::vector<Message>{exportShown} << false
            << std::vector<int>{};
        QTest::newRow("an export error, shown beside an own handling")
            << exportFails << Handler::Own << false << std::vector<Message>{exportShown} << false
            << std::vector<int>{};
        QTest::newRow("any other error, untrapped")
            << somethingElseFails << Handler::Default << false << std::vector<Message>{untrappedShown}
            << false << std::vector<int>{1};
        QTest::newRow("any other error, untrapped past an own handling")
            << somethingElseFails << Handler::Own << false << std::vector<Message>{untrappedShown} << false
            << std::vector<int>{1};
        // The wording of bad_alloc's what() is up to the standard library, so the expected text is
        // asked of a second bad_alloc instead of being written out.
        QTest::newRow("memory running out, untrapped")
            << Step([] { throw std::bad_alloc(); }) << Handler::Default << false
            << std::vector<Message>{{QString::fromUtf8(std::bad_alloc().what()), u"Quorrin"_s,
                                     MessageIcon::Error}}
            << false << std::vector<int>{1};
    }

    void failures() {
        QFETCH(Step, step);
        QFETCH(Handler, handler);
        quorrin::test::ScriptedMessageBox box;
        quorrin::test::ProgramEndRecorder programEnd;
        // Stays empty unless the window's own handler is called, so it records both that the call
        // happened and which error number arrived.
        std::optional<std::int32_t> handledNumber;

        const bool ranToEnd = handler == Handler::Default
                                  ? quorrin::app::guardData(step)
                                  : quorrin::app::guardData(
                                        step, [&](const DbError& error) { handledNumber = error.number(); });

        QTEST(ranToEnd, "ranToEnd");
        QTEST(box.shown(), "shown");
        QTEST(handledNumber.has_value(), "handled");
        // Only the row with a data error and an own handler gets here, and its step throws a
        // ConstraintViolation.
        if (handledNumber)
            QCOMPARE(*handledNumber, ErrorNumber::ConstraintViolation);
        QTEST(programEnd.exitCodes(), "exitCodes");
    }

    void ignoredDataErrorShowsNothing() {
        quorrin::test::ScriptedMessageBox box;
        quorrin::test::ProgramEndRecorder programEnd;
        const bool ranToEnd =
            quorrin::app::guardData(throwing(DbError(ErrorNumber::NoCurrentRecord, u"当前没有记录。"_s)),
                                    quorrin::app::ignoreDbError);
        // An ignored error still counts as a step that did not finish, so a caller can tell it
        // from success.
        QVERIFY(!ranToEnd);
        QVERIFY(box.shown().empty());
        QVERIFY(!programEnd.ended());
    }

    // Both kinds of error the windows show are one type with one description.
    void dataAndExportErrorsShareTheirBase() {
        const DbError dbError(ErrorNumber::DiskFull, u"磁盘已满。"_s);
        const quorrin::Error& asError = dbError;
        // Read through the base reference, description() gives the QString and what() the same
        // text as UTF-8 bytes.
        QCOMPARE(asError.description(), u"磁盘已满。"_s);
        QCOMPARE(QString::fromUtf8(asError.what()), u"磁盘已满。"_s);
        const quorrin::app::ExportError exportError(u"导出失败。"_s);
        QCOMPARE(static_cast<const quorrin::Error&>(exportError).description(), u"导出失败。"_s);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    DataGuardTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DataGuardTest.moc"
