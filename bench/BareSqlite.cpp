/*
 * Reads the bench file through plain SQLite to give the baselines their figures. Each query
 * function opens a BareFile of its own, prepares one statement on it and steps that to the end, so
 * the cost of opening and preparing is part of its work. The results are either sums over the
 * cells or texts packed into one string with end offsets.
 */
#include "BareSqlite.h"

namespace quorrin::bench {

BareFile::BareFile(const BenchDatabase& database) : path_(database.filePath()) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. NOMUTEX
    // means that two threads must not use the connection at the same time.
    const int rc = sqlite3_open_v2(path_.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(db);
    data::check(db, rc, path_);
}

data::Statement BareFile::prepare(const char* sql) const {
    return {db_.get(), QString::fromUtf8(sql), path_};
}

void bindText(data::Statement& statement, int parameter, std::string_view text) {
    sqlite3* db = sqlite3_db_handle(statement.handle());
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so callers may pass a temporary
    // string. The explicit size means the view needs no terminating zero.
    data::check(
        db, sqlite3_bind_text(statement.handle(), parameter, text.data(), int(text.size()), SQLITE_TRANSIENT),
        QString::fromUtf8(sqlite3_db_filename(db, "main")));
}

// NULL adds nothing. The integer 300 adds 8 + 44 = 52, as 300 & 0xff is 44; the double 2.5 adds 8
// + 2 = 10; the text "abc" adds 3 + 97 = 100.
Checksum readTypedRow(sqlite3_stmt* statement) {
    Checksum sum = 0;
    const int columns = sqlite3_column_count(statement);
    for (int column = 0; column < columns; ++column) {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER: {
            const auto value = sqlite3_column_int64(statement, column);
            sum += 8 + static_cast<unsigned char>(value & 0xff);
            break;
        }
        case SQLITE_FLOAT: {
            const double value = sqlite3_column_double(statement, column);
            sum += 8 + static_cast<unsigned char>(static_cast<std::int64_t>(value) & 0xff);
            break;
        }
        default: {
            // The text is fetched before its byte count, since a conversion to text can change the
            // count. Blobs come this way too.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            sum += touch(text, std::size_t(sqlite3_column_bytes(statement, column)));
        }
        }
    }
    return sum;
}

Checksum readEveryCellAsText(data::Statement& statement) {
    Checksum sum = 0;
    while (statement.step())
        forEachTextCell(statement.handle(),
                        [&sum](const char* text, std::size_t size) { sum += touch(text, size); });
    return sum;
}

Checksum bareScanOfEmployees(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工档案");
    return readEveryCellAsText(select);
}

Checksum bareSnapshotOfEmployees(const BenchDatabase& database) {
    const BareFile file(database);
    data::Statement select = file.prepare("SELECT * FROM 员工档案");
    std::string texts;
    std::vector<std::uint32_t> ends;
    while (select.step())
        forEachTextCell(select.handle(), [&](const char* text, std::size_t size) {
            // A NULL cell arrives as a null pointer with size 0. It adds no text but still gets an
            // offset, so the offsets keep step with rows times columns.
            texts.append(text ? text : "", size);
            ends.push_back(std::uint32_t(texts.size()));
        });
    return texts.size() + ends.size();
}

CodeList bareCodesOfEvaluations(const BenchDatabase& database) {
    const BareFile file(database);
    // Without ORDER BY rowid SQLite may answer from an index on 员工编号 alone and return the codes in
    // that index's order.
    data::Statement select = file.prepare("SELECT 员工编号 FROM 员工评价 ORDER BY rowid");
    CodeList codes;
    while (select.step()) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.handle(), 0));
        codes.texts.append(text ? text : "", std::size_t(sqlite3_column_bytes(select.handle(), 0)));
        codes.ends.push_back(std::uint32_t(codes.texts.size()));
    }
    return codes;
}

} // namespace quorrin::bench
