// Any bytes as a workbook: the reader either reads every sheet's rows or refuses the file with its
// error; it never crashes, and no row is wider than a sheet.
#include "import/readers/ImportError.h"
#include "import/readers/XlsxReader.h"

#include <QTemporaryFile>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrin::import;
    static QTemporaryFile* file = [] {
        auto* made = new QTemporaryFile;
        if (!made->open())
            std::abort();
        return made;
    }();
    file->resize(0);
    file->seek(0);
    file->write(reinterpret_cast<const char*>(data), qint64(size));
    file->flush();
    try {
        XlsxReader reader(file->fileName());
        for (const QString& sheet : reader.sheetNames()) {
            reader.selectSheet(sheet);
            SourceRow row;
            int previous = 0;
            while (reader.nextRow(row)) {
                if (row.cells.size() > std::size_t(XlsxReader::MaxColumns) || row.number <= previous)
                    std::abort();
                previous = row.number;
            }
        }
    } catch (const ImportError&) {
    }
    return 0;
}
