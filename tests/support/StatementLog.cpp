/*
 * Registers an SQLite auto-extension that puts a trace callback on each connection opened while
 * the log lives. The callback finds the log through a process-wide pointer and appends the
 * statement's SQL under a mutex, as connections may run on several threads. The pointer holds one
 * log, so two must not overlap.
 */
#include "StatementLog.h"

#include <atomic>
#include <sqlite3.h>

namespace quorrin::test {

namespace {

std::atomic<StatementLog*> activeLog{nullptr};

int noteStatement(unsigned, void*, void* statement, void*) {
    // Connections opened earlier keep this callback after the log is gone; the null pointer then
    // makes it do nothing.
    if (StatementLog* log = activeLog.load())
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))
            log->note(sql);
    return 0;
}

int traceConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, noteStatement, nullptr);
    return SQLITE_OK;
}

using EntryPoint = void (*)();

} // namespace

StatementLog::StatementLog() {
    activeLog = this;
    sqlite3_auto_extension(reinterpret_cast<EntryPoint>(traceConnection));
}

StatementLog::~StatementLog() {
    sqlite3_cancel_auto_extension(reinterpret_cast<EntryPoint>(traceConnection));
    activeLog = nullptr;
}

void StatementLog::note(const char* sql) {
    const std::lock_guard lock(mutex_);
    statements_ << QString::fromUtf8(sql);
}

// Takes no lock itself: statements() locks the mutex, which is not recursive.
int StatementLog::count(const QStringList& parts) const {
    return int(statements(parts).size());
}

QStringList StatementLog::statements(const QStringList& parts) const {
    const std::lock_guard lock(mutex_);
    QStringList matching;
    for (const QString& statement : statements_) {
        bool all = true;
        for (const QString& part : parts)
            all = all && statement.contains(part);
        if (all)
            matching << statement;
    }
    return matching;
}

} // namespace quorrin::test
