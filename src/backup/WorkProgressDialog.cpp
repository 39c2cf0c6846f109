#include "backup/WorkProgressDialog.h"

#include "kit/services/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace quorrin::app {

namespace {
constexpr int kScale = 1000; // the bar's steps, whatever the size of the work
}

WorkProgressDialog::WorkProgressDialog(const QString& label, QWidget* window)
    : QProgressDialog(label, QString(), 0, kScale, window) {
    setObjectName(QStringLiteral("WorkProgress"));
    setWindowTitle(applicationTitle());
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(300);
    setAutoReset(false);
    setAutoClose(false);
}

WorkProgress WorkProgressDialog::reporter() {
    return [this](qint64 done, qint64 total) {
        if (total <= 0) {
            setMaximum(0); // a busy bar while the amount is not known
            setValue(0);
            QCoreApplication::processEvents(); // a busy bar's value does not change
            return;
        }
        setMaximum(kScale);
        setValue(int(done * kScale / total));
    };
}

void WorkProgressDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace quorrin::app
