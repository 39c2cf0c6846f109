#pragma once

// The data layer's error that a step throws, caught for the test to read.
//
//     const DbError error = refusalOf([&] { rs.update(); });
//     EXPECT_EQ(error.number(), ErrorNumber::ChangedElsewhere);

#include "data/DbError.h"

#include <optional>

namespace quorrin::test {

// The error that `step` threw, if any.
template <class Step> std::optional<data::DbError> refusalIfAny(Step&& step) {
    try {
        step();
    } catch (const data::DbError& error) {
        return error;
    }
    return std::nullopt;
}

// The error that `step` threw; error number 0, "no error", when it threw none, which no check of a
// refusal accepts.
template <class Step> data::DbError refusalOf(Step&& step) {
    return refusalIfAny(step).value_or(data::DbError(0, QStringLiteral("no error")));
}

} // namespace quorrin::test
