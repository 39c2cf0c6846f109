#pragma once

// The parameters of gtest's parameterised tests, readable: a table's row prints as its `name`, and a
// test is named after what its parameter prints. The "GetParam() = ..." of a failure and the test's
// name then say which row it was, rather than a dump of its bytes.
//
//     struct Case { const char* name; int input; };
//     void PrintTo(const Case& row, std::ostream* out) { quorrin::test::printRowName(row, out); }
//     INSTANTIATE_TEST_SUITE_P(, CaseTest, ::testing::Values(Case{"Zero", 0}), quorrin::test::PrintedName());

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace quorrin::test {

template <class Row> void printRowName(const Row& row, std::ostream* out) {
    *out << row.name;
}

// A test's name from what gtest prints of its parameter, as gtest allows it in a name: each run of
// characters other than letters and digits becomes one '_' ("(Keyset, NullUnchanged)" gives
// "Keyset_NullUnchanged").
struct PrintedName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        std::string name;
        for (const char c : ::testing::PrintToString(info.param)) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else if (!name.empty() && name.back() != '_')
                name += '_';
        }
        if (!name.empty() && name.back() == '_')
            name.pop_back();
        return name;
    }
};

} // namespace quorrin::test
