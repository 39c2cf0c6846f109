#pragma once

#include "data/CellStore.h"
#include "data/Value.h"
#include "kit/export/ExportError.h"

#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct lxw_workbook;
struct lxw_worksheet;

namespace quorrin::app {

// Writes the first sheet of a new .xlsx file row by row, in constant memory: each row goes to a
// temporary file beside the output as soon as the next one starts, so the size of an export is
// bounded by the disk, not by memory.
//
// Dates become the text "yyyy-mm-dd hh:mm:ss", integers and doubles numbers (infinities and NaN,
// which a sheet cannot hold, their text), texts strings, and nulls (and empty texts) empty cells. Every
// failure throws ExportError. The file is complete only when close() has succeeded; a writer destroyed before
// that removes the file it began.
class XlsxSheetWriter {
public:
    static constexpr std::int64_t SheetRowLimit = 1'048'576;
    static constexpr int SheetColumnLimit = 16'384;
    // Characters (UTF-16 code units, as the spreadsheet counts them) that one cell can hold.
    static constexpr qsizetype CellTextLimit = 32'767;

    // Creates the file at once, so that a path that cannot be written is reported before any row is
    // read. rowLimit counts the header row too and lies between 1 and SheetRowLimit.
    explicit XlsxSheetWriter(const QString& filePath, std::int64_t rowLimit = SheetRowLimit);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    // The first row; only before any data row.
    void writeHeader(const QStringList& names);

    // One data row: cellAt(column) gives the value of each column from 0 to columnCount - 1, so a
    // caller can pass its fields without building a row. Returns false, and writes nothing, when the
    // sheet has no row left (an ordinary end of a long export, not a failure); the writer can still
    // be closed. Throws ExportError when columnCount exceeds SheetColumnLimit.
    template <typename CellAt>
    requires std::invocable<CellAt&, int>
    [[nodiscard]] bool writeRow(int columnCount, CellAt&& cellAt) {
        if (!beginRow(columnCount))
            return false;
        for (int column = 0; column < columnCount; ++column)
            writeCell(column, cellAt(column));
        return true;
    }
    [[nodiscard]] bool writeRow(std::span<const data::Value> values);

    // Completes the file. Throws ExportError, and leaves no file, when it cannot be written.
    void close();
    // Removes the file, complete or not: the export was called off, if only as it was completed.
    void discard() noexcept;

    std::int64_t dataRowsWritten() const noexcept { return nextRow_ - (hasHeader_ ? 1 : 0); }
    // Cells whose text was cut at CellTextLimit.
    std::int64_t truncatedCells() const noexcept { return truncatedCells_; }
    const QString& filePath() const noexcept { return output_.path(); }

private:
    // The output file from its creation until the workbook is complete: removed unless kept.
    class OutputFile {
    public:
        explicit OutputFile(const QString& path);
        ~OutputFile();
        OutputFile(const OutputFile&) = delete;
        OutputFile& operator=(const OutputFile&) = delete;

        const QString& path() const noexcept { return path_; }
        void keep() noexcept { kept_ = true; }
        void discard() noexcept;
        void remove() noexcept;

    private:
        QString path_;
        bool kept_ = false;
    };

    struct WorkbookDeleter {
        void operator()(lxw_workbook* workbook) const noexcept;
    };

    void abandon() noexcept;
    // False when the sheet has no row left.
    bool beginRow(qsizetype columnCount);
    void writeCell(int column, const data::Value& value);
    // A stored cell read in place: its UTF-8 text goes to the sheet without a detour through QString.
    void writeCell(int column, const data::CellView& cell);
    void writeDateTime(int column, const QDateTime& dateTime);
    void writeDateKey(int column, std::int64_t key);
    void writeText(int column, QStringView text);
    void writeUtf8(int column, const char* text);
    void writeNumber(int column, double number);
    void check(int result) const;

    std::int64_t rowLimit_;
    OutputFile output_;
    std::unique_ptr<lxw_workbook, WorkbookDeleter> workbook_;
    lxw_worksheet* sheet_ = nullptr;
    std::int64_t nextRow_ = 0;
    std::int64_t currentRow_ = 0;
    bool hasHeader_ = false;
    std::int64_t truncatedCells_ = 0;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::string utf8_; // reused for every text, so that cells cost no allocation
};

} // namespace quorrin::app
