#pragma once

#include "scoring/ScoringModel.h"

#include <QObject>
#include <array>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace quorrin::evaluations {

// The widgets of the four rating groups, kept in step with the scoring model they own: the frames
// Frame1(0) to Frame1(3), each with its four option buttons of Option1(0) to Option1(15) at their
// places, and the caption holders TxtWork, TxtWorkremark, TxtMien and TxtMienremark.
//
// Every option the user checks, however it was checked, goes to the model, and every change of the
// model shows at once in the option buttons and the holder of its group. The widgets are children of
// `parent`; the window lays them out, each holder in the same place as its frame and stacked under it,
// so the user does not see it.
//
// A QObject so that its connections end with it, before the window deletes its widgets.
class RatingFrames final : public QObject {
public:
    explicit RatingFrames(QWidget* parent);

    ScoringModel& model() { return model_; }
    const ScoringModel& model() const { return model_; }

    QGroupBox* frame(int group) const { return frames_.at(group); }
    QPlainTextEdit* holder(int group) const { return holders_.at(group); }
    QRadioButton* option(int index) const { return options_.at(index); }

private:
    void buildGroup(int group, QWidget* parent);
    void showGroup(int group);
    void showSelection(int group);

    ScoringModel model_;
    std::array<QGroupBox*, kGroupCount> frames_{};
    std::array<QPlainTextEdit*, kGroupCount> holders_{};
    std::array<QRadioButton*, kOptionCount> options_{};
    std::array<QButtonGroup*, kGroupCount> buttons_{};
    bool showing_ = false; // the frames are showing the model: the buttons' changes are not choices
};

} // namespace quorrin::evaluations
