#include "store/explotar.h"

namespace quivandra {

std::vector<std::string> Explotar(std::string_view separator, std::string_view text)
{
    if (separator.empty()) // callers always pass a fixed separator; never loop on an empty one
        return {std::string(text)};
    // The text with the separator appended, cut from the left. When the end of the text and the
    // appended separator overlap, a match may swallow part of that separator; what then remains
    // holds no separator and counts as one last, empty piece.
    std::string rest(text);
    rest.append(separator);
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < rest.size()) {
        const std::size_t found = rest.find(separator, at);
        if (found == std::string::npos) {
            pieces.emplace_back();
            break;
        }
        pieces.emplace_back(rest, at, found - at);
        at = found + separator.size();
    }
    return pieces;
}

} // namespace quivandra
