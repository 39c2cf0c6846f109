#pragma once

// The one boundary between a window's command and the data layer. No exception may leave a slot or
// an event handler, so each one that reaches the data (or the export) runs its steps in guardData.

#include "data/DbError.h"
#include "data/Error.h"
#include "kit/services/UntrappedError.h"

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

namespace quorrin::app {

// Shows a data or export error as the windows report it where they handle one: its description, OK,
// no icon, titled "Quorrin".
void reportDataError(const Error& error);

// Runs `step`. A data-layer error ends it and goes to `onDbError`, the window's own handling; an
// export error ends it and is shown (reportDataError); any other error is untrapped: its text is
// shown and the program ends (endOnUntrappedError). Returns whether the step ran to its end.
template <std::invocable Step, std::invocable<const data::DbError&> OnDbError>
bool guardData(Step&& step, OnDbError&& onDbError) {
    try {
        std::invoke(std::forward<Step>(step));
        return true;
    } catch (const data::DbError& error) {
        std::invoke(std::forward<OnDbError>(onDbError), error);
    } catch (const Error& error) {
        reportDataError(error);
    } catch (const std::exception& error) {
        endOnUntrappedError(error);
    }
    return false;
}

// The same, with every data or export error shown (reportDataError) and the window left as the step
// left it.
template <std::invocable Step> bool guardData(Step&& step) {
    return guardData(std::forward<Step>(step), [](const data::DbError& error) { reportDataError(error); });
}

// For guardData: a data-layer error that the window passes over in silence.
inline void ignoreDbError(const data::DbError&) {}

} // namespace quorrin::app
