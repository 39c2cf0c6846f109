// Date text from the file: any bytes parse or are refused without crashing, and whatever parses
// formats back to the canonical form, which parses to the same moment (to the second).
#include "data/Value.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrin::data;
    const auto key = DateText::parseKey(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!key)
        return 0;
    const QDateTime moment = DateText::fromKey(*key);
    const QByteArray canonical = DateText::format(moment).toUtf8();
    const auto again =
        DateText::parseKey(std::string_view(canonical.constData(), std::size_t(canonical.size())));
    if (!again || DateText::fromKey(*again) != moment.addMSecs(-moment.time().msec()))
        std::abort();
    return 0;
}
