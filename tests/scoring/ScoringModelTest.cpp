/*
 * Exercises the scoring model on its own, without a window: sixteen options in four groups of
 * four, where option index divided by four gives the group. A group has two separate states, the
 * selected option and the text of its holder, and much of the testing concerns when these two move
 * together and when they part. clickOption sets both, FindOpt selects by stored text and returns
 * the text for the holder, showStoredRatings does this for a whole row, and guzhi copies selected
 * captions back into the holders. The score and the star level follow from the selections, not
 * from the holder texts.
 */
#include "scoring/ScoringModel.h"

#include "GTestRows.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quorrin::evaluations {
namespace {

using Ratings = std::array<std::string, kGroupCount>;

// The index of the option of `group` with `caption`; fails the test when there is none.
int optionWithCaption(int group, std::string_view caption) {
    // Searches only the four indexes of the group: group 2 covers 8 to 11. The limit matters
    // because a caption may belong to one group and be unknown in another.
    for (int option = group * kOptionsPerGroup; option < (group + 1) * kOptionsPerGroup; ++option) {
        if (ScoringModel::caption(option) == caption)
            return option;
    }
    // ADD_FAILURE records the failure and carries on, which a function with a return value needs;
    // the fatal ASSERT macros work only in functions returning void.
    ADD_FAILURE() << "no option " << caption << " in group " << group;
    return -1;
}

// Clicks the given caption in each group; an empty caption leaves that group alone.
void clickCaptions(ScoringModel& model, const Ratings& captions) {
    for (int group = 0; group < kGroupCount; ++group) {
        if (!captions[group].empty()) {
            // A refused click, such as one on a hidden option, counts as a failure. ASSERT leaves
            // only this helper, so the calling test goes on with whatever was selected so far.
            ASSERT_TRUE(model.clickOption(optionWithCaption(group, captions[group])));
        }
    }
}

// ---- The option table -------------------------------------------------------------------------

TEST(ScoringModelTable, OptionsCarryTheirCaptionPointsVisibilityAndPlace) {
    // One line of the expected table. The tag is the option's number of points held as text.
    struct Expected {
        std::string_view caption, tag;
        bool visible;
        FrameRow row;
        FrameColumn column;
    };
    using enum FrameRow;
    using enum FrameColumn;
    // The position in this list is the option index, so the order is part of what is tested. The
    // attendance group is the irregular one: its first two options are hidden with empty captions,
    // and 在岗 comes last, at index 7. The other hidden option is 15, which does have a caption and
    // a point.
    const std::array<Expected, kOptionCount> expected = {{
        {"非常满意", "4", true, First, Left},
        {"满意", "3", true, First, Right},
        {"基本满意", "2", true, Second, Left},
        {"不满意", "1", true, Second, Right},
        {"", "0", false, Second, Right},
        {"", "0", false, Second, Left},
        {"不在岗", "0", true, First, Right},
        {"在岗", "4", true, First, Left},
        {"优", "4", true, First, Left},
        {"良", "3", true, First, Right},
        {"中等", "2", true, Second, Left},
        {"一般", "1", true, Second, Right},
        {"掌握", "4", true, First, Left},
        {"熟练", "3", true, First, Right},
        {"一般掌握", "2", true, Second, Left},
        {"不熟练", "1", false, Second, Right},
    }};
    ASSERT_EQ(ScoringModel::optionCount(), 16);
    for (int option = 0; option < kOptionCount; ++option) {
        // Adds the index to any failure message, as the expectations in the loop look alike for
        // all options.
        SCOPED_TRACE(option);
        EXPECT_EQ(ScoringModel::caption(option), expected[option].caption);
        EXPECT_EQ(ScoringModel::tag(option), expected[option].tag);
        EXPECT_EQ(ScoringModel::isVisible(option), expected[option].visible);
        EXPECT_EQ(ScoringModel::place(option), (OptionPlace{expected[option].row, expected[option].column}));
        // Whole-number division: options 4 to 7 give group 1, and option 15 gives group 3.
        EXPECT_EQ(ScoringModel::groupOf(option), option / 4);
    }
}

// Pins the text holder names, the rating names and the column ordinals to their group numbers. The
// ordinals run from 4 for group 0 to 7 for group 3.
TEST(ScoringModelTable, HoldersNameTheirColumns) {
    EXPECT_EQ(ScoringModel::holderName(0), "TxtWork");
    EXPECT_EQ(ScoringModel::holderName(1), "TxtWorkremark");
    EXPECT_EQ(ScoringModel::holderName(2), "TxtMien");
    EXPECT_EQ(ScoringModel::holderName(3), "TxtMienremark");
    EXPECT_EQ(ScoringModel::ratingName(0), "顾客评语");
    EXPECT_EQ(ScoringModel::ratingName(1), "出勤");
    EXPECT_EQ(ScoringModel::ratingName(2), "工作业绩");
    EXPECT_EQ(ScoringModel::ratingName(3), "业务技能");
    for (int group = 0; group < kGroupCount; ++group)
        EXPECT_EQ(ScoringModel::holderColumnOrdinal(group), 4 + group);
}

// Uses the nearest invalid values, -1 and the first index past the end: 16 for options and 4 for
// groups.
TEST(ScoringModelTable, IndexesOutOfRangeThrow) {
    ScoringModel model;
    EXPECT_THROW(ScoringModel::caption(-1), std::out_of_range);
    EXPECT_THROW(ScoringModel::caption(16), std::out_of_range);
    EXPECT_THROW(model.clickOption(16), std::out_of_range);
    EXPECT_THROW(model.holderText(4), std::out_of_range);
    EXPECT_THROW(model.FindOpt(-1, "优"), std::out_of_range);
}

// ---- Selection state --------------------------------------------------------------------------

TEST(ScoringModelSelection, NothingIsSelectedAtStartAndHoldersAreEmpty) {
    // A new model has empty holders and no selection. This differs from having hidden option 4
    // selected, whose caption is empty too.
    ScoringModel model;
    for (int option = 0; option < kOptionCount; ++option)
        EXPECT_FALSE(model.isSelected(option)) << option;
    for (int group = 0; group < kGroupCount; ++group) {
        EXPECT_EQ(model.selectedOption(group), std::nullopt);
        EXPECT_EQ(model.holderText(group), "");
    }
}

TEST(ScoringModelSelection, SelectingOneDeselectsTheOthersOfItsGroupOnly) {
    ScoringModel model;
    // Options 0 and 2 belong to group 0 and option 7 to group 1, so the third click has to replace
    // the first and leave the second alone.
    model.clickOption(0);
    model.clickOption(7);
    model.clickOption(2);
    EXPECT_FALSE(model.isSelected(0));
    EXPECT_TRUE(model.isSelected(2));
    EXPECT_TRUE(model.isSelected(7));
    EXPECT_EQ(model.selectedOption(0), 2);
    EXPECT_EQ(model.selectedOption(1), 7);
}

// ---- The ten worked examples ------------------------------------------------------------------

struct WorkedExample {
    const char* name;
    Ratings choices; // empty: nothing chosen in that group
    std::int32_t score;
    std::string_view starLevel;
};

// GoogleTest finds this overload through the namespace of the type and uses it to print a
// parameter; without it a failure would show the raw bytes of the struct.
void PrintTo(const WorkedExample& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

class WorkedExamples : public testing::TestWithParam<WorkedExample> {};

// Clicks the choices, then compares the score and level read directly with those packed for
// storing, so the two ways cannot drift apart. The stored ratings have to equal the choices, with
// empty text for a group that was left alone.
TEST_P(WorkedExamples, ChoicesGiveScoreAndStarLevel) {
    const WorkedExample& example = GetParam();
    ScoringModel model;
    clickCaptions(model, example.choices);
    EXPECT_EQ(model.GetFen(), example.score);
    EXPECT_EQ(model.GetXing(), example.starLevel);
    const StoredRatings stored = model.ratingsToStore();
    EXPECT_EQ(stored.ratings, example.choices);
    EXPECT_EQ(stored.score, example.score);
    EXPECT_EQ(stored.starLevel, example.starLevel);
}

// Score14 adds up as 3 + 4 + 3 + 4. LowestClickable is 1 + 0 + 1 + 2 = 4 and not 3, because the
// one-point option 不熟练 is hidden and cannot be clicked. With nothing chosen the score is 0, which
// still has the level 一级.
INSTANTIATE_TEST_SUITE_P(
    Examples, WorkedExamples,
    testing::Values(WorkedExample{"AllHighest", {"非常满意", "在岗", "优", "掌握"}, 16, "四级"},
                    WorkedExample{"Score14", {"满意", "在岗", "良", "掌握"}, 14, "四级"},
                    WorkedExample{"Score13", {"满意", "在岗", "良", "熟练"}, 13, "三级"},
                    WorkedExample{"Score11", {"基本满意", "在岗", "中等", "熟练"}, 11, "三级"},
                    WorkedExample{"AbsentScore12", {"非常满意", "不在岗", "优", "掌握"}, 12, "三级"},
                    WorkedExample{"AbsentScore9", {"满意", "不在岗", "良", "熟练"}, 9, "二级"},
                    WorkedExample{"AbsentScore6", {"基本满意", "不在岗", "中等", "一般掌握"}, 6, "二级"},
                    WorkedExample{"Score8", {"不满意", "在岗", "一般", "一般掌握"}, 8, "二级"},
                    WorkedExample{"LowestClickable", {"不满意", "不在岗", "一般", "一般掌握"}, 4, "一级"},
                    WorkedExample{"NothingChosen", {"", "", "", ""}, 0, "一级"}),
    quorrin::test::PrintedName());

// ---- Star-level boundaries --------------------------------------------------------------------

struct Boundary {
    const char* name;
    Ratings choices;
    std::int32_t score;
    std::string_view starLevel;
};

void PrintTo(const Boundary& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

// A fixture of its own, so that the boundary rows can be instantiated apart from the worked
// examples.
class StarLevelBoundaries : public testing::TestWithParam<Boundary> {};

TEST_P(StarLevelBoundaries, EachBoundaryBelongsToTheHigherLevel) {
    ScoringModel model;
    clickCaptions(model, GetParam().choices);
    EXPECT_EQ(model.GetFen(), GetParam().score);
    EXPECT_EQ(model.GetXing(), GetParam().starLevel);
}

// The rows form pairs on either side of a limit: 5 and 6, 9 and 10, 13 and 14. Within a pair only
// the first rating changes, by one point: 3 + 0 + 3 + 3 = 9 is still 二级, and 4 + 0 + 3 + 3 = 10 is
// already 三级.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, StarLevelBoundaries,
    testing::Values(Boundary{"Score5", {"不满意", "不在岗", "中等", "一般掌握"}, 5, "一级"},
                    Boundary{"Score6", {"基本满意", "不在岗", "中等", "一般掌握"}, 6, "二级"},
                    Boundary{"Score9", {"满意", "不在岗", "良", "熟练"}, 9, "二级"},
                    Boundary{"Score10", {"非常满意", "不在岗", "良", "熟练"}, 10, "三级"},
                    Boundary{"Score13", {"满意", "在岗", "良", "熟练"}, 13, "三级"},
                    Boundary{"Score14", {"非常满意", "在岗", "良", "熟练"}, 14, "四级"}),
    quorrin::test::PrintedName());

// Four groups with at most four points each make 16 the highest possible sum, so this covers each
// score the model can produce.
TEST(StarLevelForScore, EveryScoreFrom0To16) {
    for (std::int32_t score = 0; score <= 16; ++score) {
        SCOPED_TRACE(score);
        const std::string_view expected = score <= 5    ? "一级"
                                          : score <= 9  ? "二级"
                                          : score <= 13 ? "三级"
                                                        : "四级";
        EXPECT_EQ(starLevelForScore(score), expected);
    }
}

// No selection can lead to these scores, but the function accepts any number. It answers with
// empty text outside its ranges, and its top range goes on past 16, up to 20.
TEST(StarLevelForScore, OutsideEveryRangeIsEmpty) {
    EXPECT_EQ(starLevelForScore(-1), "");
    EXPECT_EQ(starLevelForScore(20), "四级"); // x = 5.0 still holds
    EXPECT_EQ(starLevelForScore(21), "");
}

// ---- Hidden options ---------------------------------------------------------------------------

TEST(ScoringModelHidden, StoredBuShuLianSelectsOption15AndSavingKeepsItAndItsPoint) {
    ScoringModel model;
    model.showStoredRatings({"满意", "在岗", "良", "不熟练"});
    EXPECT_TRUE(model.isSelected(15));
    EXPECT_EQ(model.holderText(3), "不熟练");
    const StoredRatings stored = model.ratingsToStore();
    EXPECT_EQ(stored.ratings[3], "不熟练");
    EXPECT_EQ(stored.score, 3 + 4 + 3 + 1);
    EXPECT_EQ(stored.starLevel, "三级");
}

TEST(ScoringModelHidden, HiddenOptionsCannotBeClicked) {
    ScoringModel model;
    // Options 7 and 14 are selected first, in the groups of the hidden ones, to show that a
    // refused click does not clear the existing selection or the holder either.
    model.clickOption(7);
    model.clickOption(14);
    for (int hidden : {4, 5, 15}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(model.clickOption(hidden));
        EXPECT_FALSE(model.isSelected(hidden));
    }
    EXPECT_TRUE(model.isSelected(7));
    EXPECT_TRUE(model.isSelected(14));
    EXPECT_EQ(model.holderText(1), "在岗");
    EXPECT_EQ(model.holderText(3), "一般掌握");
}

// Options 4 and 5 both have an empty caption; the first one wins. It replaces option 7 in the
// group, so the four points drop to 0.
TEST(ScoringModelHidden, EmptyStoredAttendanceSelectsHiddenOption4WithNoPoints) {
    ScoringModel model;
    model.clickOption(7); // 在岗, 4 points
    EXPECT_EQ(model.FindOpt(1, ""), "");
    EXPECT_TRUE(model.isSelected(4));
    EXPECT_FALSE(model.isSelected(7));
    EXPECT_EQ(model.GetFen(), 0);
    EXPECT_EQ(model.FindOpt(1, "   "), "   "); // all-blank matches too, returned as passed
    EXPECT_TRUE(model.isSelected(4));
}

// ---- FindOpt ----------------------------------------------------------------------------------

TEST(ScoringModelFindOpt, SurroundingSpacesAreIgnoredForTheMatchButKeptInTheHolderUntilSaved) {
    ScoringModel model;
    EXPECT_EQ(model.FindOpt(2, "  优 "), "  优 ");
    EXPECT_TRUE(model.isSelected(8));

    model.showStoredRatings({"满意", "在岗", "  优 ", "熟练"});
    EXPECT_TRUE(model.isSelected(8));
    EXPECT_EQ(model.holderText(2), "  优 ");
    const StoredRatings stored = model.ratingsToStore();
    EXPECT_EQ(stored.ratings[2], "优");
    EXPECT_EQ(stored.score, 3 + 4 + 4 + 3);
}

// A tab, an ideographic space or extra characters prevent a match. The empty return value means
// that nothing was found, and the group's selection must then stay as it was, here without any.
TEST(ScoringModelFindOpt, OnlySpacesAreTrimmedAndTheComparisonIsExact) {
    ScoringModel model;
    EXPECT_EQ(model.FindOpt(2, "\t优"), "");
    EXPECT_EQ(model.FindOpt(2, "\xE3\x80\x80优"), ""); // U+3000 ideographic space
    EXPECT_EQ(model.FindOpt(2, "优秀"), "");
    EXPECT_EQ(model.FindOpt(3, "一般"), ""); // a caption of group 2, not of group 3
    EXPECT_EQ(model.selectedOption(2), std::nullopt);
    EXPECT_EQ(model.selectedOption(3), std::nullopt);
}

// Display and selection part here: the unknown text empties the holder, yet option 9 stays
// selected. Saving follows the selection, so 良 and its 3 points are stored although the holder is
// blank.
TEST(ScoringModelFindOpt, NoMatchKeepsThePreviousSelectionAndEmptiesTheHolder) {
    ScoringModel model;
    model.clickOption(9); // 良
    model.showStoredRatings({"满意", "在岗", "很好", "熟练"});
    EXPECT_TRUE(model.isSelected(9));
    EXPECT_EQ(model.holderText(2), "");
    const StoredRatings stored = model.ratingsToStore();
    EXPECT_EQ(stored.ratings[2], "良");
    EXPECT_EQ(stored.score, 3 + 4 + 3 + 3);
}

// The counterpart to the test above: without an earlier selection nothing can be carried over, so
// the group stores empty text and adds no points, leaving 3 + 4 + 3 = 10.
TEST(ScoringModelFindOpt, NoMatchInAGroupWithoutSelectionStoresEmptyText) {
    ScoringModel model;
    model.showStoredRatings({"满意", "在岗", "很好", "熟练"});
    EXPECT_EQ(model.selectedOption(2), std::nullopt);
    const StoredRatings stored = model.ratingsToStore();
    EXPECT_EQ(stored.ratings[2], "");
    EXPECT_EQ(stored.score, 3 + 4 + 3);
}

// ---- The own-group rule -----------------------------------------------------------------------

TEST(ScoringModelOwnGroup, EmptyStoredPerformanceLeavesTheAttendanceSelectionAlone) {
    ScoringModel model;
    model.showStoredRatings({"满意", "在岗", "", "熟练"});
    EXPECT_TRUE(model.isSelected(7));
    EXPECT_FALSE(model.isSelected(4));
    EXPECT_EQ(model.holderText(1), "在岗");
    EXPECT_EQ(model.holderText(2), "");
    const StoredRatings stored = model.ratingsToStore();
    EXPECT_EQ(stored.ratings, (Ratings{"满意", "在岗", "", "熟练"}));
    EXPECT_EQ(stored.score, 3 + 4 + 3);
}

TEST(ScoringModelOwnGroup, EmptyStoredTextsOfOtherGroupsNeverSelectOption4) {
    ScoringModel model;
    model.clickOption(7);
    for (int group : {0, 2, 3}) {
        SCOPED_TRACE(group);
        EXPECT_EQ(model.FindOpt(group, ""), "");
        // Blank text comes back as empty here because it matches nothing. For group 1 the same
        // kind of text matches option 4 and is returned with its spaces.
        EXPECT_EQ(model.FindOpt(group, "  "), "");
        EXPECT_EQ(model.selectedOption(group), std::nullopt);
    }
    EXPECT_TRUE(model.isSelected(7));
}

// The expected options 0, 6, 11 and 12 include first and last indexes of their groups, where a
// search that strayed by one would show up.
TEST(ScoringModelOwnGroup, ShowingARowSetsEachGroupFromItsOwnColumn) {
    ScoringModel model;
    model.showStoredRatings({"非常满意", "不在岗", "一般", "掌握"});
    EXPECT_EQ(model.selectedOption(0), 0);
    EXPECT_EQ(model.selectedOption(1), 6);
    EXPECT_EQ(model.selectedOption(2), 11);
    EXPECT_EQ(model.selectedOption(3), 12);
    EXPECT_EQ(model.holderText(0), "非常满意");
    EXPECT_EQ(model.holderText(1), "不在岗");
    EXPECT_EQ(model.holderText(2), "一般");
    EXPECT_EQ(model.holderText(3), "掌握");
}

// ---- Lifecycle --------------------------------------------------------------------------------

TEST(ScoringModelLifecycle, SelectionsOutliveAClearedForm) {
    ScoringModel model;
    model.showStoredRatings({"满意", "在岗", "良", "熟练"});
    model.clearHolders();
    for (int group = 0; group < kGroupCount; ++group)
        EXPECT_EQ(model.holderText(group), "");
    EXPECT_TRUE(model.isSelected(1));
    EXPECT_TRUE(model.isSelected(7));
    model.guzhi();
    EXPECT_EQ(model.holderText(0), "满意");
    EXPECT_EQ(model.holderText(1), "在岗");
    EXPECT_EQ(model.holderText(2), "良");
    EXPECT_EQ(model.holderText(3), "熟练");
    EXPECT_EQ(model.GetFen(), 13);
}

// Opening the window again starts from nothing chosen; each group that changes is reported once.
TEST(ScoringModelLifecycle, ResetLeavesNothingChosenAndTheHoldersEmpty) {
    ScoringModel model;
    model.clickOption(2);
    model.clickOption(9);
    // Gives group 3 a holder text without a selection, so that reset has a group where only one of
    // the two states changes.
    model.setHolderText(3, "手写的技能");
    // Installed after the setup, so only the notifications caused by reset are recorded.
    std::vector<int> groups;
    model.setChangeHandler([&groups](int group) { groups.push_back(group); });

    model.reset();

    for (int group = 0; group < kGroupCount; ++group) {
        EXPECT_EQ(model.selectedOption(group), std::nullopt);
        EXPECT_EQ(model.holderText(group), "");
    }
    EXPECT_EQ(model.GetFen(), 0);
    // Groups 0 and 2 appear twice, once for the selection and once for the holder. Group 3 had
    // only a holder text and appears once; group 1 had nothing to clear and does not appear.
    EXPECT_EQ(groups, (std::vector<int>{0, 0, 2, 2, 3}));
}

// guzhi writes only where an option is selected, so text typed into the holder of another group is
// not overwritten.
TEST(ScoringModelLifecycle, GuzhiKeepsTheHolderOfAGroupWithoutSelection) {
    ScoringModel model;
    model.clickOption(0);
    model.setHolderText(2, "手写的业绩");
    model.guzhi();
    EXPECT_EQ(model.holderText(0), "非常满意");
    EXPECT_EQ(model.holderText(2), "手写的业绩");
}

// Option 11 replaces 良 in group 2. The other three groups have to keep both their holder text and
// their selection.
TEST(ScoringModelLifecycle, AClickChangesOnlyItsOwnGroupsHolder) {
    ScoringModel model;
    model.showStoredRatings({"满意", "在岗", "良", "熟练"});
    EXPECT_TRUE(model.clickOption(11)); // 一般
    EXPECT_EQ(model.holderText(0), "满意");
    EXPECT_EQ(model.holderText(1), "在岗");
    EXPECT_EQ(model.holderText(2), "一般");
    EXPECT_EQ(model.holderText(3), "熟练");
    EXPECT_EQ(model.selectedOption(0), 1);
    EXPECT_EQ(model.selectedOption(1), 7);
    EXPECT_EQ(model.selectedOption(3), 13);
}

// The second click does not change the selection, but it still has to write the caption into the
// emptied holder. Returning early for an already selected option would leave the holder blank.
TEST(ScoringModelLifecycle, ClickingTheSelectedOptionRestoresItsCaption) {
    ScoringModel model;
    model.clickOption(8);
    model.setHolderText(2, "");
    model.clickOption(8);
    EXPECT_EQ(model.holderText(2), "优");
}

// ---- Change notification ----------------------------------------------------------------------

TEST(ScoringModelChanges, HandlerHearsTheGroupOfEveryRealChange) {
    ScoringModel model;
    std::vector<int> groups;
    model.setChangeHandler([&](int group) { groups.push_back(group); });

    model.clickOption(9); // selection and holder of group 2
    EXPECT_EQ(groups, (std::vector<int>{2, 2}));

    groups.clear();
    model.clickOption(9);       // nothing changes
    model.clickOption(15);      // hidden: refused
    model.FindOpt(3, "不存在"); // no match
    model.guzhi();              // holder already holds the caption
    EXPECT_TRUE(groups.empty());

    // FindOpt changes the selection but not the holder; it only returns the text. Hence one
    // notification and not the two that a click causes.
    model.FindOpt(1, "在岗");
    EXPECT_EQ(groups, (std::vector<int>{1}));

    groups.clear();
    // Only group 2 is reported, as its holder still contains 良. The holder of group 1 was never
    // filled, so clearing it changes nothing.
    model.clearHolders();
    EXPECT_EQ(groups, (std::vector<int>{2}));
}

} // namespace
} // namespace quorrin::evaluations
