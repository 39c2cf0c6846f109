#pragma once

#include "backup/WorkProgress.h"

#include <QProgressDialog>

namespace quorrin::app {

// The progress of a check or a restore, modal over `window`: it keeps the windows painted each time
// it is told of progress. The work cannot be stopped halfway, so neither Escape nor the close box
// hides it.
class WorkProgressDialog final : public QProgressDialog {
public:
    WorkProgressDialog(const QString& label, QWidget* window);

    // The callback that the work reports to.
    WorkProgress reporter();

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
};

} // namespace quorrin::app
