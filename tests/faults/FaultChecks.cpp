/*
 * Judges a database after a fault and makes the small edit that a fault can interrupt.
 * survivalProblems asks the SaveLog which acknowledged texts the table lacks or holds more than
 * once, and adds SQLite's integrity check when the database is a file; new losses go to the shared
 * ledger on the way. The checks return text, where an empty string means that nothing was found,
 * so one failure message can carry several problems. beginTitleChange has to run before
 * saveTitleChange on the same recordset.
 */
#include "FaultChecks.h"

#include "FaultLedger.h"
#include "data/Recordset.h"
#include "data/Source.h"

#include <QHash>
#include <memory>
#include <sqlite3.h>

namespace quorrin::faults {

namespace {

bool hasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

QString shortened(const QString& value) {
    return value.size() > 40 ? value.left(40) + QStringLiteral("…") : value;
}

} // namespace

QString SaveLog::problemsIn(const test::TestDatabase& db) const {
    // The hex of a text's UTF-8: an exact comparison, whatever the column's collation.
    const QString sql =
        db.engine() == test::Engine::File
            ? QStringLiteral("SELECT hex(\"%2\") FROM \"%1\" WHERE typeof(\"%2\") = 'text'")
            : QStringLiteral("SELECT upper(encode(convert_to(\"%2\"::text, 'UTF8'), 'hex')) FROM \"%1\" "
                             "WHERE \"%2\" IS NOT NULL");
    // Counts how often each text is stored, keyed by upper-case hex. The lookup below needs
    // toUpper to match, since toHex gives lower-case digits.
    QHash<QByteArray, int> stored;
    for (const QStringList& row : db.rows(sql.arg(table_, column_)))
        ++stored[row.front().toLatin1()];
    QStringList missing;
    QStringList repeated;
    for (const QString& value : values_) {
        const int count = stored.value(value.toUtf8().toHex().toUpper());
        if (count == 0)
            missing << shortened(value);
        else if (count > 1)
            repeated << shortened(value);
    }
    // Only the growth since earlier calls goes to the ledger, so a repeated check does not count a
    // loss twice: 3 missing and later 5 add 3, then 2.
    if (int(missing.size()) > reportedLost_) {
        ledger().lose(int(missing.size()) - reportedLost_);
        reportedLost_ = int(missing.size());
    }
    QString problems;
    if (!missing.isEmpty())
        problems += QStringLiteral("%1 of %2 saves reported as done are missing from %3.%4: %5. ")
                        .arg(missing.size())
                        .arg(values_.size())
                        .arg(table_, column_, missing.mid(0, 10).join(QStringLiteral(", ")));
    if (!repeated.isEmpty())
        problems += QStringLiteral("stored more than once in %1.%2: %3. ")
                        .arg(table_, column_, repeated.mid(0, 10).join(QStringLiteral(", ")));
    return problems;
}

QString survivalProblems(const test::TestDatabase& db, const SaveLog& saves) {
    QString problems = saves.problemsIn(db);
    if (db.engine() == test::Engine::Server)
        return problems; // the server checks its own pages
    const QString integrity = db.scalar(QStringLiteral("PRAGMA integrity_check"));
    if (integrity != QLatin1String("ok"))
        problems += QStringLiteral("integrity_check of %1: %2").arg(db.filePath(), integrity);
    return problems;
}

void beginTitleChange(data::Recordset& titles, std::shared_ptr<data::Connection> connection, Change change,
                      const QString& typed) {
    titles.setCursorLocation(data::CursorLocation::Client);
    titles.open(data::Source::table(QStringLiteral("员工职务")), std::move(connection),
                data::CursorType::Dynamic);
    // Only Add needs a new row; Edit types into the row that is current after open, and Delete
    // leaves the recordset as opened.
    if (change == Change::Add)
        titles.addNew();
    if (change != Change::Delete)
        titles.setValue(0, typed);
}

void saveTitleChange(data::Recordset& titles, Change change) {
    change == Change::Delete ? titles.deleteCurrent() : titles.update();
}

QString queryFile(const QString& path, const QString& sql) {
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file makes the open fail instead of leaving an empty
    // database behind.
    const int opened = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, because SQLite can hand out a handle even when the open
    // fails, and that handle must still be closed.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    sqlite3_stmt* statement = nullptr;
    if (opened != SQLITE_OK ||
        sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {};
    // Declared after db, so the statement is finalized before its connection closes.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owner(statement, &sqlite3_finalize);
    if (sqlite3_step(statement) != SQLITE_ROW)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
}

QString describe(const std::optional<data::DbError>& refusal) {
    return refusal ? QStringLiteral("error %1: %2").arg(refusal->number()).arg(refusal->description())
                   : QStringLiteral("no error");
}

QString refusalMismatch(const std::optional<data::DbError>& refusal, std::int32_t number,
                        const QStringList& named) {
    if (!refusal)
        return QStringLiteral("expected error %1, and the step succeeded").arg(number);
    // The checks add up, so one message can show a wrong number, a wrong language and missing
    // names together.
    QString mismatch;
    if (refusal->number() != number)
        mismatch += QStringLiteral("expected error %1. ").arg(number);
    if (!hasChinese(refusal->description()))
        mismatch += QStringLiteral("the description is not a Chinese sentence. ");
    for (const QString& name : named)
        if (!refusal->description().contains(name))
            mismatch += QStringLiteral("the description does not name “%1”. ").arg(name);
    return mismatch.isEmpty() ? QString() : mismatch + QStringLiteral("Got ") + describe(refusal);
}

} // namespace quorrin::faults
