#include "kit/export/XlsxSheetWriter.h"

#include "data/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <xlsxwriter.h>

namespace quorrin::app {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString describe(lxw_error error, const QString& path) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足，无法写入工作簿。");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法创建工作簿文件“%1”。").arg(shown(path));
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("无法读写工作簿的临时文件，磁盘空间可能已满。");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("写入工作簿文件“%1”时出错，磁盘空间可能已满。").arg(shown(path));
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("数据超出了工作表的行数或列数上限。");
    default:
        return QStringLiteral("写入工作簿时出错：%1").arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

lxw_workbook* newWorkbook(const QString& path) {
    // The temporary files hold the rows too, so they stay in the output's private folder.
    QByteArray tempFolder = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tempFolder.data();
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        throw ExportError(describe(LXW_ERROR_MEMORY_MALLOC_FAILED, path));
    return workbook;
}

// A sheet's XML holds no NUL, and spreadsheet programs read "_xHHHH_" as the character HHHH: a NUL
// goes as "_x0000_", and an underscore that begins such a sequence as "_x005F_" so that it is read
// back as itself. libxlsxwriter writes the other control characters in the same form.
bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool beginsEscapeSequence(QStringView text, qsizetype at) {
    if (at + 7 > text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!isHexDigit(text[i]))
            return false;
    return true;
}

bool needsEscaping(const char* utf8, std::size_t size) {
    return std::memchr(utf8, '\0', size) || std::memchr(utf8, '_', size);
}

QString escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QChar(0))
            out += QStringLiteral("_x0000_");
        else if (beginsEscapeSequence(text, i))
            out += QStringLiteral("_x005F_");
        else
            out += text[i];
    }
    return out;
}

std::int64_t checkedRowLimit(std::int64_t rowLimit) {
    if (rowLimit < 1 || rowLimit > XlsxSheetWriter::SheetRowLimit)
        throw std::invalid_argument("XlsxSheetWriter: row limit out of range");
    return rowLimit;
}

} // namespace

XlsxSheetWriter::OutputFile::OutputFile(const QString& path) : path_(path) {
    // Exclusive creation: an export never replaces an existing file. Only the owner may read it.
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        const int reason = errno; // as the failed open left it
        kept_ = true;             // not ours to remove
        throw ExportError(
            QStringLiteral("无法创建工作簿文件“%1”：%2").arg(shown(path), data::systemErrorText(reason)));
    }
}

XlsxSheetWriter::OutputFile::~OutputFile() {
    discard();
}

void XlsxSheetWriter::OutputFile::discard() noexcept {
    if (!kept_)
        remove();
}

void XlsxSheetWriter::OutputFile::remove() noexcept {
    QFile::remove(path_);
    kept_ = true;
}

void XlsxSheetWriter::WorkbookDeleter::operator()(lxw_workbook* workbook) const noexcept {
    lxw_workbook_free(workbook);
}

XlsxSheetWriter::XlsxSheetWriter(const QString& filePath, std::int64_t rowLimit)
    : rowLimit_(checkedRowLimit(rowLimit)), output_(filePath), workbook_(newWorkbook(filePath)) {
    sheet_ = workbook_add_worksheet(workbook_.get(), nullptr);
    if (!sheet_)
        throw ExportError(describe(LXW_ERROR_CREATING_TMPFILE, filePath));
}

XlsxSheetWriter::~XlsxSheetWriter() {
    abandon();
}

void XlsxSheetWriter::abandon() noexcept {
    if (!workbook_)
        return;
    // Freeing a workbook does not close the sheet's temporary file (already unlinked, so closing it
    // is all the cleaning it needs).
    if (sheet_->optimize_tmpfile)
        std::fclose(sheet_->optimize_tmpfile);
    sheet_->optimize_tmpfile = nullptr;
    sheet_ = nullptr;
    workbook_.reset();
    output_.discard();
}

void XlsxSheetWriter::writeHeader(const QStringList& names) {
    if (nextRow_ != 0)
        throw std::logic_error("XlsxSheetWriter: the header must be the first row");
    beginRow(names.size()); // the first row always has room: the limit is at least 1
    hasHeader_ = true;
    for (int column = 0; column < names.size(); ++column)
        writeText(column, names[column]);
}

bool XlsxSheetWriter::writeRow(std::span<const data::Value> values) {
    return writeRow(static_cast<int>(values.size()),
                    [values](int column) -> const data::Value& { return values[column]; });
}

void XlsxSheetWriter::discard() noexcept {
    abandon();
    output_.remove();
}

void XlsxSheetWriter::close() {
    if (!workbook_)
        throw std::logic_error("XlsxSheetWriter: closed twice");
    std::fflush(sheet_->optimize_tmpfile);
    if (std::ferror(sheet_->optimize_tmpfile)) {
        abandon();
        throw ExportError(describe(LXW_ERROR_READING_TMPFILE, output_.path()));
    }
    sheet_ = nullptr;
    // workbook_close frees the workbook whatever it returns.
    const lxw_error result = workbook_close(workbook_.release());
    if (result != LXW_NO_ERROR) {
        output_.discard();
        throw ExportError(describe(result, output_.path()));
    }
    output_.keep();
}

bool XlsxSheetWriter::beginRow(qsizetype columnCount) {
    if (!sheet_)
        throw std::logic_error("XlsxSheetWriter: written after close");
    // libxlsxwriter does not check its writes of finished rows to the temporary file, and a full
    // disk would silently drop them: the stream's sticky error flag tells.
    if (std::ferror(sheet_->optimize_tmpfile))
        throw ExportError(describe(LXW_ERROR_READING_TMPFILE, output_.path()));
    if (nextRow_ >= rowLimit_)
        return false;
    if (columnCount > SheetColumnLimit)
        throw ExportError(QStringLiteral("数据有 %1 列，超过了工作表的列数上限 %2。")
                              .arg(columnCount)
                              .arg(SheetColumnLimit));
    currentRow_ = nextRow_++;
    return true;
}

void XlsxSheetWriter::writeCell(int column, const data::Value& value) {
    switch (value.type()) {
    case data::ValueType::Null:
        return;
    case data::ValueType::Integer:
        writeNumber(column, static_cast<double>(value.toInteger()));
        return;
    case data::ValueType::Double:
        // A sheet has no infinities or NaN, and libxlsxwriter would write them as numbers that no
        // reader accepts, losing the whole workbook: they go as their text instead.
        if (std::isfinite(value.toDouble()))
            writeNumber(column, value.toDouble());
        else
            writeText(column, value.toText());
        return;
    case data::ValueType::Text:
        writeText(column, value.toText());
        return;
    case data::ValueType::DateTime:
        writeDateTime(column, value.toDateTime());
        return;
    }
}

void XlsxSheetWriter::writeCell(int column, const data::CellView& cell) {
    switch (cell.type) {
    case data::ValueType::Text:
        // Fewer UTF-8 bytes than the limit means fewer UTF-16 units too; longer texts take the
        // checked path that cuts them.
        if (cell.size <= CellTextLimit && !needsEscaping(cell.data, cell.size)) {
            if (cell.size == 0)
                return;
            utf8_.assign(cell.data, cell.size);
            writeUtf8(column, utf8_.c_str());
            return;
        }
        writeText(column, QString::fromUtf8(cell.data, cell.size));
        return;
    case data::ValueType::DateTime:
        writeDateKey(column, cell.dateKey());
        return;
    default:
        writeCell(column, cell.toValue());
        return;
    }
}

void XlsxSheetWriter::writeDateTime(int column, const QDateTime& dateTime) {
    char text[data::DateText::TextCapacity];
    data::DateText::formatInto(dateTime, text);
    writeUtf8(column, text);
}

void XlsxSheetWriter::writeDateKey(int column, std::int64_t key) {
    char text[data::DateText::TextCapacity];
    data::DateText::formatKeyInto(key, text);
    writeUtf8(column, text);
}

void XlsxSheetWriter::writeText(int column, QStringView text) {
    if (text.size() > CellTextLimit) {
        // A cell cannot hold more: the text is cut at the limit, as the spreadsheet itself does,
        // rather than losing the whole export; truncatedCells() lets the caller say so. A surrogate
        // pair is never split.
        qsizetype cut = CellTextLimit;
        if (text[cut - 1].isHighSurrogate())
            --cut;
        text = text.first(cut);
        ++truncatedCells_;
    }
    const QString written = escaped(text);
    utf8_.resize(static_cast<std::size_t>(encoder_.requiredSpace(written.size())) + 1);
    char* end = encoder_.appendToBuffer(utf8_.data(), written);
    *end = '\0';
    writeUtf8(column, utf8_.data());
}

void XlsxSheetWriter::writeUtf8(int column, const char* text) {
    check(worksheet_write_string(sheet_, static_cast<lxw_row_t>(currentRow_), static_cast<lxw_col_t>(column),
                                 text, nullptr));
}

void XlsxSheetWriter::writeNumber(int column, double number) {
    check(worksheet_write_number(sheet_, static_cast<lxw_row_t>(currentRow_), static_cast<lxw_col_t>(column),
                                 number, nullptr));
}

void XlsxSheetWriter::check(int result) const {
    if (result != LXW_NO_ERROR)
        throw ExportError(describe(static_cast<lxw_error>(result), output_.path()));
}

} // namespace quorrin::app
