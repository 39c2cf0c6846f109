#pragma once

#include <QString>
#include <vector>

namespace quorrin::analysis {

class DepartmentExtract;

// An employee whose level in the year differs from the level in the year before. The level of a year
// is the star level of the mean 得分 of that year's evaluations, by the rule of a single score
// (below 6 一级, below 10 二级, below 14 三级, else 四级).
struct LevelMove {
    QString code;
    QString name;
    int previousLevel = 0; // 1 一级 to 4 四级
    int currentLevel = 0;
    bool isUp() const { return currentLevel > previousLevel; }
    bool operator==(const LevelMove&) const = default;
};

// "一级" to "四级" for 1 to 4.
QString starLevelText(int level);

// Who moved up or down a level since the year before: one query, by code.
std::vector<LevelMove> levelMoves(const DepartmentExtract& extract);

} // namespace quorrin::analysis
