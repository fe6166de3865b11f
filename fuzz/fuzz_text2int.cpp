// The number rule on any text: a result in range and an error position within the text
// (one or two past its end for a missing digit).
#include "settings/text2int.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ondulo::Text2IntResult r = ondulo::Text2Int(text);
    if (r.position < 0 || static_cast<std::size_t>(r.position) > size + 2)
        std::abort();
    if (size == 0 && r.position != 1)
        std::abort();
    return 0;
}
