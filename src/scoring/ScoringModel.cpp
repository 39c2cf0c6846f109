#include "scoring/ScoringModel.h"

#include <charconv>
#include <stdexcept>

namespace quorrin::evaluations {

namespace {

struct OptionSpec {
    std::string_view caption;
    std::string_view tag;
    bool visible;
    OptionPlace place;
};

constexpr OptionPlace kRow1Left{FrameRow::First, FrameColumn::Left};
constexpr OptionPlace kRow1Right{FrameRow::First, FrameColumn::Right};
constexpr OptionPlace kRow2Left{FrameRow::Second, FrameColumn::Left};
constexpr OptionPlace kRow2Right{FrameRow::Second, FrameColumn::Right};

// Option1(0) to Option1(15); the group of an option is its index / 4.
// Options 4 and 5 (attendance) are hidden with an empty caption and 0 points: a selected Option1(4)
// shows the attendance group with nothing chosen. Option 15 is hidden but keeps its caption and point,
// so that stored evaluations which carry "不熟练" still show and score it.
constexpr std::array<OptionSpec, kOptionCount> kOptions = {{
    {"非常满意", "4", true, kRow1Left}, // 顾客评语
    {"满意", "3", true, kRow1Right},
    {"基本满意", "2", true, kRow2Left},
    {"不满意", "1", true, kRow2Right},
    {"", "0", false, kRow2Right}, // 出勤
    {"", "0", false, kRow2Left},
    {"不在岗", "0", true, kRow1Right},
    {"在岗", "4", true, kRow1Left},
    {"优", "4", true, kRow1Left}, // 工作业绩
    {"良", "3", true, kRow1Right},
    {"中等", "2", true, kRow2Left},
    {"一般", "1", true, kRow2Right},
    {"掌握", "4", true, kRow1Left}, // 业务技能
    {"熟练", "3", true, kRow1Right},
    {"一般掌握", "2", true, kRow2Left},
    {"不熟练", "1", false, kRow2Right},
}};

struct HolderSpec {
    std::string_view name;
    std::string_view rating;
    int ordinal;
};

constexpr std::array<HolderSpec, kGroupCount> kHolders = {{
    {"TxtWork", "顾客评语", 4},
    {"TxtWorkremark", "出勤", 5},
    {"TxtMien", "工作业绩", 6},
    {"TxtMienremark", "业务技能", 7},
}};

int checkedOption(int option) {
    if (option < 0 || option >= kOptionCount)
        throw std::out_of_range("ScoringModel: option index " + std::to_string(option) + " out of range");
    return option;
}

int checkedGroup(int group) {
    if (group < 0 || group >= kGroupCount)
        throw std::out_of_range("ScoringModel: group index " + std::to_string(group) + " out of range");
    return group;
}

// Leading and trailing spaces (U+0020 only) removed.
std::string_view trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::int16_t pointsOf(int option) {
    const std::string_view tag = kOptions[option].tag;
    std::int16_t points = 0;
    std::from_chars(tag.data(), tag.data() + tag.size(), points); // fixed digits: cannot fail
    return points;
}

} // namespace

std::string starLevelForScore(std::int32_t score) {
    const double x = score * 0.25;
    std::string result;
    if (0 <= x && x < 1.5)
        result = kStarLevels[0];
    if (1.5 <= x && x < 2.5)
        result = kStarLevels[1];
    if (2.5 <= x && x < 3.5)
        result = kStarLevels[2];
    if (3.5 <= x && x <= 5)
        result = kStarLevels[3];
    return result;
}

int ScoringModel::groupOf(int option) {
    return checkedOption(option) / kOptionsPerGroup;
}
std::string_view ScoringModel::caption(int option) {
    return kOptions[checkedOption(option)].caption;
}
std::string_view ScoringModel::tag(int option) {
    return kOptions[checkedOption(option)].tag;
}
bool ScoringModel::isVisible(int option) {
    return kOptions[checkedOption(option)].visible;
}
OptionPlace ScoringModel::place(int option) {
    return kOptions[checkedOption(option)].place;
}

std::string_view ScoringModel::holderName(int group) {
    return kHolders[checkedGroup(group)].name;
}
std::string_view ScoringModel::ratingName(int group) {
    return kHolders[checkedGroup(group)].rating;
}
int ScoringModel::holderColumnOrdinal(int group) {
    return kHolders[checkedGroup(group)].ordinal;
}

bool ScoringModel::isSelected(int option) const {
    return selected_[groupOf(option)] == option;
}

std::optional<int> ScoringModel::selectedOption(int group) const {
    return selected_[checkedGroup(group)];
}

const std::string& ScoringModel::holderText(int group) const {
    return holders_[checkedGroup(group)];
}

void ScoringModel::setHolderText(int group, std::string text) {
    std::string& holder = holders_[checkedGroup(group)];
    if (holder == text)
        return;
    holder = std::move(text);
    notify(group);
}

void ScoringModel::clearHolders() {
    for (int group = 0; group < kGroupCount; ++group)
        setHolderText(group, {});
}

void ScoringModel::reset() {
    for (int group = 0; group < kGroupCount; ++group) {
        if (selected_[group]) {
            selected_[group].reset();
            notify(group);
        }
        setHolderText(group, {});
    }
}

bool ScoringModel::clickOption(int option) {
    if (!isVisible(option))
        return false;
    select(option);
    setHolderText(groupOf(option), std::string(caption(option)));
    return true;
}

void ScoringModel::guzhi() {
    for (int option = 0; option < kOptionCount; ++option) {
        if (isSelected(option))
            setHolderText(groupOf(option), std::string(caption(option)));
    }
}

// A stored text is matched only against the captions of the group whose column it came from. Matched
// against all sixteen options, an empty stored 工作业绩 or 业务技能 (or 顾客评语) would select the hidden
// empty attendance option Option1(4) and so drop the attendance choice just shown for the same row,
// and the next save would lose a stored rating the user never changed. Within its own group an empty
// 出勤 still selects Option1(4) (attendance shown with nothing chosen); an empty text of the other
// groups matches nothing, so that group keeps its previous selection and its holder is emptied.
std::string ScoringModel::FindOpt(int group, std::string_view storedValue) {
    const std::string_view wanted = trimSpaces(storedValue);
    const int first = checkedGroup(group) * kOptionsPerGroup;
    for (int option = first; option < first + kOptionsPerGroup; ++option) {
        if (kOptions[option].caption == wanted) {
            select(option);
            return std::string(storedValue);
        }
    }
    return {};
}

std::int32_t ScoringModel::GetFen() const {
    std::int32_t sum = 0;
    for (int option = 0; option < kOptionCount; ++option) {
        if (isSelected(option))
            sum += pointsOf(option);
    }
    return sum;
}

std::string ScoringModel::GetXing() const {
    return starLevelForScore(GetFen());
}

void ScoringModel::showStoredRatings(const std::array<std::string, kGroupCount>& stored) {
    for (int group = 0; group < kGroupCount; ++group)
        setHolderText(group, FindOpt(group, stored[group]));
}

StoredRatings ScoringModel::ratingsToStore() {
    guzhi();
    StoredRatings result;
    result.ratings = holders_;
    result.starLevel = GetXing();
    result.score = GetFen();
    return result;
}

void ScoringModel::select(int option) {
    std::optional<int>& current = selected_[groupOf(option)];
    if (current == option)
        return;
    current = option;
    notify(groupOf(option));
}

void ScoringModel::notify(int group) const {
    if (onChanged_)
        onChanged_(group);
}

} // namespace quorrin::evaluations
