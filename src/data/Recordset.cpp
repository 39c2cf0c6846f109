/*
 * Keeps an open result as rows in a store plus a cursor position, and buffers edits of one row
 * until they are written. Opening reads either a full snapshot or just the row ids of a keyset,
 * and the signals bracket each change to the store so that views can follow. Field edits collect
 * in pending_ while editMode_ says whether they belong to the current row or a new one; update(),
 * or any move, writes them. File writes run in a transaction, match the row by rowid and by the
 * values read earlier, and touch the store only after the commit.
 */
#include "data/Recordset.h"

#include "data/Postgres.h"
#include "data/RowStore.h"
#include "data/Sqlite.h"

#include <sqlite3.h>

namespace quorrin::data {

namespace {
// A text given to a date field is stored as the date it names; one that names none (a day the month
// does not have, 24:00) is refused rather than stored as a text that no reader takes for a date.
Value asDate(const Value& value, const QString& field) {
    // Null and numbers pass through unchanged, so a date field can still be cleared; only texts
    // have to name a date.
    if (value.type() != ValueType::Text)
        return value;
    // Held in a local because the string_view handed to the parser points into these bytes. Outer
    // blanks are dropped first, so " 2023-02-28 " is accepted while "2023-02-30" is refused.
    const QByteArray utf8 = value.toText().trimmed().toUtf8();
    if (const auto date = DateText::parse(std::string_view(utf8.constData(), std::size_t(utf8.size()))))
        return Value::fromDateTime(*date);
    throw DbError(
        ErrorNumber::TypeMismatch,
        QStringLiteral("“%1”不是有效的日期，字段“%2”只能保存日期，例如 2023-02-28 或 2023-02-28 08:30:00。")
            .arg(value.toText(), field));
}

// Returned rather than thrown, so that each caller writes the throw itself and the end of the path
// stays visible there.
DbError noCurrentRecord() {
    return DbError(ErrorNumber::NoCurrentRecord,
                   QStringLiteral("没有当前记录：已到记录集的开头或末尾，或当前记录已被删除。"));
}

} // namespace

// `outcome` is the closing clause of the message and tells the user what did not happen, so it
// differs between a failed change and a failed deletion.
DbError changedElsewhere(const QString& table, const QString& outcome) {
    return DbError(
        ErrorNumber::ChangedElsewhere,
        QStringLiteral("表“%1”中的这条记录在读出之后已被其他用户或窗口修改或删除，%2").arg(table, outcome));
}

namespace {
// A function of its own so that the file check can run inside a member initializer, before the
// transaction's constructor receives the handle.
sqlite3* handleOfSameFile(const Connection& connection) {
    connection.requireSameFile();
    return connection.handle();
}

// A write transaction on the file the connection opened: checked before the write lock is asked for
// (SQLite takes a truncated file for a damaged one) and again once it is held, in case the file was
// changed while the write waited.
class CheckedWrite {
public:
    explicit CheckedWrite(const Connection& connection)
        : transaction_(handleOfSameFile(connection), connection.filePath()) {
        // If this second check throws, transaction_ is already fully built, so its destructor
        // still runs and the exception leaves no transaction object behind.
        connection.requireSameFile();
    }
    void commit() { transaction_.commit(); }

private:
    Transaction transaction_;
};

// A date as the file's date functions give it back, to the millisecond, so that any text form of the
// same moment that was read as this date compares equal.
QString dateWithMilliseconds(const QDateTime& dateTime) {
    // Has to match the text that strftime('%Y-%m-%d %H:%M:%f') yields in readValuesCondition(),
    // character for character. A cell stored as 2023-02-28 08:30 and one stored as 2023-02-28
    // 08:30:00 both become 2023-02-28 08:30:00.000.
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
} // namespace

Recordset::Recordset(QObject* parent) : QObject(parent) {}

// store_ is set only once a load has succeeded, so an object whose open failed, or that was
// closed, is not detached here.
Recordset::~Recordset() {
    if (connection_ && store_)
        connection_->detach(this);
}

void Recordset::open(const Source& source, std::shared_ptr<Connection> connection, CursorType cursorType,
                     LockType lockType) {
    openWith(location_, source, std::move(connection), cursorType, lockType, std::nullopt);
}

// The common path of open() and openKeyset(). The checks come before any member is changed, so a
// refused call leaves the recordset as it was. If load() throws, store_ stays empty: the recordset
// still counts as closed, is not attached, and can be opened again.
void Recordset::openWith(CursorLocation location, const Source& source,
                         std::shared_ptr<Connection> connection, CursorType cursorType, LockType lockType,
                         std::optional<std::vector<std::int64_t>> keys) {
    if (store_)
        throw DbError(ErrorNumber::ObjectOpen, QStringLiteral("记录集已经打开，不能再次打开。"));
    if (!connection)
        throw DbError(ErrorNumber::ObjectClosed, QStringLiteral("没有可用的数据库连接。"));
    connection->requireOpen();
    location_ = location;
    source_ = source;
    connection_ = std::move(connection);
    cursorType_ = cursorType;
    lockType_ = lockType;
    load(std::move(keys));
    connection_->attach(this);
    // load() has already emitted rowsAboutToReset(), so this closes the pair; listeners hear of
    // the new position only after the rows are in place.
    Q_EMIT rowsReset();
    Q_EMIT moveComplete();
}

namespace {

// "SELECT rowid ..." of a table source, in rowid order, with its parameters bound.
std::unique_ptr<Statement> keysetKeysStatement(sqlite3* db, const QString& file, const Source& source) {
    // The rowid order matters beyond display: listValues() can merge a long keyset with a table
    // scan only while its keys ascend.
    auto keys = std::make_unique<Statement>(db,
                                            QStringLiteral("SELECT rowid FROM ") +
                                                quoteIdentifier(source.baseTable()) + source.whereClause() +
                                                QStringLiteral(" ORDER BY rowid"),
                                            file);
    const std::vector<Value> parameters = source.parameters();
    // SQLite numbers parameters from 1, the vector from 0.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        keys->bind(int(i) + 1, parameters[i]);
    return keys;
}

} // namespace

// Reads through a Connection local to the call, so it uses none that a recordset holds. The result
// is meant for openKeyset() with the same source; nothing there checks that keys and source belong
// together.
std::vector<std::int64_t> readKeysetKeys(const QString& connectionString, const Source& source) {
    if (!source.hasBaseTable())
        throw DbError(ErrorNumber::BadStatement, QStringLiteral("只有表才能按行打开。"));
    Connection connection(connectionString);
    connection.open();
    std::vector<std::int64_t> rowids;
    if (connection.isServer()) {
        const PgResult result = connection.server().read(
            QStringLiteral("SELECT rowid FROM ") + quoteIdentifier(source.baseTable()) +
                withServerPlaceholders(source.whereClause()) + QStringLiteral(" ORDER BY rowid"),
            source.parameters());
        rowids.reserve(std::size_t(result.rowCount()));
        for (int row = 0; row < result.rowCount(); ++row)
            rowids.push_back(result.int64(row, 0));
        return rowids;
    }
    const std::unique_ptr<Statement> keys =
        keysetKeysStatement(connection.handle(), connection.filePath(), source);
    while (keys->step())
        rowids.push_back(keys->columnInt64(0));
    return rowids;
}

// Takes row ids already read, so opening skips the key query. The location is forced to Server and
// the type to Keyset because loadFromFile() uses given keys only for that combination. A later
// requery() passes no keys and reads them afresh from the source.
void Recordset::openKeyset(const Source& source, std::shared_ptr<Connection> connection,
                           std::vector<std::int64_t> keys, LockType lockType) {
    if (!source.hasBaseTable())
        throw DbError(ErrorNumber::BadStatement, QStringLiteral("只有表才能按行打开。"));
    openWith(CursorLocation::Server, source, std::move(connection), CursorType::Keyset, lockType,
             std::move(keys));
}

// Builds the new store completely before the old one is replaced, so a failing read throws with
// the old rows still in place and no reset signal sent. Afterwards the first row is current and
// unsaved edits are gone. The caller must emit rowsReset() to complete the pair begun here.
void Recordset::load(std::optional<std::vector<std::int64_t>> keys) {
    std::unique_ptr<RowStore> store;
    if (connection_->isServer())
        store = loadFromServer(std::move(keys));
    else
        store = loadFromFile(std::move(keys));
    Q_EMIT rowsAboutToReset();
    store_ = std::move(store);
    // snapshotTable_ points into the store, so it has to be renewed or cleared whenever store_
    // changes. It is null for stores that are not snapshots.
    const auto* snapshot = dynamic_cast<const SnapshotRows*>(store_.get());
    snapshotTable_ = snapshot ? &snapshot->table() : nullptr;
    pending_.assign(std::size_t(fields_.size()), std::nullopt);
    editMode_ = EditMode::None;
    currentDeleted_ = false;
    position_ = 0;
    if (store_->size() > 0)
        store_->holdCurrent(0);
}

// Chooses the kind of store. A free query becomes a snapshot without row ids; a table becomes a
// keyset for a server-side cursor that is not Static, and otherwise a snapshot keyed by rowid. For
// example, Server with Static still reads a full snapshot. fields_ and dateColumns_ are assigned
// only after the store is built, so a failure leaves them matching the old rows.
std::unique_ptr<RowStore> Recordset::loadFromFile(std::optional<std::vector<std::int64_t>> keys) {
    sqlite3* db = connection_->handle();
    const QString& file = connection_->filePath();
    const Source& source = *source_;
    std::unique_ptr<RowStore> store;
    if (!source.hasBaseTable()) {
        Statement select(db, source.statementText(), file);
        // Preparing a statement does not run it, so one that would write is refused here before it
        // has changed anything.
        if (!select.isReadOnly())
            throw DbError(ErrorNumber::BadStatement, QStringLiteral("只能打开查询语句（SELECT）。"));
        QStringList fields;
        std::vector<char> dates;
        for (int i = 0; i < select.columnCount(); ++i) {
            fields << select.columnName(i);
            dates.push_back(select.columnIsDate(i));
        }
        // A free query has no rowid column to serve as key. Its keys never reach an UPDATE or
        // DELETE, because isUpdatable() demands a base table.
        store = std::make_unique<SnapshotRows>(select, SnapshotKey::Sequence, dates);
        fields_ = fields;
        dateColumns_ = dates;
    } else {
        const QString table = quoteIdentifier(source.baseTable());
        const std::vector<Value> parameters = source.parameters();
        const bool keyset = location_ == CursorLocation::Server && cursorType_ != CursorType::Static;
        const bool keysGiven = keyset && keys.has_value();
        // Prepared for a snapshot too: it selects exactly the visible fields, so names and date
        // flags are taken from it. The snapshot's own select has rowid as an extra first column,
        // which would shift every ordinal by one.
        auto fetch = std::make_unique<Statement>(db, rowSelectSql(), file);
        QStringList fields;
        std::vector<char> dates;
        for (int i = 0; i < fetch->columnCount(); ++i) {
            fields << fetch->columnName(i);
            dates.push_back(fetch->columnIsDate(i));
        }
        if (keysGiven) {
            store = std::make_unique<KeysetRows>(std::move(*keys), std::move(fetch), dates);
        } else if (keyset) {
            const std::unique_ptr<Statement> keyQuery = keysetKeysStatement(db, file, source);
            store = std::make_unique<KeysetRows>(*keyQuery, std::move(fetch), dates);
        } else {
            // Unconditional reads keep the table's own order, which is rowid order.
            Statement select(
                db,
                QStringLiteral("SELECT rowid, ") + source.selectList() + QStringLiteral(" FROM ") + table +
                    source.whereClause() +
                    (source.conditions().empty() ? QStringLiteral(" ORDER BY rowid") : QString()),
                file);
            // The conditions' values are bound in the order of source.parameters(), the same way
            // as for the key query.
            for (std::size_t i = 0; i < parameters.size(); ++i)
                select.bind(int(i) + 1, parameters[i]);
            store = std::make_unique<SnapshotRows>(select, SnapshotKey::RowidColumn, dates);
        }
        fields_ = fields;
        dateColumns_ = dates;
    }
    return store;
}

// The column list must stay the one the store was loaded with: readRowBack() and resyncCurrent()
// encode the result by the ordinals of fields_ and dateColumns_.
QString Recordset::rowSelectSql() const {
    return QStringLiteral("SELECT ") + source_->selectList() + QStringLiteral(" FROM ") +
           quoteIdentifier(source_->baseTable()) + QStringLiteral(" WHERE rowid = ?1");
}

// Together with prepareStatements() this lets the store drop its statements and prepare them again
// on the handle the connection has by then. A closed recordset has no store and ignores both.
void Recordset::releaseStatements() {
    if (store_)
        store_->releaseStatements();
}

void Recordset::prepareStatements() {
    if (store_)
        store_->prepareStatements(connection_->handle(), connection_->filePath());
}

// Discards an unsaved edit without writing it; call update() first to keep it. Source and
// connection are kept, and closing twice does nothing.
void Recordset::close() {
    if (!store_)
        return;
    connection_->detach(this);
    Q_EMIT rowsAboutToReset();
    store_.reset();
    snapshotTable_ = nullptr;
    pending_.clear();
    editMode_ = EditMode::None;
    Q_EMIT rowsReset();
}

bool Recordset::isUpdatable() const {
    return source_ && source_->hasBaseTable() && lockType_ != LockType::ReadOnly;
}

void Recordset::requireOpen() const {
    if (!store_)
        throw DbError(ErrorNumber::ObjectClosed, QStringLiteral("记录集已关闭，不能进行此操作。"));
}

// Guards what needs a stored row under the cursor. A row being added has no key yet, and after a
// deletion position_ may already index the following row, so both states are refused although the
// index may be in range.
void Recordset::requireCurrentRow() const {
    requireOpen();
    if (editMode_ == EditMode::Adding || currentDeleted_ || position_ < 0 || position_ >= recordCount())
        throw noCurrentRecord();
}

void Recordset::requireUpdatable() const {
    requireOpen();
    if (!isUpdatable())
        throw DbError(ErrorNumber::ReadOnlySource, QStringLiteral("该记录集是只读的，不能修改。"));
}

long Recordset::recordCount() const {
    requireOpen();
    return long(store_->size());
}

// An empty recordset is at both ends at once. While a row is being added, or just after a
// deletion, it is at neither, so a loop testing eof() still reaches its moveNext().
bool Recordset::bof() const {
    requireOpen();
    if (editMode_ == EditMode::Adding || currentDeleted_)
        return false;
    return store_->size() == 0 || position_ < 0;
}

bool Recordset::eof() const {
    requireOpen();
    if (editMode_ == EditMode::Adding || currentDeleted_)
        return false;
    return store_->size() == 0 || position_ >= recordCount();
}

// The key stays with its row when others are removed, unlike the index. For a table read from the
// file it is the rowid, and the write methods use it as such.
std::int64_t Recordset::bookmark() const {
    requireCurrentRow();
    return store_->key(std::size_t(position_));
}

std::int64_t Recordset::bookmarkAt(long row) const {
    requireOpen();
    if (row < 0 || std::size_t(row) >= store_->size())
        throw noCurrentRecord();
    return store_->key(std::size_t(row));
}

// Pending edits are stored first, so a bad bookmark throws after they have been written. The
// position itself then stays where it was.
void Recordset::setBookmark(std::int64_t bookmark) {
    requireOpen();
    storePendingBeforeMove();
    const auto row = store_->find(bookmark);
    if (!row)
        throw DbError(ErrorNumber::InvalidBookmark, QStringLiteral("书签无效：该记录已不在记录集中。"));
    positionAt(long(*row));
}

// Counts from 1, while position_ counts from 0. With 3 rows, the last one gives 3 and a row being
// added gives 4; an empty recordset or a deleted current row gives Unknown.
long Recordset::absolutePosition() const {
    requireOpen();
    if (editMode_ == EditMode::Adding)
        return recordCount() + 1;
    if (currentDeleted_ || store_->size() == 0)
        return Position::Unknown;
    if (position_ < 0)
        return Position::BeforeFirst;
    if (position_ >= recordCount())
        return Position::AfterLast;
    return position_ + 1;
}

// The form of the position that does not throw: -1 stands for every state without a current stored
// row, a closed recordset included.
long Recordset::currentIndex() const {
    if (!store_ || editMode_ == EditMode::Adding || currentDeleted_ || position_ < 0 ||
        position_ >= recordCount())
        return -1;
    return position_;
}

int Recordset::fieldCount() const {
    requireOpen();
    return int(fields_.size());
}

QString Recordset::fieldName(int ordinal) const {
    requireOpen();
    if (ordinal < 0 || ordinal >= fields_.size())
        throw DbError(ErrorNumber::NoSuchField, QStringLiteral("没有序号为 %1 的字段。").arg(ordinal));
    return fields_.at(ordinal);
}

// A query may return the same name twice, for instance from a join; the first match wins, and the
// later one is reachable by ordinal only.
int Recordset::fieldIndex(const QString& name) const {
    requireOpen();
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(ErrorNumber::NoSuchField, QStringLiteral("记录集中没有字段“%1”。").arg(name));
}

// Shows unsaved edits over stored values. An empty entry in pending_ means "not set", which
// differs from an entry holding a null: when adding, both read as null, but when editing, only the
// second hides the stored value.
Value Recordset::value(int ordinal) const {
    fieldName(ordinal); // checks open and range
    if (editMode_ == EditMode::Adding)
        return pending_[std::size_t(ordinal)].value_or(Value());
    requireCurrentRow();
    if (pending_[std::size_t(ordinal)])
        return *pending_[std::size_t(ordinal)];
    return store_->cell(std::size_t(position_), ordinal).toValue();
}

void Recordset::setValue(int ordinal, const Value& value) {
    fieldName(ordinal);
    requireUpdatable();
    // Converted before the edit mode changes, so a refused date neither starts an edit nor
    // disturbs one under way.
    const Value stored = dateColumns_[std::size_t(ordinal)] ? asDate(value, fields_.at(ordinal)) : value;
    if (editMode_ == EditMode::None) {
        requireCurrentRow();
        editMode_ = EditMode::Editing;
    }
    pending_[std::size_t(ordinal)] = stored;
}

// Every move passes through here first. If the write fails, the exception stops the move, and the
// edit mode and pending values remain for another try or cancelUpdate().
void Recordset::storePendingBeforeMove() {
    if (editMode_ != EditMode::None)
        update();
}

// Accepts -1 and recordCount() as the places before the first and after the last row; the store is
// told of a current row only for indexes between them.
void Recordset::positionAt(long index) {
    position_ = index;
    currentDeleted_ = false;
    if (index >= 0 && index < recordCount())
        store_->holdCurrent(std::size_t(index));
    Q_EMIT moveComplete();
}

void Recordset::moveFirst() {
    requireOpen();
    storePendingBeforeMove();
    if (store_->size() == 0)
        throw noCurrentRecord();
    positionAt(0);
}

void Recordset::moveLast() {
    requireOpen();
    storePendingBeforeMove();
    if (store_->size() == 0)
        throw noCurrentRecord();
    positionAt(recordCount() - 1);
}

// From before the first row this reaches index 0. After the last row was deleted, the unchanged
// index equals the new count, so the cursor stands at the end without an error.
void Recordset::moveNext() {
    requireOpen();
    storePendingBeforeMove();
    if (currentDeleted_) {
        // The rows after the deleted one have moved up: the next row stands at the same index.
        positionAt(position_);
        return;
    }
    if (eof())
        throw noCurrentRecord();
    positionAt(position_ + 1);
}

void Recordset::movePrevious() {
    requireOpen();
    storePendingBeforeMove();
    // The row before the deleted one has kept its index. With A, B, C and B deleted at 1, this
    // goes to A at 0; with A deleted at 0 it goes to -1, before the first row.
    if (currentDeleted_) {
        positionAt(position_ - 1);
        return;
    }
    if (bof())
        throw noCurrentRecord();
    positionAt(position_ - 1);
}

// Nothing reaches the store or the database yet. The old position is remembered for
// cancelUpdate(), and a preceding edit is stored first because pending_ holds only one row.
void Recordset::addNew() {
    requireUpdatable();
    storePendingBeforeMove();
    positionBeforeAdd_ = position_;
    pending_.assign(pending_.size(), std::nullopt);
    editMode_ = EditMode::Adding;
    Q_EMIT moveComplete();
}

// Runs inside the write transaction and fetches what the table now holds, since column defaults,
// type affinity and triggers can make it differ from the values sent.
void Recordset::readRowBack(std::int64_t rowid, RowEncoder& row) {
    Statement select(connection_->handle(), rowSelectSql(), connection_->filePath());
    select.bindInt64(1, rowid);
    row.clear();
    if (select.step()) {
        row.addStatementRow(select.handle(), 0, int(fields_.size()), dateColumns_);
        // Called while the select still exists, because SQLite's column pointers end with the
        // statement.
        row.ownData();
    } else {
        for (const auto& value : pending_)
            row.add(value.value_or(Value()));
    }
}

// Names only the fields that were set, so the others get their column defaults rather than null.
// With fields 0 and 2 of three set, the statement lists two columns with ?1 and ?2.
std::int64_t Recordset::insertPending() {
    sqlite3* db = connection_->handle();
    QStringList columns, placeholders;
    std::vector<const Value*> values;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (!pending_[i])
            continue;
        columns << quoteIdentifier(fields_.at(int(i)));
        placeholders << QStringLiteral("?%1").arg(values.size() + 1);
        values.push_back(&*pending_[i]);
    }
    const QString table = quoteIdentifier(source_->baseTable());
    // SQL has no INSERT with an empty column list, so a new row with no field set needs the
    // DEFAULT VALUES form.
    const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(table, columns.join(QLatin1String(", ")),
                                                     placeholders.join(QLatin1String(", ")));
    Statement insert(db, sql, connection_->filePath());
    for (std::size_t i = 0; i < values.size(); ++i)
        insert.bind(int(i) + 1, *values[i]);
    insert.run();
    // Must be asked for right after the insert on the same handle; a further insert there would
    // replace the number.
    return sqlite3_last_insert_rowid(db);
}

// Builds the part of WHERE that matches the row only if each field still holds what was read.
// Placeholders continue after the values already in `bound`: with one assignment and the rowid
// there, the first compared field gets ?3. Values must be appended in step with the text, or the
// numbers drift apart.
QString Recordset::readValuesCondition(std::vector<Value>& bound) const {
    QString condition;
    for (int i = 0; i < int(fields_.size()); ++i) {
        const Value read = store_->cell(std::size_t(position_), i).toValue();
        const QString column = quoteIdentifier(fields_.at(i));
        const QString placeholder = QStringLiteral("?%1").arg(bound.size() + 1);
        switch (read.type()) {
        case ValueType::Null:
            // Comparing with = NULL is never true in SQL, so a null needs its own test. It binds
            // nothing, and the next field takes the same placeholder number.
            condition += QStringLiteral(" AND %1 IS NULL").arg(column);
            continue;
        case ValueType::DateTime:
            // strftime would also accept a number and read it as a day count, hence the typeof
            // test. Both sides are compared as normalized text rather than as the stored form.
            condition += QStringLiteral(" AND typeof(%1) = 'text' AND strftime('%Y-%m-%d %H:%M:%f', %1) = %2")
                             .arg(column, placeholder);
            bound.emplace_back(dateWithMilliseconds(read.toDateTime()));
            continue;
        case ValueType::Text:
            // Exactly as read: the columns' own collation would take a change of letter case for none.
            condition += QStringLiteral(" AND %1 = %2 COLLATE BINARY").arg(column, placeholder);
            break;
        case ValueType::Integer:
        case ValueType::Double:
            condition += QStringLiteral(" AND %1 = %2").arg(column, placeholder);
            break;
        }
        bound.push_back(read);
    }
    return condition;
}

// Writes only the changed fields, but compares all fields read, so a change elsewhere to another
// column of the row also stops the write.
void Recordset::updatePending(std::int64_t rowid) {
    sqlite3* db = connection_->handle();
    QStringList assignments;
    std::vector<Value> bound;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        if (!pending_[i])
            continue;
        assignments
            << QStringLiteral("%1 = ?%2").arg(quoteIdentifier(fields_.at(int(i)))).arg(bound.size() + 1);
        bound.push_back(*pending_[i]);
    }
    if (bound.empty())
        return;
    const QString rowidPlaceholder = QStringLiteral("?%1").arg(bound.size() + 1);
    // The order in `bound` is fixed by the placeholder numbers: new values, then the rowid, then
    // the values read. Two changed fields take ?1 and ?2, the rowid ?3.
    bound.emplace_back(rowid);
    const QString unchanged = readValuesCondition(bound);
    Statement change(db,
                     QStringLiteral("UPDATE %1 SET %2 WHERE rowid = %3%4")
                         .arg(quoteIdentifier(source_->baseTable()), assignments.join(QLatin1String(", ")),
                              rowidPlaceholder, unchanged),
                     connection_->filePath());
    for (std::size_t i = 0; i < bound.size(); ++i)
        change.bind(int(i) + 1, bound[i]);
    change.run();
    // SQLite counts matched rows even when the new values equal the old, so zero means that the
    // row is gone or differs from what was read. The exception leaves before updateInFile()
    // commits.
    if (sqlite3_changes(db) == 0)
        throw changedElsewhere(source_->baseTable(), QStringLiteral("更改没有保存。"));
}

// The database is written first and the store after it. If the write throws, no row signal has
// been sent and the edit stays pending.
void Recordset::update() {
    requireOpen();
    if (editMode_ == EditMode::None)
        return;
    requireUpdatable();
    RowEncoder row;
    if (editMode_ == EditMode::Adding) {
        const std::int64_t rowid = connection_->isServer() ? insertOnServer(row) : insertInFile(row);
        // The index of the coming row is the count before the append. New rows go to the end
        // whatever their rowid, and become current there.
        Q_EMIT rowAboutToBeInserted(recordCount());
        store_->append(rowid, row);
        pending_.assign(pending_.size(), std::nullopt);
        editMode_ = EditMode::None;
        position_ = recordCount() - 1;
        currentDeleted_ = false;
        store_->holdCurrent(std::size_t(position_));
        Q_EMIT rowInserted(position_);
    } else {
        requireCurrentRow();
        const std::int64_t rowid = store_->key(std::size_t(position_));
        if (connection_->isServer())
            updateOnServer(rowid, row);
        else
            updateInFile(rowid, row);
        store_->replace(std::size_t(position_), row);
        // Cleared before the signal, so that listeners calling value() get the row as read back
        // and not the pending entries.
        pending_.assign(pending_.size(), std::nullopt);
        editMode_ = EditMode::None;
        Q_EMIT rowChanged(position_);
    }
}

std::int64_t Recordset::insertInFile(RowEncoder& row) {
    // A file read-only when it was opened may be writable by now: the write reopens it first.
    connection_->handleForWriting();
    CheckedWrite transaction(*connection_);
    const std::int64_t rowid = insertPending();
    readRowBack(rowid, row);
    transaction.commit();
    return rowid;
}

void Recordset::updateInFile(std::int64_t rowid, RowEncoder& row) {
    // Comes before the checked transaction because it may reopen the file; the transaction and the
    // statements after it then take the connection's present handle.
    connection_->handleForWriting();
    CheckedWrite transaction(*connection_);
    updatePending(rowid);
    readRowBack(rowid, row);
    transaction.commit();
}

void Recordset::cancelUpdate() {
    requireOpen();
    // Saved first, because editMode_ must be None before currentIndex() is asked: while adding, it
    // would answer -1. The signal for a cancelled edit lets views show the stored values again.
    const EditMode mode = editMode_;
    pending_.assign(pending_.size(), std::nullopt);
    editMode_ = EditMode::None;
    if (mode == EditMode::Adding) {
        position_ = positionBeforeAdd_;
        Q_EMIT moveComplete();
    } else if (mode == EditMode::Editing && currentIndex() >= 0) {
        Q_EMIT rowChanged(position_);
    }
}

// Deleting a row that is still being added just drops it, without touching the database. For a
// stored row, pending edits are discarded only once the deletion has succeeded.
void Recordset::deleteCurrent() {
    requireUpdatable();
    if (editMode_ == EditMode::Adding) {
        cancelUpdate();
        return;
    }
    requireCurrentRow();
    if (connection_->isServer())
        deleteOnServer();
    else
        deleteInFile();
    pending_.assign(pending_.size(), std::nullopt);
    editMode_ = EditMode::None;
    removeCurrentFromStore();
}

void Recordset::deleteInFile() {
    sqlite3* db = connection_->handleForWriting();
    {
        CheckedWrite transaction(*connection_);
        // The rowid goes in first to match the literal ?1 in the statement, so the comparisons
        // with the values read start at ?2.
        std::vector<Value> bound{Value(store_->key(std::size_t(position_)))};
        const QString unchanged = readValuesCondition(bound);
        Statement remove(db,
                         QStringLiteral("DELETE FROM %1 WHERE rowid = ?1%2")
                             .arg(quoteIdentifier(source_->baseTable()), unchanged),
                         connection_->filePath());
        for (std::size_t i = 0; i < bound.size(); ++i)
            remove.bind(int(i) + 1, bound[i]);
        remove.run();
        if (sqlite3_changes(db) == 0)
            throw changedElsewhere(source_->baseTable(), QStringLiteral("没有删除。"));
        transaction.commit();
    }
}

// Removes the row from the cursor only. position_ is kept, and the flag is set before
// rowRemoved(), so a listener asking currentIndex() gets -1 rather than the row that moved up.
void Recordset::removeCurrentFromStore() {
    Q_EMIT rowAboutToBeRemoved(position_);
    store_->remove(std::size_t(position_));
    currentDeleted_ = true;
    Q_EMIT rowRemoved(position_);
}

// Drops unsaved edits and reads the current row again by its key. Returns false if the table no
// longer has it; the row then leaves the store, and the cursor is in the same state as after a
// deletion.
bool Recordset::resyncCurrent() {
    requireUpdatable();
    requireCurrentRow();
    pending_.assign(pending_.size(), std::nullopt);
    editMode_ = EditMode::None;
    RowEncoder row;
    bool found = false;
    if (connection_->isServer()) {
        found = rereadOnServer(row);
    } else {
        Statement select(connection_->handle(), rowSelectSql(), connection_->filePath());
        select.bindInt64(1, store_->key(std::size_t(position_)));
        if (select.step()) {
            row.addStatementRow(select.handle(), 0, int(fields_.size()), dateColumns_);
            row.ownData();
            found = true;
        }
    }
    if (!found) {
        removeCurrentFromStore();
        return false;
    }
    store_->replace(std::size_t(position_), row);
    Q_EMIT rowChanged(position_);
    return true;
}

// Unsaved edits are dropped, not stored, and the cursor goes to the first row. If the reading
// fails, rows, position and edits stay as they were.
void Recordset::requery() {
    requireOpen();
    load();
    Q_EMIT rowsReset();
    Q_EMIT moveComplete();
}

// Gives the stored value even for the row being edited; value() is the one that shows pending
// edits.
CellView Recordset::storedCellAt(long row, int column) const {
    requireOpen();
    if (row < 0 || std::size_t(row) >= store_->size() || column < 0 || column >= fields_.size())
        throw noCurrentRecord();
    return store_->cell(std::size_t(row), column);
}

std::size_t Recordset::bytesHeld() const {
    return store_ ? store_->bytesHeld() : 0;
}

// Collects one column without its nulls, so the result may be shorter than the recordset and its
// indexes are not row numbers. Short lists, snapshots and keysets out of order are read cell by
// cell; longer keysets use one scan instead of many single fetches.
TextColumn Recordset::listValues(int ordinal) const {
    fieldName(ordinal); // checks open and range
    const std::size_t rows = store_->size();
    TextColumn values;
    values.reserve(rows);
    const auto fromStore = [&] {
        for (std::size_t row = 0; row < rows; ++row) {
            const CellView cell = store_->cell(row, ordinal);
            if (cell.type != ValueType::Null) // a keyset row deleted elsewhere reads as null
                values.append(cell);
        }
        values.finish();
        return values;
    };
    // Below a screenful a keyset's rows come from its cache or a few fetches.
    constexpr std::size_t ScanFrom = 64;
    if (!dynamic_cast<const KeysetRows*>(store_.get()) || rows < ScanFrom)
        return fromStore();
    // The merge steps through both sides forwards only, so the keys must strictly ascend. One row
    // added through update() with a lower rowid than its predecessor is enough to take the slower
    // way.
    for (std::size_t row = 1; row < rows; ++row)
        if (store_->key(row) <= store_->key(row - 1))
            return fromStore(); // rows appended out of rowid order: no merge with an ordered scan
    // The table in rowid order, merged with the cursor's row ids: rows added elsewhere are passed
    // over, rows deleted elsewhere are missing.
    Statement scan(connection_->handle(),
                   QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid")
                       .arg(quoteIdentifier(fields_.at(ordinal)), quoteIdentifier(source_->baseTable())),
                   connection_->filePath());
    scan.bindInt64(1, store_->key(0));
    scan.bindInt64(2, store_->key(rows - 1));
    const std::vector<char> dates{dateColumns_[std::size_t(ordinal)]};
    RowEncoder cell;
    std::vector<char> block;
    std::size_t row = 0;
    // With cursor keys 3, 5, 9 and table rows 3, 4, 9: 3 matches, 4 is passed over because the
    // cursor waits at 5, and 9 skips key 5 and matches. The values of 3 and 9 are returned.
    while (row < rows && scan.step()) {
        const std::int64_t rowid = scan.columnInt64(0);
        while (row < rows && store_->key(row) < rowid)
            ++row; // deleted elsewhere
        if (row == rows || store_->key(row) != rowid)
            continue; // not one of the cursor's rows
        ++row;
        if (sqlite3_column_type(scan.handle(), 1) == SQLITE_NULL)
            continue;
        cell.clear();
        cell.addStatementRow(scan.handle(), 1, 1, dates);
        block.resize(cell.blockSize());
        cell.writeTo(block.data());
        values.append(RowEncoder::cell(block.data(), 1, 0));
    }
    values.finish();
    return values;
}

// Copies the rows in memory without a query. The copy shares the connection and lock type, so it
// can write to the same table, but it takes over no pending edits. It has no parent; the returned
// pointer owns it.
std::unique_ptr<Recordset> Recordset::snapshotCopy() const {
    requireOpen();
    const auto* snapshot = dynamic_cast<const SnapshotRows*>(store_.get());
    if (!snapshot)
        throw DbError(ErrorNumber::Unspecified, QStringLiteral("只有客户端记录集可以在内存中复制。"));
    auto copy = std::make_unique<Recordset>();
    copy->location_ = CursorLocation::Client;
    copy->cursorType_ = cursorType_;
    copy->lockType_ = lockType_;
    copy->source_ = source_;
    copy->connection_ = connection_;
    copy->fields_ = fields_;
    copy->dateColumns_ = dateColumns_;
    auto rows = snapshot->copy();
    // Taken before the move, after which `rows` is empty.
    copy->snapshotTable_ = &rows->table();
    copy->store_ = std::move(rows);
    copy->pending_.assign(pending_.size(), std::nullopt);
    // Pairs with the detach in the destructor, which runs for any recordset that has a connection
    // and a store.
    copy->connection_->attach(copy.get());
    return copy;
}

} // namespace quorrin::data
