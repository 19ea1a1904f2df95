#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quivandra {

// Splits `text` at every `separator`, from the left; a text ending in the separator gives a last,
// empty piece and the empty text gives one empty piece. No piece holds the separator.
std::vector<std::string> Explotar(std::string_view separator, std::string_view text);

} // namespace quivandra
