/*
 * Tries each combination of one clickable option per rating group in the scoring model and files
 * the result under its star level. The constructor does this once, and draw then picks from the
 * finished lists. Ratings, score and level thus come from the model itself and cannot disagree
 * with it.
 */
#include "RatingChoices.h"

#include <algorithm>
#include <stdexcept>

namespace quorrin::tools {

using evaluations::ScoringModel;

namespace {
// The options a user can click in a group: visible, with a caption.
std::vector<int> clickableOptions(int group) {
    std::vector<int> options;
    for (int option = 0; option < ScoringModel::optionCount(); ++option)
        if (ScoringModel::groupOf(option) == group && ScoringModel::isVisible(option) &&
            !ScoringModel::caption(option).empty())
            options.push_back(option);
    return options;
}

int levelIndex(std::string_view starLevel) {
    const auto& levels = evaluations::kStarLevels;
    const auto it = std::find(levels.begin(), levels.end(), starLevel);
    if (it == levels.end())
        throw std::logic_error("the scoring model gave no star level");
    return int(it - levels.begin());
}
} // namespace

RatingChoices::RatingChoices() {
    std::array<std::vector<int>, evaluations::kGroupCount> options;
    for (int group = 0; group < evaluations::kGroupCount; ++group)
        options[std::size_t(group)] = clickableOptions(group);
    for (int a : options[0])
        for (int b : options[1])
            for (int c : options[2])
                for (int d : options[3]) {
                    // A new model for each combination, so that no earlier clicks carry over.
                    ScoringModel model;
                    for (int option : {a, b, c, d})
                        model.clickOption(option);
                    Choice choice{model.ratingsToStore(), 0};
                    choice.level = levelIndex(choice.stored.starLevel);
                    byLevel_[std::size_t(choice.level)].push_back(std::move(choice));
                }
    // draw picks from a level's list without checking it, so an empty one must be refused here.
    for (const auto& level : byLevel_)
        if (level.empty())
            throw std::logic_error("a star level cannot be reached by the user's choices");
}

const RatingChoices::Choice& RatingChoices::draw(Random& random) const {
    // The level is drawn first, so a level with few combinations comes up as often as one with
    // many.
    return random.pick(random.pick(byLevel_));
}

} // namespace quorrin::tools
