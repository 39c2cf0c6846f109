#pragma once

#include <QByteArrayView>
#include <QString>

namespace quorrin::import {

// The encodings of CSV files: UTF-8 (with or without a byte-order mark) and GB18030, which spreadsheet
// programs on Chinese systems write.
enum class TextEncoding { Automatic, Utf8, Gb18030 };

// UTF-8 when the bytes start with its byte-order mark or are valid UTF-8 throughout; GB18030 otherwise.
TextEncoding detectEncoding(QByteArrayView bytes);

// The text of `bytes`, without a byte-order mark. Automatic detects first. Throws ImportError when
// the bytes are not valid in the encoding.
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

QString encodingName(TextEncoding encoding); // "UTF-8", "GB18030"; "自动识别" for Automatic

} // namespace quorrin::import
