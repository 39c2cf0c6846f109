#pragma once

#include <QString>
#include <stdexcept>

namespace quorrin::import {

// A file that cannot be imported at all (unreadable, not a workbook, a required column missing): the
// message is a Chinese sentence that can be shown as it stands.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& message);
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace quorrin::import
