#pragma once

#include <QStringList>
#include <mutex>

namespace quorrin::test {

// While it lives, every statement that any new SQLite connection of the process runs (on any thread)
// is noted with its SQL text, so that a test can count how often a table was read.
class StatementLog {
public:
    StatementLog();
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // The statements run so far whose text contains every one of `parts`.
    int count(const QStringList& parts) const;
    // Those statements themselves, in the order they ran.
    QStringList statements(const QStringList& parts) const;

    void note(const char* sql);

private:
    mutable std::mutex mutex_;
    QStringList statements_;
};

} // namespace quorrin::test
