#pragma once

// The guard of a check of a name and password against guessing. After each failed check the guarded
// buttons stay disabled for a delay that doubles with every failure; after the third failure no check
// is allowed until the program is started again (the window says so when asked). The delay runs on a
// timer, so the window stays painted and usable meanwhile.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

class QWidget;

namespace quorrin::accounts {

class PasswordAttempts : public QObject {
    Q_OBJECT

public:
    static constexpr int AllowedFailures = 3;
    static constexpr std::chrono::milliseconds DefaultFirstDelay{1000};

    // The delay after the first failure for guards made from now on; tests shorten it.
    static void setDefaultFirstDelay(std::chrono::milliseconds delay);
    // How long the buttons stay disabled after the given failure (1, 2, ...).
    static std::chrono::milliseconds delayAfterFailure(int failures);

    explicit PasswordAttempts(QObject* parent);

    void guard(QWidget* button);
    // Counts a failed check; before the last allowed one, disables the guarded buttons for the delay.
    void failed();

    int failuresLeft() const { return AllowedFailures - failures_; }
    bool exhausted() const { return failuresLeft() <= 0; }
    bool waiting() const { return delay_.isActive(); }

private:
    void setButtonsEnabled(bool enabled);

    QList<QPointer<QWidget>> buttons_;
    QTimer delay_;
    int failures_ = 0;
};

} // namespace quorrin::accounts
