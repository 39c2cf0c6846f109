#pragma once

// Workbooks made and read by openpyxl, an independent writer and reader, for the import tests.

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace quorrin::test {

// A workbook with one sheet per entry of `sheets`: {"name": ..., "rows": [[cell, ...], ...]}, a cell
// being null, a string, a number or {"date": "yyyy-mm-dd"}.
void makeWorkbook(const QString& path, const QJsonArray& sheets, bool date1904 = false);
// The workbook of make_workbook.py --handmade.
void makeHandmadeWorkbook(const QString& path);
// `count` employee rows with eleven columns, codes E0000001 upwards, department 营业部.
void makeEmployeesWorkbook(const QString& path, int count);

// The first sheet's rows, each cell as text ("" for an empty cell).
std::vector<QStringList> readWorkbook(const QString& path);

} // namespace quorrin::test
