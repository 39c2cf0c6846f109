/*
 * Runs an import in two steps: a preview that plans what each row would do, and an import that
 * writes that plan. preview reads the file and the database into a plan, showPlan stores it in
 * plan_ and shows it through the model, and runImport makes a backup before writing it. Changing
 * the file, table, sheet or encoding drops the plan, while changing the two options plans again.
 * imported_ marks a plan already written, which cannot be written twice but whose refused rows can
 * still be saved. The model holds a bare pointer to the plan, so it is detached before the plan is
 * replaced or freed.
 */
#include "importwindow/FrmImport.h"

#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "import/ImportFile.h"
#include "import/ImportWriter.h"
#include "import/RefusedRows.h"
#include "import/backup/ImportBackup.h"
#include "import/readers/CsvReader.h"
#include "import/readers/ImportError.h"
#include "importwindow/ImportPlanModel.h"
#include "kit/database/Database.h"
#include "kit/export/ExportError.h"
#include "kit/services/MessageBox.h"
#include "kit/services/TabOrder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>

namespace quorrin::importwindow {

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"导入数据"_s;

QPushButton* button(const char* objectName, const QString& caption, QWidget* parent) {
    auto* made = new QPushButton(caption, parent);
    made->setObjectName(QString::fromLatin1(objectName));
    return made;
}

QComboBox* choice(const char* objectName, const QStringList& items, QWidget* parent) {
    auto* made = new QComboBox(parent);
    made->setObjectName(QString::fromLatin1(objectName));
    made->addItems(items);
    return made;
}

// The buddy makes the caption's & shortcut move the focus to the field, since a label takes no
// focus itself.
QLabel* captionFor(QWidget* field, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

// The first function asks for the file to import, the second for the workbook of refused rows.
// Both return an empty string when the clerk cancels, which browse and saveRefused take as "do
// nothing".
FileDialogs realDialogs() {
    return {[](QWidget* parent) {
                return QFileDialog::getOpenFileName(
                    parent, u"选择要导入的文件"_s, {},
                    u"工作簿或 CSV 文件 (*.xlsx *.csv *.txt);;所有文件 (*)"_s);
            },
            [](QWidget* parent) {
                return QFileDialog::getSaveFileName(parent, u"保存被拒绝的行"_s, u"导入错误行.xlsx"_s,
                                                    u"工作簿 (*.xlsx)"_s);
            }};
}

// Progress of the backup and then of the writing; 取消 stops before anything is committed.
class ImportProgressDialog final : public QProgressDialog {
public:
    explicit ImportProgressDialog(QWidget* window)
        : QProgressDialog(u"正在备份数据库……"_s, u"取消(&C)"_s, 0, 0, window) {
        setWindowTitle(kTitle);
        setWindowModality(Qt::WindowModal);
        setMinimumDuration(300);
        setAutoReset(false); // reset() closes it, before the outcome is told
    }
};

} // namespace

// The order of the items in two of the choices matters: planOptions reads index 1 of CmbExisting
// as updating, and preview casts the index of CmbEncoding to TextEncoding. Reordering them, or
// adding an item in between, changes what is chosen.
FrmImport::FrmImport()
    : ChildWindow(kTitle, {10500, 7200}, app::Border::Sizable, app::ControlBox::Shown),
      table_(choice("CmbTable", {u"员工档案"_s, u"部门管理"_s, u"员工职务"_s, u"员工评价"_s}, this)),
      file_(new QLineEdit(this)), sheet_(choice("CmbSheet", {}, this)),
      encoding_(choice("CmbEncoding", {u"自动识别"_s, u"UTF-8"_s, u"GB18030"_s}, this)),
      existing_(choice("CmbExisting", {u"跳过"_s, u"更新"_s}, this)),
      createDepartments_(new QCheckBox(u"新建文件中未知的部门"_s, this)),
      preview_(button("CmdPreview", u"预览(&P)"_s, this)), columns_(new QLabel(this)),
      grid_(new QTableView(this)), model_(new ImportPlanModel(this)), summary_(new QLabel(this)),
      import_(button("CmdImport", u"导入(&I)"_s, this)),
      saveRefused_(button("CmdSaveRefused", u"保存错误行(&S)"_s, this)), dialogs_(realDialogs()) {
    setObjectName(u"FrmImport"_s);
    file_->setObjectName(u"TxtFile"_s);
    createDepartments_->setObjectName(u"ChkCreateDepartments"_s);
    columns_->setObjectName(u"LblColumns"_s);
    columns_->setWordWrap(true);
    summary_->setObjectName(u"LblSummary"_s);
    summary_->setWordWrap(true);
    grid_->setObjectName(u"GridPlan"_s);
    grid_->setAccessibleName(u"导入预览"_s);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QPushButton* browse = button("CmdBrowse", u"浏览(&B)…"_s, this);
    QPushButton* back = button("CmdRetrun", u"返回(&R)"_s, this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(captionFor(table_, u"导入到(&T)："_s, this), 0, 0);
    layout->addWidget(table_, 0, 1);
    layout->addWidget(captionFor(file_, u"文件(&F)："_s, this), 0, 2);
    layout->addWidget(file_, 0, 3, 1, 2);
    layout->addWidget(browse, 0, 5);
    layout->addWidget(captionFor(sheet_, u"工作表(&W)："_s, this), 1, 0);
    layout->addWidget(sheet_, 1, 1);
    layout->addWidget(captionFor(encoding_, u"编码(&C)："_s, this), 1, 2);
    layout->addWidget(encoding_, 1, 3);
    layout->addWidget(captionFor(existing_, u"已存在的编号(&X)："_s, this), 2, 0);
    layout->addWidget(existing_, 2, 1);
    layout->addWidget(createDepartments_, 2, 2, 1, 2);
    layout->addWidget(preview_, 2, 5);
    layout->addWidget(columns_, 3, 0, 1, 6);
    layout->addWidget(grid_, 4, 0, 1, 6);
    layout->addWidget(summary_, 5, 0, 1, 6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(import_);
    buttons->addWidget(saveRefused_);
    buttons->addWidget(back);
    layout->addLayout(buttons, 6, 0, 1, 6);
    // Extra height goes to the grid and extra width to the column where the file field starts.
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(3, 1);

    app::setTabOrderFromLayout(*this, app::GridReading::ByRows);

    // Connected after the choices are filled, so filling them does not set off clearPlan or a
    // preview.
    connect(browse, &QPushButton::clicked, this, &FrmImport::browse);
    connect(file_, &QLineEdit::textChanged, this, &FrmImport::fileChanged);
    connect(table_, &QComboBox::currentIndexChanged, this, [this] { clearPlan({}); });
    connect(sheet_, &QComboBox::currentIndexChanged, this, [this] { clearPlan({}); });
    connect(encoding_, &QComboBox::currentIndexChanged, this, [this] { clearPlan({}); });
    connect(existing_, &QComboBox::currentIndexChanged, this, &FrmImport::optionsChanged);
    connect(createDepartments_, &QCheckBox::toggled, this, &FrmImport::optionsChanged);
    connect(preview_, &QPushButton::clicked, this, &FrmImport::preview);
    connect(import_, &QPushButton::clicked, this, &FrmImport::runImport);
    connect(saveRefused_, &QPushButton::clicked, this, &FrmImport::saveRefused);
    connect(back, &QPushButton::clicked, this, &FrmImport::unloadWindow);
    // Puts the sheet and encoding choices and the buttons into the state that belongs to an empty
    // file name.
    fileChanged();
}

FrmImport::~FrmImport() {
    model_->setPlan(nullptr); // the model goes with the window's children, after the plan
}

void FrmImport::formLoad() {
    placeInMainWindow({0, 0});
}

import::PlanOptions FrmImport::planOptions() const {
    // Index 1 is "更新"; any other index, including none, skips existing rows.
    return {existing_->currentIndex() == 1 ? import::ExistingRows::Update : import::ExistingRows::Skip,
            createDepartments_->isChecked() ? import::MissingDepartments::Create
                                            : import::MissingDepartments::Refuse};
} // namespace quorrin::importwindow

void FrmImport::browse() {
    const QString chosen = dialogs_.fileToImport(this);
    // Setting the text emits textChanged, which runs fileChanged; a cancelled dialog leaves the
    // file and the plan as they were.
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

void FrmImport::fileChanged() {
    const QString path = file_->text().trimmed();
    const bool workbook = import::isWorkbook(path);
    // clear and addItems would each emit currentIndexChanged and drop the plan along the way;
    // clearPlan below does it once, when the list is complete.
    sheet_->blockSignals(true);
    sheet_->clear();
    // This runs at every edit of the name, so the workbook is opened only once the text names an
    // existing file.
    if (workbook && QFileInfo(path).isFile()) {
        try {
            sheet_->addItems(import::sheetNames(path));
        } catch (const import::ImportError&) {
            // Reported when the clerk asks for the preview.
        }
    }
    sheet_->blockSignals(false);
    // A workbook has sheets and a CSV file has an encoding, so just one of the two choices is open
    // at a time.
    sheet_->setEnabled(workbook);
    encoding_->setEnabled(!workbook);
    clearPlan({});
}

// The choice of skipping or updating, and of creating departments, shows its effect at once.
void FrmImport::optionsChanged() {
    // Without a plan there is nothing to refresh. After an import the plan and its summary stay,
    // so that the outcome remains readable until the next preview.
    if (plan_ && !imported_)
        preview();
}

void FrmImport::preview() {
    const QString path = file_->text().trimmed();
    if (path.isEmpty()) {
        app::showMessage(u"请先选择要导入的文件。"_s, kTitle, app::MessageIcon::Warning);
        return;
    }
    try {
        // The caption is the key of the lookup, and its result is dereferenced at once, so each
        // caption given to CmbTable in the constructor has to be one that findImportTable knows.
        const import::ImportTable& table = *import::findImportTable(table_->currentText());
        // The items of CmbEncoding stand in the order of the enum, so index 0 is Automatic, 1 is
        // Utf8 and 2 is Gb18030.
        const std::unique_ptr<import::RowSource> source = import::openRowSource(
            path, {sheet_->currentText(), import::TextEncoding(encoding_->currentIndex())});
        data::Connection connection(app::connectionString());
        connection.open();
        // A long file keeps the window painted while it is read, and can be given up.
        QProgressDialog reading(u"正在读取文件……"_s, u"取消(&C)"_s, 0, 0, this);
        reading.setWindowTitle(kTitle);
        reading.setWindowModality(Qt::WindowModal);
        reading.setMinimumDuration(300);
        std::optional<import::ImportPlan> planned =
            import::planImport(*source, table, import::DatabaseContents::read(connection, table),
                               planOptions(), [&reading](long rowsRead) {
                                   reading.setLabelText(u"正在读取文件……已读 %1 行"_s.arg(rowsRead));
                                   reading.setValue(0);
                                   return !reading.wasCanceled();
                               });
        // An empty result means the clerk gave up; the earlier plan goes too, so the import button
        // cannot write a plan the clerk has just tried to replace.
        if (!planned) {
            clearPlan(u"预览已取消。"_s);
            return;
        }
        // Moved to the heap so that its address stays the same while the model points to it.
        auto plan = std::make_unique<import::ImportPlan>(std::move(*planned));
        QString detail;
        // Only a CSV file has an encoding to report, which matters most when it was detected.
        if (const auto* csv = dynamic_cast<const import::CsvReader*>(source.get()))
            detail = u"文件编码：%1。"_s.arg(import::encodingName(csv->encoding()));
        showPlan(std::move(plan), detail);
    } catch (const import::ImportError& error) {
        // An earlier plan must not stay importable beside a failed preview. It is cleared before
        // the message, so the window behind the message is already empty.
        clearPlan({});
        app::showMessage(error.message(), kTitle, app::MessageIcon::Warning);
    } catch (const data::DbError& error) {
        clearPlan({});
        app::showMessage(error.description(), kTitle, app::MessageIcon::Error);
    }
}

void FrmImport::showPlan(std::unique_ptr<import::ImportPlan> plan, const QString& detail) {
    // The assignment below frees the old plan, so the model lets go of it first.
    model_->setPlan(nullptr);
    plan_ = std::move(plan);
    // A fresh plan may be written, even right after an import of the same file.
    imported_ = false;
    model_->setPlan(plan_.get());
    grid_->resizeColumnsToContents();
    columns_->setText(plan_->columns.unmatchedHeaders.isEmpty()
                          ? u"文件的每一列都已对应到表中的列。"_s
                          : u"未匹配的列（忽略）：%1"_s.arg(plan_->columns.unmatchedHeaders.join(u"、"_s)));
    summary_->setText(detail + u"新增 %1 行，已存在（跳过）%2 行，已存在（更新）%3 行，错误 %4 行。"_s
                                   .arg(plan_->count(import::RowOutcome::Add))
                                   .arg(plan_->count(import::RowOutcome::SkipExisting))
                                   .arg(plan_->count(import::RowOutcome::UpdateExisting))
                                   .arg(plan_->count(import::RowOutcome::Refused)));
    updateButtons();
}

void FrmImport::clearPlan(const QString& summary) {
    // Detached before the plan is freed, for the same reason as in showPlan.
    model_->setPlan(nullptr);
    plan_.reset();
    imported_ = false;
    columns_->clear();
    summary_->setText(summary);
    updateButtons();
}

void FrmImport::updateButtons() {
    // Departments count by themselves: a plan that writes no rows but creates one department can
    // be imported, while one that only skips or refuses rows cannot.
    import_->setEnabled(plan_ && !imported_ &&
                        (plan_->writtenCount() > 0 || !plan_->departmentsToCreate.isEmpty()));
    // Does not look at imported_, so refused rows can be saved before or after the import.
    saveRefused_->setEnabled(plan_ && plan_->count(import::RowOutcome::Refused) > 0);
}

void FrmImport::runImport() {
    if (!plan_ || imported_)
        return;
    ImportProgressDialog progress(this);
    QString backup;
    try {
        // A server dump reports 0 of 0, which turns the bar into a busy indicator; a file copy
        // reports its pages. Nothing is returned to the backup, so a cancel pressed now is not
        // looked at until the writing asks for it.
        const auto report = [&progress](int copied, int total) {
            progress.setMaximum(total);
            progress.setValue(copied);
            if (total <= 0)
                QCoreApplication::processEvents(); // a busy bar's value does not change
        };
        // A database on a server is dumped and a database file is copied. Either way the backup is
        // complete before the connection for writing is opened, and a DbError returns without
        // touching the data.
        if (const std::optional<QString> server = app::serverConninfo())
            backup = import::serverBackupBeforeImport(app::applicationFolder(), *server,
                                                      QDateTime::currentDateTime(), report);
        else
            backup = import::backupBeforeImport(app::applicationFolder(),
                                                data::ConnectionString::dataSource(app::connectionString()),
                                                QDateTime::currentDateTime(), report);
    } catch (const data::DbError& error) {
        progress.reset();
        app::showMessage(u"备份失败，没有导入任何行："_s + error.description(), kTitle,
                         app::MessageIcon::Error);
        return;
    }
    progress.setLabelText(u"正在导入……"_s);
    // The same dialog goes on with the writing, so the bar left full by the backup starts again
    // from zero.
    progress.setValue(0);
    std::optional<import::ImportResult> result;
    try {
        data::Connection connection(app::connectionString());
        connection.open();
        // A false answer cancels the writing: writePlan then returns nothing and none of the rows
        // are kept.
        result = import::writePlan(connection, *plan_, [&progress](long written, long total) {
            progress.setMaximum(int(total));
            progress.setValue(int(written));
            return !progress.wasCanceled();
        });
    } catch (const data::DbError& error) {
        progress.reset();
        app::showMessage(u"导入失败，没有写入任何行："_s + error.description(), kTitle,
                         app::MessageIcon::Error);
        // imported_ is still false here and after a cancel, so the same plan can be tried again.
        return;
    }
    progress.reset();
    if (!result) {
        app::showMessage(u"导入已取消，没有写入任何行。"_s, kTitle, app::MessageIcon::Information);
        return;
    }
    // Set only once the writing has succeeded; updateButtons then closes the import button so that
    // the plan is not written a second time.
    imported_ = true;
    updateButtons();
    QString text = u"导入完成：新增 %1 行，更新 %2 行，跳过 %3 行，拒绝 %4 行。"_s.arg(result->added)
                       .arg(result->updated)
                       .arg(result->skipped)
                       .arg(result->refused);
    if (!result->createdDepartments.isEmpty())
        text += u"\n已新建部门：%1"_s.arg(result->createdDepartments.join(u"、"_s));
    // Names the backup so that the clerk can find the state from before the import.
    text += u"\n导入前的备份：%1"_s.arg(backup);
    summary_->setText(text);
    app::showMessage(text, kTitle, app::MessageIcon::Information);
}

void FrmImport::saveRefused() {
    if (!plan_)
        return;
    const QString target = dialogs_.refusedRowsTarget(this);
    // An empty name means that the dialog was cancelled.
    if (target.isEmpty())
        return;
    try {
        import::saveRefusedRows(*plan_, target);
        // The count comes from the plan, the same source the rows are saved from, so it agrees
        // with the workbook.
        app::showMessage(
            u"被拒绝的 %1 行已存入：%2"_s.arg(plan_->count(import::RowOutcome::Refused)).arg(target), kTitle,
            app::MessageIcon::Information);
    } catch (const app::ExportError& error) {
        app::showMessage(u"不能保存被拒绝的行："_s + error.description(), kTitle, app::MessageIcon::Error);
    }
}

} // namespace quorrin::importwindow
