#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace quivandra {

// The only characters a game page name may hold.
inline constexpr std::string_view kAllowedCharacters
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-";

// The name of a game's page on the web site: name, "-" and number, spaces as hyphens, every
// character outside the allowed ones dropped, in small letters. Windows-1252 bytes in.
std::string gamePageName(std::string_view juego, std::int64_t idJuego);

// The cheat tab's caption: the game's name, cut to 50 characters followed by "..." when longer.
QString tabCaption(const QString& juego);

// The page printed for a cheat: heading with game and platform, the shown document source
// unchanged, and the site host name as footer.
QString printPage(
    const QString& juego, const QString& plataforma, const QString& fuente, const QString& siteHost);

// The cheat-text query for one cheat number.
std::string cheatTextQuery(std::int64_t id);

} // namespace quivandra
