#pragma once

#include "import/readers/SourceRow.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct zip;

namespace quorrin::import {

// Reads the rows of one sheet of an .xlsx workbook: the zip through libzip, the XML through
// QXmlStreamReader, a piece at a time, so a sheet of any length costs the memory of one row (and of
// the workbook's shared strings). Cells keep their text exactly as stored: text cells their leading
// zeros, numeric cells the number as the file writes it. Formula cells give their cached result.
class XlsxReader final : public RowSource {
public:
    static constexpr int MaxColumns = 16'384; // a sheet's width

    // Opens the workbook and reads its sheet list and shared strings. Throws ImportError.
    explicit XlsxReader(const QString& path);
    ~XlsxReader() override;
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    const QStringList& sheetNames() const { return sheetNames_; }
    // Starts reading the sheet of that name (the first sheet until one is chosen). Throws ImportError.
    void selectSheet(const QString& name);

    bool nextRow(SourceRow& row) override;
    DateSystem dateSystem() const override { return dateSystem_; }

    class Entry; // one member of the zip, read as XML

private:
    void readWorkbook();
    void readSharedStrings(const QString& entryName);
    void openSheet(int index);

    struct ZipCloser {
        void operator()(zip* archive) const noexcept;
    };

    QString path_;
    std::unique_ptr<zip, ZipCloser> archive_;
    QStringList sheetNames_;
    QStringList sheetEntries_;
    std::vector<QString> sharedStrings_;
    DateSystem dateSystem_ = DateSystem::From1900;
    std::unique_ptr<Entry> sheet_;
    int lastRowNumber_ = 0;
};

} // namespace quorrin::import
