#pragma once

// What the window measures share: controls found by object name, waiting for the event loop, and the
// gauge of the UI thread's stalls.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>

class QWidget;

namespace quorrin::bench {

template <class Control> Control& control(QObject& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("the window has no control ") + name);
    return *found;
}

// Runs the event loop until done() holds; throws after timeoutMs.
void waitUntil(const std::function<bool()>& done, const char* what, int timeoutMs = 600'000);

// Paints the widget now, as the screen would show it.
void paintNow(QWidget& widget);

// A plain top-level widget of the given size, shown and painted: what any window costs to appear.
void showAndPaintPlainWindow(QSize size);

// Measures how long the UI thread stays away from its event loop: a precise timer that fires every
// millisecond notes the longest gap between two of its shots.
class StallGauge final : public QObject {
public:
    StallGauge();
    // Runs `work` from the event loop, keeps the loop running for a moment after, and gives the longest
    // stall seen, in milliseconds.
    double stallDuring(const std::function<void()>& work);

private:
    void shot();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastShotNs_ = 0;
    qint64 longestGapNs_ = 0;
};

} // namespace quorrin::bench
