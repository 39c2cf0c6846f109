// A stored rating of any text: FindOpt selects at most an option of the value's own group, and
// never touches another group's selection.
#include "scoring/ScoringModel.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorrin::evaluations::ScoringModel;
    if (size == 0)
        return 0;
    const int group = data[0] % 4;
    const std::string value(reinterpret_cast<const char*>(data) + 1, size - 1);
    ScoringModel model;
    model.clickOption(7);  // 在岗
    model.clickOption(12); // 掌握
    std::optional<int> before[4];
    for (int g = 0; g < 4; ++g)
        before[g] = model.selectedOption(g);
    (void)model.FindOpt(group, value);
    for (int g = 0; g < 4; ++g)
        if (g != group && model.selectedOption(g) != before[g])
            std::abort();
    const int score = model.GetFen();
    if (score < 0 || score > 16 || model.GetXing().empty())
        std::abort();
    return 0;
}
