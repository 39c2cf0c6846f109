/*
 * Pairs the file's headers with the table's columns in two passes, exact text first and folded
 * text second, both sharing the record of headers already used. What is left over on either side
 * is then reported.
 */
#include "import/ColumnMatch.h"

namespace quorrin::import {

QString foldedHeader(const QString& header) {
    QString folded = header.normalized(QString::NormalizationForm_KC);
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
}

ColumnMatch ColumnMatch::match(const ImportTable& table, const QStringList& headers) {
    ColumnMatch result;
    result.sourceOfColumn.assign(table.columns.size(), -1);
    std::vector<bool> used(std::size_t(headers.size()), false);
    // Finishing the exact pass for all columns first keeps a looser match from taking another
    // header's place: with "员工 编号" before "员工编号", the second feeds the column and the first ends
    // up unmatched.
    auto assign = [&](auto&& sameName) {
        for (std::size_t column = 0; column < table.columns.size(); ++column) {
            if (result.sourceOfColumn[column] >= 0)
                continue;
            // The leftmost free header wins, so a repeated header lands in unmatchedHeaders.
            for (qsizetype source = 0; source < headers.size(); ++source)
                if (!used[std::size_t(source)] && sameName(headers.at(source), table.columns[column].name)) {
                    result.sourceOfColumn[column] = int(source);
                    used[std::size_t(source)] = true;
                    break;
                }
        }
    };
    assign([](const QString& header, const QString& name) { return header == name; });
    assign([](const QString& header, const QString& name) {
        return foldedHeader(header) == foldedHeader(name);
    });
    for (qsizetype source = 0; source < headers.size(); ++source)
        if (!used[std::size_t(source)] && !headers.at(source).trimmed().isEmpty())
            result.unmatchedHeaders << headers.at(source);
    for (std::size_t column = 0; column < table.columns.size(); ++column)
        if (result.sourceOfColumn[column] < 0 && table.columns[column].presence == Presence::Required)
            result.missingRequired << table.columns[column].name;
    return result;
}

} // namespace quorrin::import
