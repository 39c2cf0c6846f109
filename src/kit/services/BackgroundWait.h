#pragma once

#include <QFuture>
#include <functional>

class QWidget;

namespace quorrin::app {

// Runs the event loop until `work` has finished, so that the windows repaint while a worker thread
// does long work; `poll` runs at first and then every 50 ms (to move a progress dialog and see its
// 取消). User input is held back until `dialog` shows, so that nothing else starts meanwhile; from then
// on the dialog, modal to its window, takes it.
void waitKeepingWindowsPainted(const QFuture<void>& work, const QWidget* dialog,
                               const std::function<void()>& poll);

} // namespace quorrin::app
