/*
 * Lays out the controls of an employee record on two grid pages and moves values between them and
 * a recordset. The constructor uses one Builder per page; its calls make a control, place it with
 * its caption and store a RecordField for it, normally under its ordinal in byOrdinal_. show(),
 * clear() and write() then work through that table without knowing the single controls. The shift
 * is kept apart in shift_, because it is addressed by column name instead of ordinal.
 */
#include "records/EmployeeFields.h"

#include "data/Recordset.h"
#include "kit/services/DateBox.h"
#include "kit/services/MultiLineTextBox.h"
#include "kit/windowkit/TypedTextCombo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace quorrin::records {

namespace {

QString shiftColumn() {
    return QStringLiteral("排班");
}

enum class Side { Left, Right, Across };

QComboBox* editableCombo(QWidget* parent, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    app::makeTypedTextCombo(*combo);
    // The width does not follow the list, which a list combo receives only later.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this policy the width is reckoned from four characters plus an icon, whatever items are
    // added.
    combo->setMinimumContentsLength(4);
    combo->addItems(items);
    return combo;
}

} // namespace

// Places each control with its caption on one page and binds it to its column.
class EmployeeFields::Builder {
public:
    // The grid must already be set on its page: parentWidget() becomes the parent, and so the
    // owner, of the controls made here.
    Builder(EmployeeFields& fields, QGridLayout& grid)
        : fields_(fields), grid_(grid), page_(grid.parentWidget()) {}

    // The limit is handed to the TextBoxField; the line edit itself gets no maximum length here.
    QLineEdit* textBox(int ordinal, int row, Side side, const char* name, const QString& caption, int limit) {
        auto* edit = named(new QLineEdit(page_), name);
        place(row, side, caption, edit);
        bind(ordinal, std::make_unique<TextBoxField>(edit, limit));
        return edit;
    }

    QComboBox* choice(int ordinal, int row, Side side, const char* name, const QString& caption,
                      const QStringList& items = {}) {
        auto* combo = named(editableCombo(page_, items), name);
        place(row, side, caption, combo);
        bind(ordinal, std::make_unique<ComboField>(combo));
        return combo;
    }

    void date(int ordinal, int row, Side side, const char* name, const QString& caption) {
        auto* edit = named(new app::DateBox(page_), name);
        place(row, side, caption, edit);
        bind(ordinal, std::make_unique<DateField>(edit));
    }

    void notes(int ordinal, int row, const char* name, const QString& caption, int heightShare) {
        auto* edit = named(new app::MultiLineTextBox(page_), name);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setTabChangesFocus(true); // Tab leaves the box, as in every other field
        // The box is taller than one line, so its caption is aligned with the top instead of the
        // middle.
        place(row, Side::Across, caption, edit)->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Spare height is divided by share: with the shares 2 and 3 of the work page, 50 spare
        // pixels are split into 20 and 30.
        grid_.setRowStretch(row, heightShare);
        bind(ordinal, std::make_unique<NotesField>(edit));
    }

    // Takes no ordinal and does not pass through bind(), so show(), clear() and write() must each
    // handle shift_ in a step of its own.
    void shift(int row, Side side) {
        auto* combo = named(editableCombo(page_, {QStringLiteral("上午"), QStringLiteral("下午"),
                                                  QStringLiteral("全天"), QStringLiteral("夜班")}),
                            "comPb");
        place(row, side, QStringLiteral("排班信息:"), combo);
        fields_.shift_ = std::make_unique<ComboField>(combo);
    }

private:
    // Returns the control with its own type, so that callers can go on using the members of that
    // type.
    template <class Control> static Control* named(Control* control, const char* name) {
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }

    QLabel* place(int row, Side side, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, page_);
        label->setBuddy(control);
        // Each side takes a label column and a control column: Left 0 and 1, Right 2 and 3. Across
        // starts like Left, but its control spans columns 1 to 3.
        const int column = side == Side::Right ? 2 : 0;
        grid_.addWidget(label, row, column);
        grid_.addWidget(control, row, column + 1, 1, side == Side::Across ? 3 : 1);
        return label;
    }

    // byOrdinal_ owns the field object, while the page owns the control. at() checks the ordinal
    // against the table's size; binding an ordinal twice would replace the first field.
    void bind(int ordinal, std::unique_ptr<RecordField> field) {
        fields_.byOrdinal_.at(ordinal) = std::move(field);
    }

    EmployeeFields& fields_;
    QGridLayout& grid_;
    QWidget* page_;
};

EmployeeFields::EmployeeFields(QGridLayout& basicPage, QGridLayout& workPage) {
    const QStringList sexes{QStringLiteral("男"), QStringLiteral("女")};
    const QStringList marriage{QStringLiteral("已婚"), QStringLiteral("未婚")};

    Builder basic(*this, basicPage);
    // On this page the left side holds ordinals 0 to 9 and the right side 10 to 19, so a
    // right-hand ordinal is its row plus 10: row 4 has ordinals 4 and 14.
    code_ = basic.textBox(0, 0, Side::Left, "TxtCode", QStringLiteral("员工编号："), 10);
    basic.textBox(1, 1, Side::Left, "TxtName", QStringLiteral("员工姓名："), 10);
    basic.choice(2, 2, Side::Left, "CmbSex", QStringLiteral("性    别："), sexes);
    basic.textBox(3, 3, Side::Left, "TxtPlace", QStringLiteral("籍    贯："), 20);
    basic.date(4, 4, Side::Left, "DTPBrithday", QStringLiteral("出生日期："));
    basic.textBox(5, 5, Side::Left, "TxtEdu", QStringLiteral("学    历："), 10);
    basic.textBox(6, 6, Side::Left, "TxtSubject", QStringLiteral("专    业："), 20);
    basic.textBox(7, 7, Side::Left, "TxtIDCard", QStringLiteral("身份证号："), 18);
    basic.choice(8, 8, Side::Left, "CmbMarrageState", QStringLiteral("婚姻状况："), marriage);
    basic.textBox(9, 9, Side::Left, "TxtPolity", QStringLiteral("政治面貌："), 20);
    basic.textBox(10, 0, Side::Right, "TxtTel", QStringLiteral("电话号码："), 12);
    basic.textBox(11, 1, Side::Right, "TxtPostCode", QStringLiteral("邮政编码："), 6);
    basic.textBox(12, 2, Side::Right, "TxtEmail", QStringLiteral("电子邮箱："), 20);
    basic.textBox(13, 3, Side::Right, "TxtAddress", QStringLiteral("家庭地址："), 200);
    basic.date(14, 4, Side::Right, "DTPInCompanyDate", QStringLiteral("进入公司时间："));
    basic.date(15, 5, Side::Right, "DTPRiceDate", QStringLiteral("起薪时间："));
    // Made without items, like the titles below; the pointers are kept so that the lists can be
    // reached later.
    departments_ = basic.choice(16, 6, Side::Right, "TxtBranch", QStringLiteral("所在部门："));
    basic.date(17, 7, Side::Right, "DTPInBranchDate", QStringLiteral("调入部门时间："));
    titles_ = basic.choice(18, 8, Side::Right, "TxtTiltle", QStringLiteral("职    称："));
    basic.date(19, 9, Side::Right, "DTPTitleDate", QStringLiteral("职称时间："));

    Builder work(*this, workPage);
    formerStatus_ = work.textBox(20, 0, Side::Left, "TxtForID", QStringLiteral("原身份："), 20);
    work.textBox(21, 0, Side::Right, "TxtForTitle", QStringLiteral("原职务："), 20);
    work.shift(1, Side::Left);
    // The calls follow the rows, so ordinal 23 comes before 22. The binding depends on the ordinal
    // passed, not on the order of the calls.
    work.date(23, 1, Side::Right, "DTPForInToWork", QStringLiteral("参加工作时间："));
    work.textBox(22, 2, Side::Across, "TxtForUnit", QStringLiteral("原来工作单位："), 40);
    work.notes(24, 3, "TxtWork", QStringLiteral("工作经验："), 2);
    work.notes(25, 4, "TxtBeiZhu", QStringLiteral("其它备注："), 3);
}

EmployeeFields::~EmployeeFields() = default;

// The pointers are used unchecked, so each ordinal below RecordColumns must have been bound: a new
// column needs a Builder call as well. The ordinals must also match the column order of the
// recordset.
void EmployeeFields::show(const data::Recordset& recordset) {
    for (int ordinal = 0; ordinal < RecordColumns; ++ordinal)
        byOrdinal_[ordinal]->show(recordset.value(ordinal));
    shift_->show(recordset.value(shiftColumn()));
}

void EmployeeFields::clear() {
    for (const auto& field : byOrdinal_)
        field->clear();
    shift_->clear();
}

// Only sets the values; saving them with update() is left to the caller. The loop leaves out the
// last ordinal, which follows the shift: with the ordinals 0 to 25 bound above, it sets 0 to 24,
// then the shift, then 25.
void EmployeeFields::write(data::Recordset& recordset) const {
    for (int ordinal = 0; ordinal < RecordColumns - 1; ++ordinal)
        recordset.setValue(ordinal, byOrdinal_[ordinal]->value());
    recordset.setValue(shiftColumn(), shift_->value());
    recordset.setValue(RecordColumns - 1, byOrdinal_[RecordColumns - 1]->value());
}

// Walks byOrdinal_ only, so the shift combo keeps its state, here and in disableRecordControls().
void EmployeeFields::enableRecordControls() {
    for (const auto& field : byOrdinal_)
        field->widget()->setEnabled(true);
}

void EmployeeFields::disableRecordControls() {
    for (const auto& field : byOrdinal_)
        field->widget()->setEnabled(false);
}

} // namespace quorrin::records
