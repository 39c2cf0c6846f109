#pragma once

#include "data/CellStore.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::data {

class Connection;

// The values of one column as texts, in compact storage: their UTF-8 end to end in one buffer, with
// an end offset each. A million codes cost their bytes and four bytes apiece, not a million strings.
class TextColumn {
public:
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view utf8(std::size_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }
    QString text(std::size_t index) const {
        const std::string_view bytes = utf8(index);
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }

    // The first value equal to `text` (exactly, letter case included), or -1.
    long find(const QString& text) const;

    void append(std::string_view utf8);
    // A stored cell as its text: text as stored, other values as Value::toText() words them.
    void append(const CellView& cell);
    void reserve(std::size_t values) { ends_.reserve(values); }
    // Gives back what the buffers hold beyond the values.
    void finish();

private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

// Every value of `column` of `table`, in the table's order (rowid order), read in one statement, which
// is one read transaction, on `connection`. Throws DbError.
TextColumn readTextColumn(Connection& connection, const QString& table, const QString& column);

} // namespace quorrin::data
