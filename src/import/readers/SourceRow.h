#pragma once

#include <QString>
#include <vector>

namespace quorrin::import {

// One cell as the file holds it: its text, and whether the file stored it as a number (a workbook's
// numeric cell, whose text is the number as written in the file, e.g. "44927" or "1.5E+17").
struct SourceCell {
    QString text;
    bool isNumber = false;
};

struct SourceRow {
    int number = 0; // the row's number in the file, counted from 1 as a spreadsheet shows it
    std::vector<SourceCell> cells;

    bool isBlank() const;
};

// Spreadsheet serial numbers count days from 1899-12-30, or from 1904-01-01 in workbooks made so.
enum class DateSystem { From1900, From1904 };

// The rows of one sheet or CSV file, read one at a time.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row into `row`; false at the end. Throws ImportError when the file is damaged.
    virtual bool nextRow(SourceRow& row) = 0;
    virtual DateSystem dateSystem() const { return DateSystem::From1900; }
};

} // namespace quorrin::import
