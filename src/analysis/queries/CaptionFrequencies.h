#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace quorrin::data {
class Connection;
}

namespace quorrin::analysis {

// How often one text was stored for one aspect (group 0 to 3: 顾客评语, 出勤, 工作业绩, 业务技能).
struct CaptionCount {
    int group = 0;
    QString caption; // trimmed, as the evaluation window matches it; empty: nothing chosen
    std::int64_t count = 0;
    bool operator==(const CaptionCount&) const = default;
};

// For each aspect, each text stored for the employee and how often: one query, by group and caption.
std::vector<CaptionCount> captionFrequencies(data::Connection& connection, const QString& code);

// The table that the window shows: for each aspect every caption of its scale (a hidden one only where
// it was stored), in the scale's order, with its count (0 when never chosen), then the texts outside
// the scale ("（未选）" for empty text).
std::vector<CaptionCount> frequencyTable(const std::vector<CaptionCount>& counts);

} // namespace quorrin::analysis
