// fault_writer: the other process of the fault cases, one that saves, holds locks and gets killed, as
// another program or a second copy of this one would. Each mode works on the database file under the
// application folder FOLDER, through the program's own connection string; burst, session and import
// take the program's connection string of a server (Provider=PostgreSQL;Server=...) in its place, as
// a second workstation on that server.
//
//     fault_writer uid                              prints its effective user id
//     fault_writer hold FOLDER                      another program's slow save: a write transaction
//                                                   that adds a row and commits once a line (or the
//                                                   end) comes on standard input
//     fault_writer burst FOLDER keyset|snapshot N   saves rows through a recordset, numbered from N,
//                                                   and prints each number once its save returned
//     fault_writer session FOLDER TABLE COLUMN      a recordset on TABLE driven by commands (open,
//                                                   add HEX, edit HEX, delete, save, pending) on
//                                                   standard input
//     fault_writer import SERVER N                  an import: N rows added in one transaction on the
//                                                   server, committed once a line comes on standard
//                                                   input
//
// The lines exchanged are in WriterProtocol.h.

#include "EvaluationBurst.h"
#include "WriterProtocol.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Postgres.h"
#include "data/Recordset.h"
#include "data/Source.h"
#include "data/Value.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

using namespace quorrin::data;
namespace protocol = quorrin::faults::protocol;

namespace {

// A burst that nobody stops ends by itself.
constexpr long BurstLimit = 100'000;

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString databaseFile(const char* folder) {
    return ConnectionString::dataSource(
        ConnectionString::forApplicationFolder(QString::fromLocal8Bit(folder)));
}

// The program's connection string for an application folder, or the string itself when it names a
// server.
QString connectionStringOf(const char* place) {
    const QString given = QString::fromLocal8Bit(place);
    return ConnectionString::server(given).isEmpty() ? ConnectionString::forApplicationFolder(given) : given;
}

std::shared_ptr<Connection> connect(const char* place) {
    auto connection = std::make_shared<Connection>(connectionStringOf(place));
    connection->open();
    return connection;
}

int failed(sqlite3* db) {
    std::cerr << sqlite3_errmsg(db) << '\n';
    return 1;
}

int hold(const char* folder) {
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(databaseFile(folder).toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> owner(db, &sqlite3_close_v2);
    if (opened != SQLITE_OK)
        return failed(db);
    sqlite3_busy_timeout(db, Connection::DefaultBusyTimeoutMs);
    const QByteArray insert = QStringLiteral("BEGIN IMMEDIATE; INSERT INTO %1 VALUES ('%2')")
                                  .arg(QString::fromUtf8(protocol::HoldTable), protocol::heldRow())
                                  .toUtf8();
    if (sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(db);
    say(protocol::Holding);
    std::string line;
    std::getline(std::cin, line);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(db);
    say(protocol::Released);
    return 0;
}

int burst(const char* folder, const std::string& cursor, long first) {
    Recordset evaluations;
    evaluations.setCursorLocation(cursor == "keyset" ? CursorLocation::Server : CursorLocation::Client);
    evaluations.open(Source::table(QString::fromUtf8(protocol::BurstTable)), connect(folder),
                     cursor == "keyset" ? CursorType::Keyset : CursorType::Dynamic);
    for (long number = first; number < first + BurstLimit; ++number) {
        quorrin::faults::addEvaluation(evaluations, number);
        say(QByteArray::number(qlonglong(number)));
    }
    return 0;
}

QByteArray editModeName(EditMode mode) {
    switch (mode) {
    case EditMode::Adding:
        return "adding";
    case EditMode::Editing:
        return "editing";
    case EditMode::None:
        break;
    }
    return "none";
}

class Session {
public:
    Session(const char* folder, const char* table, const char* column)
        : folder_(folder), table_(QString::fromUtf8(table)), column_(QString::fromUtf8(column)) {}

    QByteArray answer(const std::string& line) {
        try {
            return run(QByteArray::fromStdString(line));
        } catch (const DbError& error) {
            return protocol::errorReply(error.number(), error.description());
        }
    }

private:
    QByteArray run(const QByteArray& line) {
        const QByteArray command = protocol::word(line, 0);
        if (command == "open") {
            // "open keyset": a keyset cursor, as on the shared connection; otherwise a client snapshot.
            const bool keyset = protocol::word(line, 1) == "keyset";
            recordset_ = std::make_unique<Recordset>();
            recordset_->setCursorLocation(keyset ? CursorLocation::Server : CursorLocation::Client);
            recordset_->open(Source::table(table_), connect(folder_),
                             keyset ? CursorType::Keyset : CursorType::Dynamic);
            return protocol::okReply();
        }
        if (!recordset_)
            return protocol::errorReply(0, QStringLiteral("no recordset is open"));
        if (command == "add") {
            recordset_->addNew();
            recordset_->setValue(column_, protocol::decodeText(protocol::word(line, 1)));
            return protocol::okReply();
        }
        if (command == "edit") {
            recordset_->setValue(column_, protocol::decodeText(protocol::word(line, 1)));
            return protocol::okReply();
        }
        if (command == "delete") {
            recordset_->deleteCurrent();
            return protocol::okReply();
        }
        if (command == "save") {
            recordset_->update();
            return protocol::okReply();
        }
        if (command == "pending") {
            return protocol::okReply(editModeName(recordset_->editMode()) + ' ' +
                                     protocol::encodeText(recordset_->value(column_).toText()));
        }
        return protocol::errorReply(0, QStringLiteral("unknown command: ") + QString::fromUtf8(line));
    }

    const char* folder_;
    QString table_;
    QString column_;
    std::unique_ptr<Recordset> recordset_;
};

// The rows of an import, each a whole evaluation numbered from 1, in one transaction that the kill of
// this process must take away entirely.
int importRows(const char* place, long rows) {
    const std::shared_ptr<Connection> connection = connect(place);
    const PgConnection& server = connection->server();
    PgTransaction transaction(server);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2, 其它备注) VALUES ($1, $2)")
            .arg(QString::fromUtf8(protocol::BurstTable), QString::fromUtf8(protocol::BurstColumn));
    for (long number = 1; number <= rows; ++number)
        server.execute(insert, {protocol::burstCode(number), QStringLiteral("导入的第 %1 行").arg(number)});
    say(protocol::Holding);
    std::string line;
    std::getline(std::cin, line);
    transaction.commit();
    say(protocol::Released);
    return 0;
}

int session(const char* folder, const char* table, const char* column) {
    Session session(folder, table, column);
    for (std::string line; std::getline(std::cin, line);)
        say(session.answer(line));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "uid" && argc == 2) {
            say(QByteArray::number(::geteuid()));
            return 0;
        }
        if (mode == "hold" && argc == 3)
            return hold(argv[2]);
        if (mode == "burst" && argc == 5)
            return burst(argv[2], argv[3], std::stol(argv[4]));
        if (mode == "session" && argc == 5)
            return session(argv[2], argv[3], argv[4]);
        if (mode == "import" && argc == 4)
            return importRows(argv[2], std::stol(argv[3]));
    } catch (const DbError& error) {
        std::cerr << error.description().toStdString() << '\n';
        return 1;
    }
    std::cerr << "usage: fault_writer uid | hold FOLDER | burst FOLDER keyset|snapshot FIRST"
                 " | session FOLDER TABLE COLUMN | import SERVER ROWS\n";
    return 2;
}
