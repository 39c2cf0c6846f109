#pragma once

#include "BenchDatabase.h"
#include "kit/services/MessageBox.h"

#include <memory>
#include <vector>

namespace quorrin::bench {

// The program's services pointed at the bench database, as start-up leaves them: the application
// folder, DbConn open. Message boxes are recorded instead of shown, so that a measure whose code
// reports a failure stops the run instead of waiting for a click nobody gives.
class AppSession {
public:
    explicit AppSession(const BenchDatabase& database);
    // The same for any application folder, such as one whose setting names a server.
    explicit AppSession(const QString& applicationFolder);
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Throws std::runtime_error with the first message shown since the last call.
    void requireNoMessages();
    // The messages shown since the last call, for a measure whose code reports its success.
    std::vector<app::Message> takeMessages();

private:
    std::vector<app::Message> shown_;
    std::unique_ptr<app::MessageBoxService> previousMessageBox_;
};

} // namespace quorrin::bench
