#include "BareSqlite.h"

namespace quorrin::bench {

BareFile::BareFile(const BenchDatabase& database) : path_(database.filePath()) {
    sqlite3* db = nullptr;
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
    data::check(
        db, sqlite3_bind_text(statement.handle(), parameter, text.data(), int(text.size()), SQLITE_TRANSIENT),
        QString::fromUtf8(sqlite3_db_filename(db, "main")));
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

} // namespace quorrin::bench
