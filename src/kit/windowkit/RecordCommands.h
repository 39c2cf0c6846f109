#pragma once

#include "kit/windowkit/DataGuard.h"

#include <cstdint>
#include <functional>

namespace quorrin::data {
class Recordset;
}

namespace quorrin::app {

// The commands the record windows share, with their messages. Data-layer errors pass to the caller.
namespace RecordCommands {

// The move routine: forward only, wrapping from the last row to the first, then showRecord. On an
// empty recordset: "当前没有任何记录" / "移动记录" and nothing else.
void moveNextWrapping(data::Recordset& recordset, const std::function<void()>& showRecord);

// Asks "确定要删除吗？"; on Yes deletes the current row and runs the move routine, or on an empty
// recordset reports "当前没有任何记录" / "删除记录" and runs clearRecord. Returns whether a row was
// deleted. A row changed or deleted elsewhere since it was shown is not deleted: offerFreshRow.
bool deleteWithQuestion(data::Recordset& recordset, const std::function<void()>& showRecord,
                        const std::function<void()>& clearRecord);

// "数据已保存" / "保存成功".
void reportSaved();

// What the window does after a write refused because its row was changed or deleted elsewhere.
enum class AfterConflict { KeepTyped, ShowFresh };

// For an update or delete refused as changed elsewhere: says so and asks whether to show the record
// as it now is. On Yes the current row is read again (the pending change dropped) and showRecord
// runs, or, when the row is gone, the next row is shown (the first after the last; clearRecord when
// none is left). On No, or when the row cannot be read (reported), the pending change and the screen
// stay as they are, and nothing is stored. Throws nothing.
AfterConflict offerFreshRow(data::Recordset& recordset, const data::DbError& refusal,
                            const std::function<void()>& showRecord,
                            const std::function<void()>& clearRecord);

// A record chosen in a grid (double-click or Enter): the recordset moves to it and showRecord runs.
// Not while `editing`, which a move would lose: "请先保存正在添加或编辑的记录。" and nothing moves.
// A bookmark that the recordset does not hold is reported. Returns whether the record is shown.
bool showChosenRecord(data::Recordset& recordset, std::int64_t bookmark, bool editing,
                      const std::function<void()>& showRecord);

} // namespace RecordCommands

// For guardData where every other failure ends the program as untrapped: a write refused because its
// row changed elsewhere, or because the file was replaced under the program, is only shown
// (reportDataError), for nothing was written and the window may stay; any other error ends the
// program with its message.
void reportWriteRefusalOrEnd(const data::DbError& error);

// "错误描述：" description CRLF "错误代码：" number, titled "非法操作", with the error icon.
void reportIllegalOperation(const data::DbError& error);

} // namespace quorrin::app
