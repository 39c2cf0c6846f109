/*
 * Turns the bytes of a text file into a QString, as UTF-8 through Qt or as GB18030 through iconv,
 * which converts to UTF-8 first. Detection picks GB18030 for whatever is not UTF-8 without testing
 * it, so bytes valid in neither encoding fail only when they are decoded.
 */
#include "import/readers/TextEncoding.h"

#include "import/readers/ImportError.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>
#include <memory>
#include <optional>

namespace quorrin::import {

namespace {

using namespace Qt::StringLiterals;

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF", 3);

std::optional<QString> utf8Text(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a wait for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

struct IconvCloser {
    void operator()(void* handle) const noexcept { iconv_close(static_cast<iconv_t>(handle)); }
};

// glibc's iconv knows GB18030 whatever Qt was built with.
QString gb18030Text(QByteArrayView bytes) {
    const iconv_t opened = iconv_open("UTF-8", "GB18030");
    // iconv_open reports failure as -1, not null, so this is tested before the handle gets an
    // owner that would close it.
    if (opened == reinterpret_cast<iconv_t>(-1))
        throw ImportError(u"本机不能转换 GB18030 编码的文本。"_s);
    std::unique_ptr<void, IconvCloser> handle(opened);
    // Two Chinese characters of two bytes each take 6 bytes in UTF-8; the buffer for those 4 bytes
    // is 24.
    QByteArray utf8(bytes.size() * 2 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = std::size_t(bytes.size());
    char* out = utf8.data();
    std::size_t outLeft = std::size_t(utf8.size());
    while (inLeft > 0) {
        if (iconv(opened, &in, &inLeft, &out, &outLeft) != std::size_t(-1))
            continue;
        if (errno == E2BIG) {
            // Growing may move the buffer, so the output pointer is rebuilt from the count already
            // written. The input pointer stays where iconv stopped.
            const qsizetype written = out - utf8.data();
            utf8.resize(utf8.size() * 2);
            out = utf8.data() + written;
            outLeft = std::size_t(utf8.size() - written);
            continue;
        }
        throw ImportError(u"文件不是有效的 GB18030 文本（第 %1 个字节起无法识别），请选择其他编码。"_s.arg(
            qsizetype(in - bytes.data()) + 1));
    }
    utf8.truncate(out - utf8.data());
    return QString::fromUtf8(utf8);
}

} // namespace

TextEncoding detectEncoding(QByteArrayView bytes) {
    if (bytes.startsWith(kUtf8Bom) || utf8Text(bytes))
        return TextEncoding::Utf8;
    return TextEncoding::Gb18030;
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Automatic)
        encoding = detectEncoding(bytes);
    if (encoding == TextEncoding::Gb18030)
        return gb18030Text(bytes);
    if (bytes.startsWith(kUtf8Bom))
        bytes = bytes.sliced(kUtf8Bom.size());
    if (std::optional<QString> text = utf8Text(bytes))
        return *text;
    throw ImportError(u"文件不是有效的 UTF-8 文本，请选择 GB18030 编码。"_s);
}

QString encodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return u"UTF-8"_s;
    case TextEncoding::Gb18030:
        return u"GB18030"_s;
    case TextEncoding::Automatic:
        break;
    }
    return u"自动识别"_s;
}

} // namespace quorrin::import
