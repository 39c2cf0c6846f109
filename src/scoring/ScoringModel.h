#pragma once

// The evaluation scoring model: the sixteen rating options of the evaluation window with their
// selection state, the four caption holders, the score and the star level. It depends on nothing but
// the standard library, so that the window (FrmWorkComment) and the tests drive the same rule.
// Text is UTF-8.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorrin::evaluations {

inline constexpr int kOptionCount = 16;
inline constexpr int kGroupCount = 4;
inline constexpr int kOptionsPerGroup = 4;

// The star-level texts, lowest first.
inline constexpr std::array<std::string_view, 4> kStarLevels = {"一级", "二级", "三级", "四级"};

// The place of an option in its frame: two rows, a wide left column and a narrower right column.
enum class FrameRow : std::uint8_t { First = 1, Second = 2 };
enum class FrameColumn : std::uint8_t { Left, Right };

struct OptionPlace {
    FrameRow row;
    FrameColumn column;
    bool operator==(const OptionPlace&) const = default;
};

// The values that a save puts into the evaluation row.
struct StoredRatings {
    std::array<std::string, kGroupCount> ratings; // the four holders, for ordinals 4 to 7
    std::string starLevel;                        // ordinal 9
    std::int32_t score = 0;                       // ordinal 10
};

// The star level of a score: the mean points per group (score × 0.25) tested against
// [0, 1.5) 一级, [1.5, 2.5) 二级, [2.5, 3.5) 三级, [3.5, 5] 四级; empty when no range holds.
std::string starLevelForScore(std::int32_t score);

// Option indexes run from 0 to 15 (Option1(0) to Option1(15)), group indexes from 0 to 3
// (顾客评语, 出勤, 工作业绩, 业务技能). An index out of range throws std::out_of_range.
class ScoringModel {
public:
    // Called with the group whose selection or holder text has just changed (only on a real change),
    // so that a window can bring its option buttons and holder of that group up to date.
    using ChangeHandler = std::function<void(int group)>;

    ScoringModel() = default;
    ScoringModel(const ScoringModel&) = delete;
    ScoringModel& operator=(const ScoringModel&) = delete;

    // The fixed option table.
    static constexpr int optionCount() { return kOptionCount; }
    static int groupOf(int option);
    static std::string_view caption(int option);
    static std::string_view tag(int option); // the points, one digit as text
    static bool isVisible(int option);
    static OptionPlace place(int option);

    // The fixed holder table.
    static std::string_view holderName(int group); // "TxtWork", "TxtWorkremark", "TxtMien", "TxtMienremark"
    static std::string_view ratingName(int group); // the column: 顾客评语, 出勤, 工作业绩, 业务技能
    static int holderColumnOrdinal(int group);     // 4 to 7 in 员工评价

    // Selection state: at most one option per group; none at start.
    bool isSelected(int option) const;
    std::optional<int> selectedOption(int group) const;

    // The caption holders.
    const std::string& holderText(int group) const;
    void setHolderText(int group, std::string text);
    void clearHolders(); // the window's clear step: holders empty, selections kept
    void reset();        // as when the window opens: nothing selected, holders empty

    // The user clicks Option1(option). A hidden option cannot be clicked: nothing changes and the
    // result is false. Otherwise it becomes selected, its group's holder receives its caption, and
    // the result is true.
    bool clickOption(int option);

    // For each option in index order, if it is selected its group's holder receives its caption;
    // a group without a selection keeps its holder text.
    void guzhi();

    // Finds the option of `group` whose caption equals the stored value `storedValue` (the field
    // value already converted to text) with leading and trailing spaces (U+0020) removed; the
    // comparison is exact and case-sensitive, and the first match in index order is selected.
    // Returns `storedValue` as passed, untrimmed, when an option matched; otherwise empty text, and
    // no selection changes.
    std::string FindOpt(int group, std::string_view storedValue);

    // The sum of the points of the selected options, 0 to 16.
    std::int32_t GetFen() const;

    // The star level of GetFen (see starLevelForScore), or empty text.
    std::string GetXing() const;

    // The showing step: for groups 0 to 3 in order, the holder receives FindOpt(group, stored[group]),
    // that is the stored text when it matched a caption, empty text otherwise.
    void showStoredRatings(const std::array<std::string, kGroupCount>& stored);

    // The saving step: runs guzhi, then returns the four holder texts, GetXing and GetFen.
    StoredRatings ratingsToStore();

    void setChangeHandler(ChangeHandler handler) { onChanged_ = std::move(handler); }

private:
    void select(int option);
    void notify(int group) const;

    std::array<std::optional<int>, kGroupCount> selected_{};
    std::array<std::string, kGroupCount> holders_{};
    ChangeHandler onChanged_;
};

} // namespace quorrin::evaluations
