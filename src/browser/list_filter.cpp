/*
 * Case-insensitive substring search over byte strings, and the row filter built on it. Only ASCII
 * A to Z are folded, so other bytes, such as CP1252 accented letters, must match exactly. The
 * search text must be lowered once with textoBusqueda before coincideNombre sees it. filtrar only
 * appends to its target.
 */
#include "browser/list_filter.h"

#include <algorithm>

namespace quivandra {

namespace {

inline char lowerAscii(char c)
{
    // Adding 32 maps 'A' (65) to 'a' (97).
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

} // namespace

std::string textoBusqueda(std::string_view boxText)
{
    std::string out(boxText);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool coincideNombre(std::string_view juego, std::string_view search)
{
    if (search.empty())
        return true;
    if (search.size() > juego.size())
        return false;
    const char first = search.front();
    // This is the last start at which the search still fits; with a name of 10 and a search of 3,
    // the starts are 0 to 7. The check above keeps this from going below zero.
    const std::size_t last = juego.size() - search.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (lowerAscii(juego[i]) != first)
            continue;
        std::size_t k = 1;
        // search[k] is not lowered here; the caller has already done it.
        while (k < search.size() && lowerAscii(juego[i + k]) == search[k])
            ++k;
        if (k == search.size())
            return true;
    }
    return false;
}

void filtrar(const CheatTable& from, CheatTable& into, const std::string* platform, const std::string* search)
{
    for (const CheatRow& row : from.rows()) {
        if (platform && row.Plataforma != *platform)
            continue;
        if (search && !coincideNombre(row.Juego, *search))
            continue;
        into.append(row);
    }
}

} // namespace quivandra
