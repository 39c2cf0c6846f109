/*
 * Moves and deletes records of a recordset and reports outcomes to the user in message boxes.
 * Screen updates are left to the caller's callbacks: showRecord runs after a move, clearRecord
 * when a deletion finds no records. Deleting ends in the same wrapping move that the next-record
 * command uses.
 */
#include "RecordCommands.h"

#include "DbError.h"
#include "MessageBox.h"
#include "Recordset.h"

namespace quorrin::app {

namespace RecordCommands {

void moveNextWrapping(data::Recordset& recordset, const std::function<void()>& showRecord) {
    if (recordset.recordCount() == 0) {
        showMessage(QStringLiteral("当前没有任何记录"), QStringLiteral("移动记录"), MessageIcon::None);
        return;
    }
    // Past the last record the move wraps: from record 3 of 3, moveNext reaches eof and moveFirst
    // shows record 1.
    recordset.moveNext();
    if (recordset.eof())
        recordset.moveFirst();
    showRecord();
}

bool deleteWithQuestion(data::Recordset& recordset, const std::function<void()>& showRecord,
                        const std::function<void()>& clearRecord) {
    if (showMessage(QStringLiteral("确定要删除吗？"), QStringLiteral("删除信息"), MessageIcon::Information,
                    MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    if (recordset.recordCount() != 0) {
        recordset.deleteCurrent();
        // Leaves the deleted record before anything is shown, since showRecord would otherwise run
        // while the cursor still stands on it.
        moveNextWrapping(recordset, showRecord);
        return true;
    }
    showMessage(QStringLiteral("当前没有任何记录"), QStringLiteral("删除记录"), MessageIcon::None);
    clearRecord();
    return false;
}

void reportSaved() { showMessage(QStringLiteral("数据已保存"), QStringLiteral("保存成功"), MessageIcon::None); }

} // namespace RecordCommands

void reportDataError(const data::DbError& error) {
    showMessage(error.description(), applicationTitle(), MessageIcon::None);
}

void reportIllegalOperation(const data::DbError& error) {
    showMessage(QStringLiteral("错误描述：") + error.description() + QStringLiteral("\r\n错误代码：") +
                    QString::number(error.number()),
                QStringLiteral("非法操作"), MessageIcon::Error);
}

} // namespace quorrin::app
