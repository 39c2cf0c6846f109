#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

namespace quorrin::app {

// A failed export step, with a Chinese sentence the window shows as it stands.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& description);

    const QString& description() const noexcept { return description_; }

private:
    QString description_;
};

// The sheet has no room for another row. The rows written before stay in the workbook, which can
// still be closed and shown.
class SheetFullError : public ExportError {
public:
    explicit SheetFullError(std::int64_t dataRowsWritten);

    std::int64_t dataRowsWritten() const noexcept { return dataRowsWritten_; }

private:
    std::int64_t dataRowsWritten_;
};

} // namespace quorrin::app
