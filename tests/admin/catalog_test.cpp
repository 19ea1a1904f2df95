/*
 * Tests the catalog reader: parseCatalog over file texts held in memory, and readCatalog over a
 * folder. Files holds one valid set of the four files. Each bad case edits a fresh copy and
 * expects a CatalogError whose single-line message starts with "file:line:" and mentions a given
 * word. The last test holds the shipped sample collection to minimum counts and to containing
 * every kind of markup the conversions handle.
 */
#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace quivandra::catalog {
namespace {

// The four inputs are UTF-8 text. Games and platforms are tab-separated id and name lines, and a
// "#" line in games is skipped. Platforms uses CR LF line ends. Buttons holds one name per line.
// Cheats are blocks running from an "@truco" line of key=value pairs to "@fin". The picture in the
// cheat names start.gif, which is on the button list.
struct Files {
    QByteArray games = "# juegos\n1\tPokémon Rojo Fuego\n2\tDoom\n";
    QByteArray platforms = "1\tPC\r\n2\tGame Boy Advance\r\n";
    QByteArray buttons = "start\nboton_a\n";
    QByteArray cheats = "@truco juego=1 plataforma=2 fecha=2026-11-30\n"
                        "<b>Truco</b> <img src=\"imagenes/botones/start.gif\" border=\"0\">\n"
                        "segunda línea\n"
                        "@fin\n";

    // Passes the files in the fixed order games, platforms, buttons, cheats.
    Catalog parse() const { return parseCatalog(games, platforms, buttons, cheats); }
};

// The é of "Pokémon" becomes byte 0xE9 and the í of "línea" becomes 0xED. The two body lines of
// the cheat are joined with CR LF, and the line break before "@fin" is not kept.
TEST(Catalog, ReadsTheFilesIntoWindows1252)
{
    const Catalog c = Files {}.parse();
    ASSERT_EQ(c.games.size(), 2u);
    EXPECT_EQ(c.games[0].id, 1);
    EXPECT_EQ(c.games[0].name, "Pok\xE9mon Rojo Fuego");
    ASSERT_EQ(c.platforms.size(), 2u);
    EXPECT_EQ(c.platforms[1].name, "Game Boy Advance"); // CR LF lines read the same
    EXPECT_EQ(c.buttons, (std::vector<std::string> { "start", "boton_a" }));
    ASSERT_EQ(c.cheats.size(), 1u);
    EXPECT_EQ(c.cheats[0].game, 1);
    EXPECT_EQ(c.cheats[0].platform, 2);
    EXPECT_EQ(c.cheats[0].date, QDate(2026, 11, 30));
    EXPECT_EQ(c.cheats[0].html,
        "<b>Truco</b> <img src=\"imagenes/botones/start.gif\" border=\"0\">\r\nsegunda l\xEDnea");
}

// change is a captureless lambda turned into a function pointer. It edits one Files copy so that
// exactly one rule is broken.
struct BadCase {
    const char* what;
    void (*change)(Files&);
    const char* where; // the error starts with it
    const char* contains; // and mentions this
};

TEST(Catalog, BadInputNamesFileAndLine)
{
    const BadCase cases[] = {
        { "id not a number", [](Files& f) { f.games = "x\tDoom\n"; }, "juegos.txt:1:", "ID no válido" },
        { "id zero", [](Files& f) { f.games = "0\tDoom\n"; }, "juegos.txt:1:", "ID no válido" },
        { "id past 32 bits", [](Files& f) { f.games = "2147483648\tDoom\n"; },
            "juegos.txt:1:", "ID no válido" },
        { "no tab", [](Files& f) { f.games = "1 Doom\n"; }, "juegos.txt:1:", "ID<TAB>nombre" },
        { "no name", [](Files& f) { f.games = "1\t  \n"; }, "juegos.txt:1:", "sin nombre" },
        { "duplicate game", [](Files& f) { f.games = "1\tDoom\n\n1\tQuake\n"; },
            "juegos.txt:3:", "repetido" },
        { "duplicate platform", [](Files& f) { f.platforms = "1\tPC\n2\tGBA\n2\tSNES\n"; },
            "plataformas.txt:3:", "repetido" },
        { "outside Windows-1252", [](Files& f) { f.games = "1\tDoom\n2\tJuego \xE2\x86\x92 dos\n"; },
            "juegos.txt:2:", "U+2192" },
        { "not UTF-8", [](Files& f) { f.platforms = "1\tPC\n2\tSNES \xFF\n"; },
            "plataformas.txt:2:", "UTF-8" },
        { "separator in a name", [](Files& f) { f.games = "1\tDoom-@F_CAMPO@-2\n"; },
            "juegos.txt:1:", "separador" },
        { "button is a markup tag", [](Files& f) { f.buttons = "start\nb\n"; }, "botones.txt:2:", "choca" },
        { "button is another markup tag", [](Files& f) { f.buttons = "2\n"; }, "botones.txt:1:", "choca" },
        { "blank button line", [](Files& f) { f.buttons = "start\n\nboton_a\n"; },
            "botones.txt:2:", "vacía" },
        { "button not a file name", [](Files& f) { f.buttons = "start\n../x\n"; },
            "botones.txt:2:", "no válido" },
        { "duplicate button", [](Files& f) { f.buttons = "start\nstart\n"; }, "botones.txt:2:", "repetido" },
        { "unknown game", [](Files& f) { f.cheats.replace("juego=1", "juego=9"); },
            "trucos.txt:1:", "juego 9" },
        { "unknown platform", [](Files& f) { f.cheats.replace("plataforma=2", "plataforma=7"); },
            "trucos.txt:1:", "plataforma 7" },
        { "impossible date", [](Files& f) { f.cheats.replace("2026-11-30", "2026-02-30"); },
            "trucos.txt:1:", "fecha" },
        { "missing date", [](Files& f) { f.cheats.replace(" fecha=2026-11-30", ""); },
            "trucos.txt:1:", "falta fecha" },
        { "unknown key", [](Files& f) { f.cheats.replace("fecha=", "dia="); }, "trucos.txt:1:", "dia=" },
        { "unterminated block", [](Files& f) { f.cheats.replace("@fin\n", ""); },
            "trucos.txt:1:", "sin @fin" },
        { "block inside a block",
            [](Files& f) { f.cheats = "@truco juego=1 plataforma=1 fecha=2026-01-01\nx\n" + f.cheats; },
            "trucos.txt:1:", "línea 3" },
        { "duplicate pair",
            [](Files& f) { f.cheats += "\n@truco fecha=2026-01-02 plataforma=2 juego=1\notro\n@fin\n"; },
            "trucos.txt:6:", "línea 1" },
        { "text outside a block", [](Files& f) { f.cheats += "suelto\n"; }, "trucos.txt:5:", "fuera" },
        { "picture not a button", [](Files& f) { f.cheats.replace("start.gif", "select.gif"); },
            "trucos.txt:2:", "select" },
        { "empty text", [](Files& f) { f.cheats = "@truco juego=1 plataforma=2 fecha=2026-11-30\n\n@fin\n"; },
            "trucos.txt:1:", "sin texto" },
        { "separator in a text", [](Files& f) { f.cheats.replace("segunda", "-@F_REGISTRO@-"); },
            "trucos.txt:3:", "separador" },
    };
    // Each case starts from a fresh Files, so the edits never add up. rfind(where, 0) == 0 is a
    // starts-with test. The message must also hold the expected word and contain no line break.
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Files files;
        c.change(files);
        try {
            files.parse();
            ADD_FAILURE() << "accepted";
        } catch (const CatalogError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
            EXPECT_NE(message.find(c.contains), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(Catalog, MissingFileNamesItsPath)
{
    try {
        // Nothing exists at this folder. The message must give the full path of juegos.txt under
        // it, not just the file's name.
        readCatalog(QStringLiteral("/nonexistent/catalogo"));
        ADD_FAILURE() << "accepted";
    } catch (const CatalogError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/catalogo/juegos.txt"), std::string::npos)
            << e.what();
    }
}

// The shipped collection is what a fresh installation shows: it must stay rich enough to try
// every part of the program on it.
TEST(Catalog, TheSampleCollectionCoversWhatTheProgramShows)
{
    // QUIVANDRA_CATALOG_DIR comes from the build. The flags look for an accented game name (byte
    // 0xE9), the entity form of "<2>", a black font tag and a button picture path, which are the
    // cases the storing conversion rewrites.
    const Catalog c = readCatalog(QStringLiteral(QUIVANDRA_CATALOG_DIR));
    EXPECT_GE(c.cheats.size(), 30u);
    std::set<std::int64_t> platformsUsed;
    std::map<std::int64_t, int> platformsPerGame;
    std::size_t longest = 0;
    bool accented = false, entities = false, blackFont = false, pictures = false;
    for (const Cheat& cheat : c.cheats) {
        platformsUsed.insert(cheat.platform);
        ++platformsPerGame[cheat.game];
        longest = std::max(longest, cheat.html.size());
        entities = entities || cheat.html.find("&lt;2&gt;") != std::string::npos;
        blackFont = blackFont || cheat.html.find("<font color=\"#000000\">") != std::string::npos;
        pictures = pictures || cheat.html.find("imagenes/botones/") != std::string::npos;
    }
    for (const Game& g : c.games)
        accented = accented || g.name.find('\xE9') != std::string::npos;
    EXPECT_GE(platformsUsed.size(), 5u);
    EXPECT_TRUE(
        std::any_of(platformsPerGame.begin(), platformsPerGame.end(), [](auto& p) { return p.second > 1; }));
    // At least one cheat must reach 4096 bytes.
    EXPECT_GE(longest, 4096u);
    EXPECT_TRUE(accented && entities && blackFont && pictures);
}

} // namespace
} // namespace quivandra::catalog
