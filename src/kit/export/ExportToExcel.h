#pragma once

namespace quorrin::data {
class Recordset;
}

namespace quorrin::app {

// Every "打印" button hands the recordset behind its grid to this routine. It writes the field
// names and then one row per record into the first sheet of a new workbook in the user's private
// export folder, and opens that workbook for the user as a new, unsaved document. Dates are written
// as the text "yyyy-mm-dd hh:mm:ss", other values as stored.
//
// Nothing happens for a missing, closed or empty recordset. Afterwards the recordset stands after
// its last record. Every failure is reported in a message box; the routine never throws. A sheet
// holds at most 1,048,575 data rows: beyond that the rows that fit are exported and a message says
// how many. A long export shows a progress dialog that can cancel it (then nothing is opened).
void ExportToExcel(data::Recordset* recordset);

// At start: removes the workbooks that exports of earlier days left in the private export folder.
// A folder that cannot be used is left alone here; the next export reports it.
void removeWorkbooksOfEarlierDays();

} // namespace quorrin::app
