/*
 * Builds the strings the cheat tab derives from a cheat: the web page name of a game from its
 * Windows-1252 name and number, the tab caption, the HTML page sent to the printer, and the SQL
 * that fetches one cheat's text. Each function works only on its arguments and the shared
 * constants, and none keeps state.
 */
#include "viewer/cheat_page.h"

#include "store/tbd.h"

#include <cctype>

namespace quivandra {

std::string gamePageName(std::string_view juego, std::int64_t idJuego)
{
    const std::string joined = std::string(juego) + "-" + std::to_string(idJuego);
    std::string page;
    page.reserve(joined.size());
    for (const char c : joined) {
        // Example: "Half Life 2" with 17 joins to "Half Life 2-17" and ends as "half-life-2-17".
        // Accented Windows-1252 bytes are not in the allowed set, so they are dropped.
        const char kept = c == ' ' ? '-' : c;
        if (kAllowedCharacters.find(kept) != std::string_view::npos)
            page += static_cast<char>(std::tolower(static_cast<unsigned char>(kept)));
    }
    return page;
}

QString tabCaption(const QString& juego)
{
    constexpr qsizetype kLargo = 50;
    // A 60-character name gives its first 50 characters plus "...", 53 in all.
    if (juego.size() <= kLargo)
        return juego;
    return juego.left(kLargo) + QStringLiteral("...");
}

QString printPage(
    const QString& juego, const QString& plataforma, const QString& fuente, const QString& siteHost)
{
    return QStringLiteral("<h2>Juego: ") + juego + QStringLiteral("<br>(Plataforma: ") + plataforma
        + QStringLiteral(")</h2>") + fuente + QStringLiteral("<h2><a href=\"\">") + siteHost
        + QStringLiteral("</a></h2></body>");
}

std::string cheatTextQuery(std::int64_t id)
{
    std::string sql = kCheatTextQuery;
    const std::string placeholder = "ID_TRUCO";
    sql.replace(sql.find(placeholder), placeholder.size(), std::to_string(id));
    return sql;
}

} // namespace quivandra
