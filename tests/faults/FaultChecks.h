#pragma once

// What every fault case checks afterwards: the file passes integrity_check, every save that the program
// reported as done is in it (once), and a refusal is the data layer's error with a Chinese description
// that names what it is about.
//
//     SaveLog saves(u"员工职务"_s, u"员工职务"_s);
//     const auto refusal = refusalIfAny([&] { recordset.update(); });
//     QVERIFY_REFUSED(refusal, ErrorNumber::DiskFull, {db.filePath()});
//     ...
//     saves.acknowledge(u"柜员"_s);
//     QVERIFY_SURVIVED(db, saves);

#include "Refusal.h"
#include "TestDatabase.h"
#include "data/DbError.h"

#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdint>
#include <memory>
#include <optional>

namespace quorrin::data {
class Connection;
class Recordset;
} // namespace quorrin::data

namespace quorrin::faults {

// What a case saves through a recordset while the fault lasts.
enum class Change { Add, Edit, Delete };

// Opens 员工职务 client-side in `titles` and makes `change` in it, unsaved: a new row, or an edit of the
// first row, typed as `typed`; a deletion is all in saveTitleChange. Throws data::DbError.
void beginTitleChange(data::Recordset& titles, std::shared_ptr<data::Connection> connection, Change change,
                      const QString& typed);
// Saves the change begun: the update, or the deletion of the current row. Throws data::DbError.
void saveTitleChange(data::Recordset& titles, Change change);

// The saves the program reported as done, each known by the text it stored in one column.
class SaveLog {
public:
    SaveLog(const QString& table, const QString& column) : table_(table), column_(column) {}

    void acknowledge(const QString& value) { values_ << value; }
    // A later save changed an acknowledged row.
    void replace(const QString& before, const QString& after) {
        const qsizetype index = values_.indexOf(before);
        if (index >= 0)
            values_[index] = after;
        else
            values_ << after;
    }

    // What the file lacks: acknowledged saves missing from it, which the ledger counts as lost, or
    // stored more than once. Empty when it holds each exactly once (texts compared byte for byte).
    QString problemsIn(const test::TestDatabase& db) const;

private:
    QString table_;
    QString column_;
    QStringList values_;
    mutable int reportedLost_ = 0;
};

// Empty when the database holds every acknowledged save and, for a file, passes integrity_check;
// otherwise what is wrong.
QString survivalProblems(const test::TestDatabase& db, const SaveLog& saves);

// The first value of a query on any database file, through a connection of the test's own; empty when
// it cannot be read.
QString queryFile(const QString& path, const QString& sql);

// The data layer's error that a step threw, if any.
using test::refusalIfAny;

QString describe(const std::optional<data::DbError>& refusal);

// Empty when `refusal` carries `number` and a Chinese description that contains each of `named`.
QString refusalMismatch(const std::optional<data::DbError>& refusal, std::int32_t number,
                        const QStringList& named);

} // namespace quorrin::faults

Q_DECLARE_METATYPE(quorrin::faults::Change)

#define QVERIFY_SURVIVED(db, saves)                                                                          \
    do {                                                                                                     \
        const QString problems_ = quorrin::faults::survivalProblems(db, saves);                              \
        QVERIFY2(problems_.isEmpty(), qPrintable(problems_));                                                \
    } while (false)

#define QVERIFY_REFUSED(refusal, number, ...)                                                                \
    do {                                                                                                     \
        const QString mismatch_ = quorrin::faults::refusalMismatch(refusal, number, __VA_ARGS__);            \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                                \
    } while (false)

// No refusal; otherwise the data layer's description is the failure message.
#define QVERIFY_ACCEPTED(refusal)                                                                            \
    do {                                                                                                     \
        const std::optional<quorrin::data::DbError> refusal_ = refusal;                                      \
        QVERIFY2(!refusal_, qPrintable(quorrin::faults::describe(refusal_)));                                \
    } while (false)

// A step of the data layer that must not fail.
#define QVERIFY_STORED(step) QVERIFY_ACCEPTED(quorrin::faults::refusalIfAny([&] { step; }))
