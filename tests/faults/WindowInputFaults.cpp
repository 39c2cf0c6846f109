// Hostile text through the windows: every row of BadInputs.h, and texts made at and over each box's
// limit, pasted into the text boxes of the record, evaluation, list and account windows and of the
// query windows. Each is stored as the window stores it (as pasted and cut at the box's own limit; the
// account window trims), shown again by the window once it is loaded again, found by the query windows
// by equality with what their box holds (trimmed), and none changes a statement: every other row and
// the schema stay as they were.
//
// Every case checks the texts held and stored last, against what the box should keep of the paste.

#include "AppFixture.h"
#include "BadInputs.h"
#include "ChildControl.h"
#include "ExactText.h"
#include "FaultChecks.h"
#include "FaultLedger.h"
#include "FaultSuite.h"
#include "FileContents.h"
#include "PastedText.h"
#include "accounts/FrmAddUsers.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "evaluations/FrmQueryComment.h"
#include "evaluations/FrmQueryPB.h"
#include "evaluations/FrmWorkComment.h"
#include "kit/windowkit/DataGrid.h"
#include "lists/ListWindows.h"
#include "passwords/PasswordHash.h"
#include "records/FrmQueryRecord.h"
#include "records/FrmRecord.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using quorrin::app::Message;
using quorrin::app::MessageIcon;
using quorrin::test::AppFixture;
using quorrin::test::child;
using quorrin::test::TestDatabase;

namespace quorrin::faults {

namespace {

// ---- The rows --------------------------------------------------------------------------------------

// A row of the window cases: a text of BadInputs.h, or one made for each box from its limit.
struct WindowInput {
    QString name;
    QString text;
    QString (*make)(int limit) = nullptr;

    // Boxes without a limit of their own take the texts made for this one, and keep them whole.
    static constexpr int kSampleLimit = 64;

    QString textFor(const Box& box) const {
        if (!make)
            return text;
        return make(box.limit > 0 ? box.limit : kSampleLimit);
    }
};

const std::vector<WindowInput>& windowInputs() {
    static const std::vector<WindowInput> all = [] {
        std::vector<WindowInput> inputs;
        for (const BadInput& input : badInputs())
            inputs.push_back({QString::fromUtf8(input.name), input.text});
        for (const LimitInput& input : limitInputs())
            inputs.push_back({QString::fromUtf8(input.name), {}, input.make});
        return inputs;
    }();
    return all;
}

void addInputColumn() {
    QTest::addColumn<int>("input");
}

void addInputRows() {
    addInputColumn();
    for (std::size_t input = 0; input < windowInputs().size(); ++input)
        QTest::newRow(qPrintable(windowInputs()[input].name)) << int(input);
}

// A text pasted into a box, and what the box should keep of it.
struct Paste {
    Box box;
    QString text;

    QString kept() const { return keptByPaste(text, box.limit); }
};
using Pastes = std::vector<Paste>;

QStringList keptBy(const Pastes& pastes) {
    QStringList kept;
    for (const Paste& paste : pastes)
        kept << paste.kept();
    return kept;
}

// The row's text, or `filler` where the window would refuse what the box keeps of it as blank.
QString unlessBlank(const Paste& paste, const QString& filler) {
    return paste.kept().trimmed().isEmpty() ? filler : paste.text;
}

// ---- The file --------------------------------------------------------------------------------------

// Rows that a pattern, a trimmed or a cut comparison would find too, in every table.
const QStringList kNeighbours = {u"甲"_s, u"a"_s, u"100"_s};

void addNeighbours(const TestDatabase& db) {
    for (const QString& value : kNeighbours)
        db.exec(
            u"INSERT INTO 管理用户 VALUES ('%1', 'p', 'Guest');"
            "INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称, 原身份) VALUES ('%1', "
            "'%1', '女', '未婚', '营业部', '柜员', '%1');"
            "INSERT INTO 员工评价 VALUES ('%1', '%1', '营业部', '2024-01-02 00:00:00', '', '', '', '', '%1', "
            "'%1', 0);"
            "INSERT INTO 部门管理 VALUES ('%1'); INSERT INTO 员工职务 VALUES ('%1')"_s.arg(value));
}

const QStringList& columnsOf(const QString& table) {
    for (const data::Schema::Table& each : data::Schema::tables())
        if (each.name == table)
            return each.columns;
    qFatal("no table %s", qPrintable(table));
}

// The texts of `columns` in the row of `table` added last, exactly; empty when the table has none.
QStringList lastRow(const TestDatabase& db, const QString& table, const QStringList& columns) {
    QStringList hexes;
    for (const QString& column : columns)
        hexes << u"hex(\"%1\")"_s.arg(column);
    const auto rows = decodedRows(
        db, u"SELECT %1 FROM \"%2\" ORDER BY rowid DESC LIMIT 1"_s.arg(hexes.join(u", "_s), table));
    return rows.empty() ? QStringList() : rows.front();
}

QStringList sortedFingerprints(QStringList texts) {
    std::sort(texts.begin(), texts.end());
    return fingerprints(texts);
}

// The values of `column` in the rows whose `column` equals `text` as the database compares.
QStringList rowsEqualTo(const TestDatabase& db, const QString& table, const QString& column,
                        const QString& text) {
    QStringList values;
    for (const QStringList& row : decodedRows(
             db, u"SELECT hex(\"%1\") FROM \"%2\" WHERE \"%1\" = %3"_s.arg(column, table, textLiteral(text))))
        values << row.front();
    return sortedFingerprints(values);
}

// ---- The windows -----------------------------------------------------------------------------------

const Message kSaved{u"数据已保存"_s, u"保存成功"_s, MessageIcon::None};

void click(const QWidget& window, const char* button) {
    child<QPushButton>(&window, button)->click();
}

QWidget& boxIn(const QWidget& window, const Box& box) {
    return *child<QWidget>(&window, box.name);
}

// Pastes each text into its box of `window`.
void pasteAll(const QWidget& window, const Pastes& pastes) {
    for (const Paste& paste : pastes)
        pasteInto(boxIn(window, paste.box), paste.text);
}

QStringList heldIn(const QWidget& window, const Pastes& pastes) {
    QStringList held;
    for (const Paste& paste : pastes)
        held << textOf(boxIn(window, paste.box));
    return held;
}

// Loads the window again and moves past the neighbours to the row added last.
void reloadOnTheNewRow(app::ChildWindow& window, QMdiArea& area, const char* returnButton) {
    click(window, returnButton);
    window.showIn(area);
    for (qsizetype i = 0; i < kNeighbours.size(); ++i)
        click(window, "CmdMove");
}

// What a query window found, against the rows whose `column` equals what its box held, trimmed.
struct QueryOutcome {
    QString held;
    QStringList found;
    QStringList expected;
    QString count; // the count the window shows, where it shows one
};

// Runs the query of `window` on what `box` holds, which must already be pasted.
QueryOutcome runQuery(const QWidget& window, const Box& box, const char* grid, const TestDatabase& db,
                      const QString& table, const QString& column) {
    QueryOutcome outcome;
    outcome.held = textOf(boxIn(window, box));
    click(window, "CmdQuery");
    QStringList found;
    if (const data::Recordset* rows = child<app::DataGrid>(&window, grid)->recordset()) {
        const int index = rows->fieldIndex(column);
        for (long row = 0; row < rows->recordCount(); ++row)
            found << rows->cellAt(row, index).toValue().toText();
    }
    outcome.found = sortedFingerprints(found);
    outcome.expected = rowsEqualTo(db, table, column, outcome.held.trimmed());
    if (const auto* count = window.findChild<QLabel*>(u"LblCount"_s))
        outcome.count = count->text();
    return outcome;
}

// ---- The record window -----------------------------------------------------------------------------

// What the save refuses in a box: the table an empty 性别, 婚姻状况, 所在部门 or 职称, the window a blank
// 原身份. The box's filler is pasted instead, so that the row is stored.
enum class Rule { None, NotEmpty, NotBlank };

struct RecordBox {
    Box box;
    int ordinal; // in 员工档案; 排班 is the last
    Rule rule = Rule::None;
    const char* filler = "";
};

const std::vector<RecordBox>& recordBoxes() {
    static const std::vector<RecordBox> all = {
        {{"TxtCode", 10}, 0},
        {{"TxtName", 10}, 1},
        {{"CmbSex"}, 2, Rule::NotEmpty, "男"},
        {{"TxtPlace", 20}, 3},
        {{"TxtEdu", 10}, 5},
        {{"TxtSubject", 20}, 6},
        {{"TxtIDCard", 18}, 7},
        {{"CmbMarrageState"}, 8, Rule::NotEmpty, "已婚"},
        {{"TxtPolity", 20}, 9},
        {{"TxtTel", 12}, 10},
        {{"TxtPostCode", 6}, 11},
        {{"TxtEmail", 20}, 12},
        {{"TxtAddress", 200}, 13},
        {{"TxtBranch"}, 16, Rule::NotEmpty, "营业部"},
        {{"TxtTiltle"}, 18, Rule::NotEmpty, "柜员"},
        {{"TxtForID", 20}, 20, Rule::NotBlank, "工人"},
        {{"TxtForTitle", 20}, 21},
        {{"TxtForUnit", 40}, 22},
        {{"TxtWork", 0, true}, 24},
        {{"TxtBeiZhu", 0, true}, 25},
        {{"comPb"}, 26},
    };
    return all;
}

Paste recordPaste(const WindowInput& input, const RecordBox& box) {
    Paste paste{box.box, input.textFor(box.box)};
    const QString filler = QString::fromUtf8(box.filler);
    if (box.rule == Rule::NotBlank)
        paste.text = unlessBlank(paste, filler);
    else if (box.rule == Rule::NotEmpty && paste.kept().isEmpty())
        paste.text = filler;
    return paste;
}

QStringList recordColumns() {
    QStringList columns;
    for (const RecordBox& box : recordBoxes())
        columns << columnsOf(u"员工档案"_s).at(box.ordinal);
    return columns;
}

// The conditions of the employee query: the check box, and the record box whose text its own box is
// given (TxtCode and TxtName, which the query has too, at the same limit).
struct EmployeeCondition {
    const char* checkBox;
    std::size_t recordBox;
};
const EmployeeCondition kEmployeeConditions[] = {{"ChkCode", 0}, {"ChkName", 1}};

// The employee query on one condition: its check box ticked alone, `paste` in its box.
QueryOutcome queryEmployees(const records::FrmQueryRecord& query, const TestDatabase& db,
                            const EmployeeCondition& condition, const Paste& paste) {
    for (QCheckBox* box : query.findChildren<QCheckBox*>())
        box->setChecked(box->objectName() == QLatin1String(condition.checkBox));
    pasteInto(boxIn(query, paste.box), paste.text);
    return runQuery(query, paste.box, "VSDataRecord", db, u"员工档案"_s,
                    recordColumns().at(qsizetype(condition.recordBox)));
}

// ---- The evaluation windows ------------------------------------------------------------------------

const Box kEvaluationCode{"CmbCode"}; // in the entry window and in the evaluation query
const Box kEvaluationRemarks{"TxtBeiZhu", 0, true};
const Box kStarLevel{"comPb"};

// ---- The list windows ------------------------------------------------------------------------------

struct ListInstance {
    const char* table;
    const char* column;
    std::unique_ptr<lists::ListWindow> (*make)();
};

const std::vector<ListInstance>& listInstances() {
    static const std::vector<ListInstance> all = {{"部门管理", "部门名称", &lists::makeFrm部门管理},
                                                  {"员工职务", "员工职务", &lists::makeFrm员工职务}};
    return all;
}

const Box kListName{"txtFields(0)"};

// ---- The account window ----------------------------------------------------------------------------

const Box kUserName{"TxtUserName", 15};
const Box kPassword{"TxtPassWord", 10};
const Box kConfirmation{"TxtOkPwd", 10};
const Box kPrivilege{"CmbPopedom"};

const Message kAdded{u"用户添加成功"_s, u"添加成功"_s, MessageIcon::None};
const Message kNameExists{u"用户已存在 "_s, u"提示信息"_s, MessageIcon::Information};

const QString kHashed = u"a hash of the password"_s;

// A stored account as a case compares it: the name, whether 用户口令 is a hash of the password (and
// not the password), the privilege.
QStringList accountAsStored(const QStringList& row, const QString& password) {
    if (row.isEmpty())
        return {};
    const bool hashed = row.at(1) != password && accounts::PasswordHash::verify(row.at(1), password);
    return {fingerprint(row.at(0)), hashed ? kHashed : u"no hash of the password"_s, fingerprint(row.at(2))};
}

// ---- The cases -------------------------------------------------------------------------------------

class WindowInputFaults : public FaultCases {
    Q_OBJECT

private Q_SLOTS:
    // Every text box of the record window in one saved row; then the row loaded again, and found by
    // the employee query by its code and by its name.
    void recordWindowStoresWhatWasPasted_data() { addInputRows(); }
    void recordWindowStoresWhatWasPasted() {
        QFETCH(int, input);
        const WindowInput& row = windowInputs()[std::size_t(input)];
        Pastes pastes;
        for (const RecordBox& box : recordBoxes())
            pastes.push_back(recordPaste(row, box));
        AppFixture app;
        addNeighbours(app.db);
        const FileContents before(app.db);
        SaveLog saves(u"员工档案"_s, u"员工编号"_s);

        records::FrmRecord window;
        window.showIn(app.mdiArea());
        click(window, "CmdAdd");
        pasteAll(window, pastes);
        const QString code = textOf(boxIn(window, pastes.front().box));
        click(window, "CmdSave");
        QCOMPARE(app.messages.shown(), std::vector<Message>{kSaved});
        saves.acknowledge(code);
        const QStringList stored = lastRow(app.db, u"员工档案"_s, recordColumns());

        reloadOnTheNewRow(window, app.mdiArea(), "CmdRetrun");
        QCOMPARE(fingerprints(heldIn(window, pastes)), fingerprints(stored));

        records::FrmQueryRecord query;
        query.showIn(app.mdiArea());
        Pastes queried;
        QStringList heldByQuery;
        for (const EmployeeCondition& condition : kEmployeeConditions) {
            queried.push_back(pastes.at(condition.recordBox));
            const QueryOutcome outcome = queryEmployees(query, app.db, condition, queried.back());
            QCOMPARE(outcome.found, outcome.expected);
            QCOMPARE(outcome.count, QString::number(outcome.expected.size()));
            heldByQuery << outcome.held;
        }

        QVERIFY_SURVIVED(app.db, saves);
        QCOMPARE(before.changesIn(app.db, u"员工档案"_s, 1), QString());
        Pastes all = pastes;
        all.insert(all.end(), queried.begin(), queried.end());
        QCOMPARE(fingerprints(stored + heldByQuery), fingerprints(keptBy(all)));
    }

    // The code and the remarks of an evaluation; the code looks up the employee exactly as pasted.
    // Then the row loaded again, and found by the evaluation query by its code.
    void evaluationWindowStoresWhatWasPasted_data() { addInputRows(); }
    void evaluationWindowStoresWhatWasPasted() {
        QFETCH(int, input);
        const WindowInput& row = windowInputs()[std::size_t(input)];
        // The window refuses a blank code.
        Paste code{kEvaluationCode, row.textFor(kEvaluationCode)};
        code.text = unlessBlank(code, u"E1"_s);
        const Pastes pastes{code, {kEvaluationRemarks, row.textFor(kEvaluationRemarks)}};
        AppFixture app;
        addNeighbours(app.db);
        app.db.exec(u"INSERT INTO 员工档案 (员工编号, 员工姓名, 性别, 婚姻状况, 所在部门, 职称) VALUES (%1, "
                    "'评价对象', '男', '已婚', '评价部门', '柜员')"_s.arg(textLiteral(code.kept())));
        const FileContents before(app.db);
        SaveLog saves(u"员工评价"_s, u"员工编号"_s);

        evaluations::FrmWorkComment window;
        window.showIn(app.mdiArea());
        click(window, "CmdAdd");
        pasteAll(window, pastes);
        const QString heldCode = textOf(boxIn(window, code.box));
        click(window, "CmdSave");
        QCOMPARE(app.messages.shown(), std::vector<Message>{kSaved});
        saves.acknowledge(heldCode);
        const QStringList shownColumns{u"员工编号"_s, u"员工姓名"_s, u"所在部门"_s, u"其它备注"_s};
        const QStringList stored = lastRow(app.db, u"员工评价"_s, shownColumns);

        reloadOnTheNewRow(window, app.mdiArea(), "CmdRetrun");
        const QStringList shown{textOf(boxIn(window, kEvaluationCode)), textOf(boxIn(window, {"TxtName"})),
                                textOf(boxIn(window, {"TxtBranch"})),
                                textOf(boxIn(window, kEvaluationRemarks))};
        QCOMPARE(fingerprints(shown), fingerprints(stored));

        evaluations::FrmQueryComment query;
        query.showIn(app.mdiArea());
        child<QCheckBox>(&query, "ChkCode")->setChecked(true);
        pasteInto(boxIn(query, kEvaluationCode), code.text);
        // Beside the code, the name of the first evaluation with the code as it stands, untrimmed.
        const auto named =
            decodedRows(app.db, u"SELECT hex(员工姓名) FROM 员工评价 WHERE 员工编号 = %1 ORDER BY "
                                "rowid LIMIT 1"_s.arg(textLiteral(textOf(boxIn(query, kEvaluationCode)))));
        QCOMPARE(fingerprint(textOf(boxIn(query, {"TxtName"}))),
                 fingerprint(named.empty() ? QString() : named.front().front()));
        const QueryOutcome outcome =
            runQuery(query, kEvaluationCode, "VSDataComment", app.db, u"员工评价"_s, u"员工编号"_s);
        QCOMPARE(outcome.found, outcome.expected);
        QCOMPARE(outcome.count, QString::number(outcome.expected.size()));

        QVERIFY_SURVIVED(app.db, saves);
        QCOMPARE(before.changesIn(app.db, u"员工评价"_s, 1), QString());
        const Pastes all{pastes.at(0), pastes.at(1), code};
        QCOMPARE(fingerprints(stored + QStringList{outcome.held}),
                 fingerprints({code.kept(), u"评价对象"_s, u"评价部门"_s, pastes.at(1).kept(), code.kept()}));
    }

    // A star level pasted into the star-level query finds exactly the evaluations stored with it.
    void starLevelQueryFindsWhatWasPasted_data() { addInputRows(); }
    void starLevelQueryFindsWhatWasPasted() {
        QFETCH(int, input);
        const Paste level{kStarLevel, windowInputs()[std::size_t(input)].textFor(kStarLevel)};
        AppFixture app;
        addNeighbours(app.db);
        app.db.exec(
            u"INSERT INTO 员工评价 VALUES ('E1', '星级对象', '营业部', '2024-01-02 00:00:00', '', '', '', "
            "'', '', %1, 0)"_s.arg(textLiteral(level.text)));
        const FileContents before(app.db);

        evaluations::FrmQueryPB window;
        window.showIn(app.mdiArea());
        pasteInto(boxIn(window, kStarLevel), level.text);
        const QueryOutcome outcome = runQuery(window, kStarLevel, "DG", app.db, u"员工评价"_s, u"星级"_s);
        QCOMPARE(outcome.found, outcome.expected);

        // Nothing is saved here: the file's integrity_check alone.
        QVERIFY_SURVIVED(app.db, SaveLog(u"员工评价"_s, u"星级"_s));
        QCOMPARE(before.changesIn(app.db), QString());
        QCOMPARE(fingerprint(outcome.held), fingerprint(level.kept()));
    }

    // A name pasted into a new row of each list window, stored with 更新, shown again once the window is
    // loaded again.
    void listWindowStoresWhatWasPasted_data() {
        addInputColumn();
        QTest::addColumn<int>("instance");
        for (std::size_t instance = 0; instance < listInstances().size(); ++instance)
            for (std::size_t input = 0; input < windowInputs().size(); ++input)
                QTest::addRow("%s: %s", listInstances()[instance].table,
                              qPrintable(windowInputs()[input].name))
                    << int(input) << int(instance);
    }
    void listWindowStoresWhatWasPasted() {
        QFETCH(int, input);
        QFETCH(int, instance);
        const ListInstance& list = listInstances()[std::size_t(instance)];
        const QString table = QString::fromUtf8(list.table);
        const QString column = QString::fromUtf8(list.column);
        const Paste name{kListName, windowInputs()[std::size_t(input)].textFor(kListName)};
        AppFixture app;
        addNeighbours(app.db);
        const FileContents before(app.db);
        SaveLog saves(table, column);

        const std::unique_ptr<lists::ListWindow> window = list.make();
        window->showIn(app.mdiArea());
        click(*window, "cmdAdd");
        // Over a name typed first, so that an empty paste is an edit too: it empties the new row's name
        // rather than leaving it untouched.
        child<QLineEdit>(window.get(), kListName.name)->insert(u"营业部"_s);
        pasteInto(boxIn(*window, kListName), name.text);
        const QString held = textOf(boxIn(*window, kListName));
        click(*window, "cmdUpdate");
        if (QString(held).remove(u' ').isEmpty()) {
            // The table refuses a blank name; the window keeps it, still adding, and stores nothing.
            QCOMPARE(app.messages.shown().size(), std::size_t(1));
            QVERIFY(window->adding());
            QCOMPARE(textOf(boxIn(*window, kListName)), held);
            QCOMPARE(before.changesIn(app.db), QString());
            return;
        }
        QCOMPARE(app.messages.shown(), std::vector<Message>{});
        saves.acknowledge(held);
        const QStringList stored = lastRow(app.db, table, {column});

        click(*window, "cmdClose");
        window->showIn(app.mdiArea());
        click(*window, "cmdLast");
        QCOMPARE(fingerprint(textOf(boxIn(*window, kListName))), fingerprint(stored.value(0)));

        QVERIFY_SURVIVED(app.db, saves);
        QCOMPARE(before.changesIn(app.db, table, 1), QString());
        QCOMPARE(fingerprints(stored), fingerprints({name.kept()}));
    }

    // A name, a password typed twice and a privilege: stored trimmed, the password as its hash; a
    // name that exists once trimmed is refused by the table.
    void accountWindowStoresWhatWasPasted_data() { addInputRows(); }
    void accountWindowStoresWhatWasPasted() {
        QFETCH(int, input);
        const WindowInput& row = windowInputs()[std::size_t(input)];
        // The window refuses a blank name or password.
        Paste name{kUserName, row.textFor(kUserName)};
        name.text = unlessBlank(name, u"新用户"_s);
        Paste password{kPassword, row.textFor(kPassword)};
        password.text = unlessBlank(password, u"口令"_s);
        const Pastes pastes{
            name, password, {kConfirmation, password.text}, {kPrivilege, row.textFor(kPrivilege)}};
        AppFixture app;
        addNeighbours(app.db);
        const FileContents before(app.db);
        const bool exists =
            rowsEqualTo(app.db, u"管理用户"_s, u"用户名称"_s, name.kept().trimmed()).size() > 0;
        SaveLog saves(u"管理用户"_s, u"用户名称"_s);

        accounts::FrmAddUsers window;
        window.showIn(app.mdiArea());
        pasteAll(window, pastes);
        const QString heldName = textOf(boxIn(window, kUserName)).trimmed();
        click(window, "CmdOK");
        QCOMPARE(app.messages.shown(), std::vector<Message>{exists ? kNameExists : kAdded});
        if (!exists)
            saves.acknowledge(heldName);

        QVERIFY_SURVIVED(app.db, saves);
        QCOMPARE(before.changesIn(app.db, u"管理用户"_s, exists ? 0 : 1), QString());
        const QStringList added =
            exists ? QStringList() : lastRow(app.db, u"管理用户"_s, columnsOf(u"管理用户"_s));
        const QStringList expected = exists ? QStringList()
                                            : QStringList{fingerprint(name.kept().trimmed()), kHashed,
                                                          fingerprint(pastes.at(3).kept().trimmed())};
        QCOMPARE(accountAsStored(added, password.kept().trimmed()), expected);
    }
};

} // namespace

std::unique_ptr<QObject> windowInputFaults() {
    return std::make_unique<WindowInputFaults>();
}

} // namespace quorrin::faults

#include "WindowInputFaults.moc"
