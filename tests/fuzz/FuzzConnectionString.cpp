// The connection-string parser must take any text without crashing, and must find the data source
// that the program itself writes, whatever folder name it holds.
#include "data/ConnectionString.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)quorrin::data::ConnectionString::dataSource(text);
    if (!text.contains(QLatin1Char('\\')) && !text.contains(QChar(0))) {
        const QString written = quorrin::data::ConnectionString::forApplicationFolder(text);
        const QString expected = text + QStringLiteral("/DateBase/DateBase.mdb");
        const QString found = quorrin::data::ConnectionString::dataSource(written);
        // Unquoted values lose surrounding spaces, as connection strings do; quoted ones keep them.
        if (found != expected && found != expected.trimmed())
            std::abort();
    }
    return 0;
}
