/*
 * Keeps the replaceable beep in one function-local static, which systemBeep calls unless it is
 * empty and setBeepFunction swaps for another.
 */
#include "lists/SystemBeep.h"

#include <QApplication>
#include <utility>

namespace quorrin::lists {

namespace {
BeepFunction& current() {
    static BeepFunction beep;
    return beep;
}
} // namespace

void systemBeep() {
    if (const BeepFunction& beep = current())
        beep();
    else
        QApplication::beep();
}

BeepFunction setBeepFunction(BeepFunction beep) {
    return std::exchange(current(), std::move(beep));
}

} // namespace quorrin::lists
