#pragma once

#include "Random.h"
#include "scoring/ScoringModel.h"

#include <array>
#include <vector>

namespace quorrin::tools {

// Every choice a user can make in the evaluation window's four rating groups, with the score and
// star level that the scoring model gives it, grouped by star level so that the levels can be drawn
// evenly.
class RatingChoices {
public:
    RatingChoices();

    struct Choice {
        evaluations::StoredRatings stored;
        int level; // index into kStarLevels
    };
    // A star level drawn evenly, then one of its choices.
    const Choice& draw(Random& random) const;

private:
    std::array<std::vector<Choice>, evaluations::kStarLevels.size()> byLevel_;
};

} // namespace quorrin::tools
