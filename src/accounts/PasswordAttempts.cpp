/*
 * Counts failed checks and disables the guarded buttons after each until a single-shot timer
 * enables them again; the last allowed failure starts no delay, since exhausted() then bars
 * further checks.
 */
#include "accounts/PasswordAttempts.h"

#include <QWidget>
#include <algorithm>

namespace quorrin::accounts {

namespace {
std::chrono::milliseconds& defaultFirstDelay() {
    static std::chrono::milliseconds delay = PasswordAttempts::DefaultFirstDelay;
    return delay;
}
} // namespace

void PasswordAttempts::setDefaultFirstDelay(std::chrono::milliseconds delay) {
    defaultFirstDelay() = delay;
}

// With a first delay of 1000 ms, failure 1 gives 1000 and failure 2 gives 2000; a count of 0 is
// treated like 1.
std::chrono::milliseconds PasswordAttempts::delayAfterFailure(int failures) {
    return defaultFirstDelay() * (1 << std::max(failures - 1, 0));
}

PasswordAttempts::PasswordAttempts(QObject* parent) : QObject(parent) {
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, [this] { setButtonsEnabled(true); });
}

void PasswordAttempts::guard(QWidget* button) {
    // Held as QPointer, so a destroyed button reads as null and is skipped.
    buttons_ << button;
}

void PasswordAttempts::failed() {
    ++failures_;
    if (exhausted())
        return;
    setButtonsEnabled(false);
    delay_.start(delayAfterFailure(failures_));
}

void PasswordAttempts::setButtonsEnabled(bool enabled) {
    for (const QPointer<QWidget>& button : buttons_)
        if (button)
            button->setEnabled(enabled);
}

} // namespace quorrin::accounts
