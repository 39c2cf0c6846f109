#include "evaluations/RatingFrames.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace quorrin::evaluations {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString indexedName(const char* array, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

// Two rows in a wide left and a narrower right column.
constexpr int LeftColumnStretch = 3;
constexpr int RightColumnStretch = 2;
// Tight, so that the longest captions fit two abreast in the window's fixed width.
constexpr int FrameMargin = 4;

} // namespace

RatingFrames::RatingFrames(QWidget* parent) {
    for (int group = 0; group < kGroupCount; ++group)
        buildGroup(group, parent);
    model_.setChangeHandler([this](int group) { showGroup(group); });
}

void RatingFrames::buildGroup(int group, QWidget* parent) {
    const QString rating = fromUtf8(ScoringModel::ratingName(group));

    auto* holder = new QPlainTextEdit(parent);
    holder->setObjectName(fromUtf8(ScoringModel::holderName(group)));
    holder->setAccessibleName(QStringLiteral("%1所选内容").arg(rating));
    holder->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // It takes its frame's place and must not widen the frame's cell; being covered, it takes no focus
    // either, so that the keyboard never lands in a box nobody sees.
    holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    holder->setFocusPolicy(Qt::NoFocus);
    connect(holder, &QPlainTextEdit::textChanged, this,
            [this, group, holder] { model_.setHolderText(group, holder->toPlainText().toStdString()); });
    holders_[group] = holder;

    auto* frame = new QGroupBox(parent);
    frame->setObjectName(indexedName("Frame1", group));
    frame->setAccessibleName(rating);
    frame->setAutoFillBackground(true); // covers the holder lying under it
    auto* layout = new QGridLayout(frame);
    layout->setContentsMargins(FrameMargin, FrameMargin, FrameMargin, FrameMargin);
    layout->setHorizontalSpacing(FrameMargin);
    layout->setColumnStretch(0, LeftColumnStretch);
    layout->setColumnStretch(1, RightColumnStretch);
    auto* buttons = new QButtonGroup(frame);
    buttons->setExclusive(true);
    for (int index = group * kOptionsPerGroup; index < (group + 1) * kOptionsPerGroup; ++index) {
        auto* option = new QRadioButton(fromUtf8(ScoringModel::caption(index)), frame);
        option->setObjectName(indexedName("Option1", index));
        option->setVisible(ScoringModel::isVisible(index));
        const OptionPlace place = ScoringModel::place(index);
        layout->addWidget(option, place.row == FrameRow::First ? 0 : 1,
                          place.column == FrameColumn::Left ? 0 : 1);
        buttons->addButton(option, index);
        options_[index] = option;
    }
    // Bound to the checked state, so that a choice by mouse, keys or assistive technology (which
    // toggles the button without a click) all reach the model; the frames' own updates do not.
    connect(buttons, &QButtonGroup::idToggled, this, [this, group](int index, bool checked) {
        if (checked && !showing_ && !model_.clickOption(index))
            showGroup(group); // a hidden option cannot be chosen: the buttons show the model again
    });
    buttons_[group] = buttons;
    frames_[group] = frame;
    holder->stackUnder(frame);
}

void RatingFrames::showGroup(int group) {
    showSelection(group);
    const QString text = QString::fromStdString(model_.holderText(group));
    QPlainTextEdit* holder = holders_[group];
    if (holder->toPlainText() == text)
        return;
    const QSignalBlocker fromTheModel(holder); // the model keeps the text exactly as it was given
    holder->setPlainText(text);
}

void RatingFrames::showSelection(int group) {
    const QScopedValueRollback ownChange(showing_, true);
    QButtonGroup* buttons = buttons_[group];
    if (const std::optional<int> selected = model_.selectedOption(group)) {
        options_[*selected]->setChecked(true); // the exclusive group clears the others
    } else if (QAbstractButton* checked = buttons->checkedButton()) {
        // An exclusive group keeps one button checked; nothing chosen needs it lifted for a moment.
        buttons->setExclusive(false);
        checked->setChecked(false);
        buttons->setExclusive(true);
    }
}

} // namespace quorrin::evaluations
