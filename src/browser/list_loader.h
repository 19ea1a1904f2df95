#pragma once

#include "store/tbd.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace quivandra {

// Deciphered names keyed by their cipher text: the cipher is deterministic, and a list of many
// cheats names the same few thousand games and platforms over and over.
class NameCache final {
public:
    explicit NameCache(const TBD& bd) : m_bd(bd) {}
    const std::string& plain(std::string_view cipherText);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    const TBD& m_bd;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> m_names;
};

// Empties bd.trucos and fills it from the main list query, names deciphered, in the order the
// database gives the rows. Database errors reach the caller.
void cargarTrucos(TBD& bd, NameCache& names);

// The deciphered platform names, in the order of the platform query.
std::vector<std::string> leerPlataformas(TBD& bd);

} // namespace quivandra
