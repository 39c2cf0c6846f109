/*
 * Describes what a recordset opens and writes the SQL pieces for it. A Source holds either a table
 * name, with optional columns and conditions, or a statement's text; fromText() chooses between
 * them. whereClause() and parameters() walk the same conditions in the same order, so that each ?N
 * meets its value.
 */
#include "data/Source.h"

#include "data/Sqlite.h"

namespace quorrin::data {

Source Source::statement(const QString& sql) {
    Source source;
    source.statement_ = sql.trimmed();
    return source;
}

// Only SELECT followed by white space counts as a statement, in any letter case: "select * from t"
// does, "selection" and a bare "SELECT" are table names. The length test also keeps at(6) within
// the text.
Source Source::fromText(const QString& text, CommandType commandType) {
    const QString trimmed = text.trimmed();
    switch (commandType) {
    case CommandType::Table:
        return table(trimmed);
    case CommandType::Text:
        return statement(trimmed);
    case CommandType::Unspecified:
        break;
    }
    // As the provider decides: a text that starts with SELECT is a statement, anything else a table.
    const bool isSelect = trimmed.size() > 6 &&
                          trimmed.left(6).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0 &&
                          trimmed.at(6).isSpace();
    return isSelect ? statement(trimmed) : table(trimmed);
}

QString Source::selectList() const {
    if (columns_.isEmpty())
        return QStringLiteral("*");
    QStringList quoted;
    for (const QString& column : columns_)
        quoted << quoteIdentifier(column);
    return quoted.join(QLatin1String(", "));
}

// Equal takes one number and Between two: an Equal followed by a Between gives ?1, then ?2 AND ?3.
// parameters() must push values in the same pattern.
QString Source::whereClause() const {
    QStringList parts;
    int parameter = 1;
    for (const Condition& condition : conditions_) {
        const QString column = quoteIdentifier(condition.column);
        if (condition.op == Condition::Op::Equal) {
            parts << QStringLiteral("%1 = ?%2").arg(column).arg(parameter++);
        } else {
            parts << QStringLiteral("%1 BETWEEN ?%2 AND ?%3").arg(column).arg(parameter).arg(parameter + 1);
            parameter += 2;
        }
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QLatin1String(" AND "));
}

std::vector<Value> Source::parameters() const {
    std::vector<Value> values;
    for (const Condition& condition : conditions_) {
        values.push_back(condition.value);
        if (condition.op == Condition::Op::Between)
            values.push_back(condition.upper);
    }
    return values;
}

} // namespace quorrin::data
