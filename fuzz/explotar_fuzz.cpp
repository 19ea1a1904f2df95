// Splitting at any separator ends, gives at least one piece, and no piece holds the separator;
// away from the overlap at the end, the pieces join back into the text.
#include "store/explotar.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says how long the separator is.
    const std::size_t sepLength = 1 + data[0] % 16;
    if (size < 1 + sepLength)
        return 0;
    const std::string_view separator(reinterpret_cast<const char*>(data + 1), sepLength);
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + sepLength), size - 1 - sepLength);
    const auto pieces = quivandra::Explotar(separator, text);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            joined += separator;
        joined += pieces[i];
    }
    if (pieces.empty())
        std::abort();
    for (const auto& p : pieces)
        if (p.find(separator) != std::string::npos)
            std::abort();
    if (joined != text && !(pieces.back().empty() && joined.size() < text.size() + separator.size()))
        std::abort();
    return 0;
}
