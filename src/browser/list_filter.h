#pragma once

#include "store/cheat_table.h"

#include <string>
#include <string_view>

namespace quivandra {

inline constexpr const char* kPlaceholder = "buscar...";
inline constexpr const char* kAllPlatforms = "Todas las plataformas";

// The search text: the box's text with only "A" to "Z" lowered (accented capitals stay).
std::string textoBusqueda(std::string_view boxText);

// Whether the game name holds the search text (already lowered) as one piece, its own
// letters "A" to "Z" lowered the same way.
bool coincideNombre(std::string_view juego, std::string_view search);

// Copies into `into` the rows of `from` that match, in table order: the platform (when not
// null) exactly, and the search text (when not null).
void filtrar(const CheatTable& from, CheatTable& into, const std::string* platform, const std::string* search);

} // namespace quivandra
