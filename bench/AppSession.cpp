/*
 * Points the process-wide application folder, connection and message box service at a bench
 * database for the lifetime of one object. Construction swaps in a recorder and reopens the
 * connection; destruction closes it and puts the former service back. The recorder appends to a
 * vector the session owns, which requireNoMessages and takeMessages read and empty.
 */
#include "AppSession.h"

#include "kit/database/Database.h"

#include <stdexcept>
#include <utility>

namespace quorrin::bench {

namespace {

class RecordingMessageBox final : public app::MessageBoxService {
public:
    explicit RecordingMessageBox(std::vector<app::Message>& shown) : shown_(shown) {}
    app::MessageAnswer show(const app::Message& message) override {
        shown_.push_back(message);
        // A question is declined: nothing a measure does may go on because of it.
        return message.buttons == app::MessageButtons::YesNo ? app::MessageAnswer::No
                                                             : app::MessageAnswer::Ok;
    }

private:
    std::vector<app::Message>& shown_;
};

} // namespace

AppSession::AppSession(const BenchDatabase& database) : AppSession(database.applicationFolder()) {}

// shown_ is declared before previousMessageBox_, so the vector exists before the recorder takes
// its reference.
AppSession::AppSession(const QString& applicationFolder)
    : previousMessageBox_(app::setMessageBoxService(std::make_unique<RecordingMessageBox>(shown_))) {
    app::setApplicationFolder(applicationFolder);
    app::DbConn()->close();
    app::DbConn()->setConnectionString(app::connectionString());
    app::DbConn()->open();
}

AppSession::~AppSession() {
    app::DbConn()->close();
    app::setMessageBoxService(std::move(previousMessageBox_));
}

void AppSession::requireNoMessages() {
    if (shown_.empty())
        return;
    // Copied because the clear destroys the element; clearing before the throw keeps the next call
    // from reporting it again.
    const app::Message first = shown_.front();
    shown_.clear();
    throw std::runtime_error("a measured window reported: " + first.text.toStdString());
}

} // namespace quorrin::bench

namespace quorrin::bench {

std::vector<app::Message> AppSession::takeMessages() {
    return std::exchange(shown_, {});
}

} // namespace quorrin::bench
