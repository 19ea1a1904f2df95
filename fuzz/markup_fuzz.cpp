// Both markup conversions end on any text without reading outside it; the button list is cut
// from the input too.
#include "viewer/markup.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Input: button names separated by '\n', a NUL, then the text.
    const std::size_t split = input.find('\0');
    std::vector<std::string> buttons;
    std::string_view text = input;
    if (split != std::string_view::npos) {
        std::string_view names = input.substr(0, split);
        text = input.substr(split + 1);
        std::size_t at = 0;
        while (buttons.size() < 8) {
            const std::size_t nl = names.find('\n', at);
            buttons.emplace_back(names.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
            if (nl == std::string_view::npos)
                break;
            at = nl + 1;
        }
    }
    const std::string stored = quivandra::convertirTextoTruco(text);
    (void)quivandra::convertirMarkupAHtml(stored, buttons, "/var/lib", '/');
    (void)quivandra::convertirMarkupAHtml(text, buttons, "C:\\ProgramData", '\\');
    return 0;
}
