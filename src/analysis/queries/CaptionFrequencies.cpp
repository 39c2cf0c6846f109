/*
 * Counts how often each rating text was stored for one employee, then lays the counts out along
 * the rating scales. The first step is a single SQL statement; the second needs no database and
 * works on the list that the first returns.
 */
#include "analysis/queries/CaptionFrequencies.h"

#include "analysis/queries/AnalysisQuery.h"
#include "scoring/ScoringModel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace quorrin::analysis {

std::vector<CaptionCount> captionFrequencies(data::Connection& connection, const QString& code) {
    QStringList parts;
    for (int group = 0; group < evaluations::kGroupCount; ++group) {
        const std::string_view column = evaluations::ScoringModel::ratingName(group);
        const QString name = QString::fromUtf8(column.data(), qsizetype(column.size()));
        // A column name cannot be bound as a parameter, so it is put into the text, while the code
        // stays bound as the ?1 that the joined SELECTs share. GROUP BY 2 groups by the trimmed
        // text, so texts that differ only in outer spaces count as one.
        parts
            << u"SELECT %1 AS 方面, TRIM(%2) AS 评语, COUNT(*) FROM 员工评价 WHERE 员工编号 = ?1 GROUP BY 2"_s
                   .arg(QString::number(group), name);
    }
    const auto rows = data::rowsOf(connection, parts.join(u" UNION ALL "_s) + u" ORDER BY 1, 2"_s, {code});
    std::vector<CaptionCount> counts;
    counts.reserve(rows.size());
    for (const QueryRow& row : rows)
        counts.push_back({int(row[0].toInteger()), row[1].toText(), row[2].toInteger()});
    return counts;
}

std::vector<CaptionCount> frequencyTable(const std::vector<CaptionCount>& counts) {
    using evaluations::ScoringModel;
    std::vector<CaptionCount> table;
    for (int group = 0; group < evaluations::kGroupCount; ++group) {
        // The pointer leads into counts, which does not change here; null means that this group
        // never stored the caption.
        auto countOf = [&](const QString& caption) -> const CaptionCount* {
            const auto found = std::find_if(counts.begin(), counts.end(), [&](const CaptionCount& c) {
                return c.group == group && c.caption == caption;
            });
            return found == counts.end() ? nullptr : &*found;
        };
        // Takes in hidden captions that were never stored too.
        QStringList scale;
        for (int option = group * evaluations::kOptionsPerGroup;
             option < (group + 1) * evaluations::kOptionsPerGroup; ++option) {
            const std::string_view utf8 = ScoringModel::caption(option);
            const QString caption = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            // An empty caption stays out of the scale, so that a stored empty text is still found
            // by the loop over counts below and shown as "（未选）".
            if (caption.isEmpty())
                continue;
            scale << caption;
            const CaptionCount* stored = countOf(caption);
            if (ScoringModel::isVisible(option) || stored)
                table.push_back({group, caption, stored ? stored->count : 0});
        }
        // These keep the order of counts, by text within the group when it comes from
        // captionFrequencies.
        for (const CaptionCount& count : counts)
            if (count.group == group && !scale.contains(count.caption))
                table.push_back(
                    {group, count.caption.isEmpty() ? u"（未选）"_s : count.caption, count.count});
    }
    return table;
}

} // namespace quorrin::analysis
