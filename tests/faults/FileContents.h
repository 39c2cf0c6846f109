#pragma once

// The rows of every table and the schema of a database file, taken before a window's step, so that
// afterwards a text that changed a statement shows: a table emptied, a row rewritten, a table dropped.
//
//     const FileContents before(app.db);
//     ... paste, save, query ...
//     QCOMPARE(before.changesIn(app.db, u"部门管理"_s, 1), QString());

#include "TestDatabase.h"

#include <QString>
#include <map>

namespace quorrin::faults {

class FileContents {
public:
    explicit FileContents(const test::TestDatabase& db);

    // Empty when the file holds what it held then, and besides that `added` new rows of `table` and
    // none of any other table; otherwise what differs.
    QString changesIn(const test::TestDatabase& db, const QString& table = {}, int added = 0) const;

private:
    struct Table {
        qint64 lastRowid = 0;
        QString rows; // every row up to lastRowid, each value with its type
    };

    QString schema_;
    std::map<QString, Table> tables_;
};

} // namespace quorrin::faults
