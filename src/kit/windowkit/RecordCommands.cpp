/*
 * Runs the move, choose and delete commands on a window's recordset and tells the user how they
 * ended. Each command positions the recordset first and calls showRecord afterwards, so the
 * callback draws from the row just reached. A delete goes on to moveNextWrapping when it succeeds
 * and to offerFreshRow when it is refused as changed elsewhere. The two functions at the end
 * report data errors for the windows' own guards.
 */
#include "kit/windowkit/RecordCommands.h"

#include "data/DbError.h"
#include "data/Recordset.h"
#include "kit/services/MessageBox.h"

namespace quorrin::app {

namespace RecordCommands {

void moveNextWrapping(data::Recordset& recordset, const std::function<void()>& showRecord) {
    if (recordset.recordCount() == 0) {
        showMessage(QStringLiteral("当前没有任何记录"), QStringLiteral("移动记录"), MessageIcon::None);
        return;
    }
    // From the third of three rows this reaches the end and wraps to the first. The count check
    // above ensures that there is a row to wrap to.
    recordset.moveNext();
    if (recordset.eof())
        recordset.moveFirst();
    showRecord();
}

bool showChosenRecord(data::Recordset& recordset, std::int64_t bookmark, bool editing,
                      const std::function<void()>& showRecord) {
    if (editing) {
        showMessage(QStringLiteral("请先保存正在添加或编辑的记录。"), QStringLiteral("查看记录"),
                    MessageIcon::Information);
        return false;
    }
    // showRecord stays outside the try, so that an InvalidBookmark raised while drawing is not
    // reported as a record that was not found.
    try {
        recordset.setBookmark(bookmark);
    } catch (const data::DbError& error) {
        if (error.number() != data::ErrorNumber::InvalidBookmark)
            throw;
        showMessage(QStringLiteral("找不到所选的记录：它可能已被删除，或是在本窗口打开之后才添加的。"),
                    QStringLiteral("查看记录"), MessageIcon::Information);
        return false;
    }
    showRecord();
    return true;
}

bool deleteWithQuestion(data::Recordset& recordset, const std::function<void()>& showRecord,
                        const std::function<void()>& clearRecord) {
    if (showMessage(QStringLiteral("确定要删除吗？"), QStringLiteral("删除信息"), MessageIcon::Information,
                    MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    // The question has already been asked by now, so an empty recordset asks it too before
    // reporting that there is no record.
    if (recordset.recordCount() != 0) {
        try {
            recordset.deleteCurrent();
        } catch (const data::DbError& error) {
            if (!error.isChangedElsewhere())
                throw;
            // The user's answer is dropped here: false says only that no row was deleted, even if
            // the window now shows fresh content.
            offerFreshRow(recordset, error, showRecord, clearRecord);
            return false;
        }
        moveNextWrapping(recordset, showRecord);
        return true;
    }
    showMessage(QStringLiteral("当前没有任何记录"), QStringLiteral("删除记录"), MessageIcon::None);
    clearRecord();
    return false;
}

void reportSaved() {
    showMessage(QStringLiteral("数据已保存"), QStringLiteral("保存成功"), MessageIcon::None);
}

AfterConflict offerFreshRow(data::Recordset& recordset, const data::DbError& refusal,
                            const std::function<void()>& showRecord,
                            const std::function<void()>& clearRecord) {
    const QString question =
        refusal.description() + QStringLiteral("\r\n\r\n要显示这条记录现在的内容吗？\r\n"
                                               "选“是”显示现在的内容，您输入的内容不再保留；"
                                               "选“否”保留您输入的内容，但不会保存。");
    if (showMessage(question, QStringLiteral("记录已被更改"), MessageIcon::Warning, MessageButtons::YesNo) !=
        MessageAnswer::Yes)
        return AfterConflict::KeepTyped;
    const bool shown = guardData([&] {
        // A false result means that the row is gone. If C of A, B and C went, moveNext reaches the
        // end and A is shown. Each branch that finishes counts as ShowFresh, clearRecord included.
        if (recordset.resyncCurrent()) {
            showRecord();
        } else if (recordset.recordCount() == 0) {
            clearRecord();
        } else {
            recordset.moveNext(); // the row after the one that went
            if (recordset.eof())
                recordset.moveFirst();
            showRecord();
        }
    });
    // A row that could not be read is reported, and the window stays as it is.
    return shown ? AfterConflict::ShowFresh : AfterConflict::KeepTyped;
}

} // namespace RecordCommands

void reportWriteRefusalOrEnd(const data::DbError& error) {
    // Either condition is enough to keep the program running.
    if (error.isChangedElsewhere() || error.isFileReplaced())
        reportDataError(error);
    else
        endOnUntrappedError(error);
}

void reportIllegalOperation(const data::DbError& error) {
    showMessage(QStringLiteral("错误描述：") + error.description() + QStringLiteral("\r\n错误代码：") +
                    QString::number(error.number()),
                QStringLiteral("非法操作"), MessageIcon::Error);
}

} // namespace quorrin::app
