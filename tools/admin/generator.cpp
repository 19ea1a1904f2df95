/*
 * Builds a synthetic, enciphered database for measurements. The database file is created with the
 * deciphered user and password, then platforms, games and cheats are inserted in batches through
 * executeMany, each name and text enciphered with encriptarCadena. Content comes from an mt19937
 * seeded from the options, so one seed gives one collection under one standard library. If
 * anything fails after creation, the file is closed and removed before the error is rethrown.
 */
#include "admin/generator.h"

#include "admin/installer.h"
#include "store/firebird.h"
#include "store/tbd.h"
#include "viewer/markup.h"

#include <QFile>

#include <algorithm>
#include <numeric>
#include <random>

namespace quivandra::admin {

namespace {

// Word pool that gameName draws from.
const char* const kWords[] = {
    "Super", "Mega", "Ultra", "Dragon", "Leyenda", "Guerra", "Batalla", "Reino", "Sombra", "Estrella",
    "Caballero", "Ninja", "Robot", "Carrera", "F\xfatbol", "Zombi", "Pirata", "Espada", "Galaxia", "Torre",
    "Misi\xf3n", "Aventura", "Ciudad", "Bosque", "Isla", "Castillo", "Rey", "Drag\xf3n", "Fuego", "Hielo",
    "Trueno", "Legi\xf3n", "Mundo", "Planeta", "Combate", "Furia", "Velocidad", "Tesoro", "Magia", "Cr\xf3nicas",
    "Tekken", "Mario", "Zelda", "Sonic", "Crash", "Doom", "Quake", "Halo", "Metroid", "Kirby"};

const char* const kPlatforms[] = {
    "PlayStation", "PlayStation 2", "PlayStation 3", "PlayStation 4", "PSP", "PS Vita", "Nintendo 64",
    "GameCube", "Wii", "Wii U", "Nintendo Switch", "Game Boy", "Game Boy Color", "Game Boy Advance",
    "Nintendo DS", "Nintendo 3DS", "Super Nintendo", "NES", "Mega Drive", "Master System", "Saturn",
    "Dreamcast", "Game Gear", "Xbox", "Xbox 360", "Xbox One", "PC", "Neo Geo", "Atari 2600", "Arcade"};

// Draws 1 to 5 words and appends the index, e.g. index 7 with two words gives "Mega Torre 7". The
// index keeps every name distinct.
std::string gameName(std::mt19937& rng, int index)
{
    std::uniform_int_distribution<int> words(1, 5);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::string name;
    const int n = words(rng);
    for (int i = 0; i < n; ++i) {
        if (!name.empty())
            name += ' ';
        name += kWords[pick(rng)];
    }
    // Names stay distinct and some carry a number, as sequels do.
    name += ' ' + std::to_string(index);
    return name;
}

// Appends random fragments until the text is at least `bytes` long, so it overshoots by up to one
// fragment. The fragments hold img tags and bold and font markup, like real cheats.
std::string cheatText(std::mt19937& rng, int bytes)
{
    static const char* const kParts[] = {
        "En la pantalla de t\xedtulo pulsa <img src=\"imagenes/botones/arriba.gif\" border=\"0\"> "
        "<img src=\"imagenes/botones/arriba.gif\" border=\"0\"> <img src=\"imagenes/botones/abajo.gif\" border=\"0\">. ",
        "<b>Vidas infinitas:</b> introduce el c\xf3" "digo en el men\xfa de pausa. ",
        "Mant\xe9n <img src=\"imagenes/botones/l1.gif\" border=\"0\"> y pulsa "
        "<img src=\"imagenes/botones/triangulo.gif\" border=\"0\"> durante la partida. ",
        "<font color=\"#000000\">Todas las armas</font>: &lt;2&gt;R1, R2, L1, X&lt;/2&gt;. ",
        "Si lo has hecho bien oir\xe1s un sonido de confirmaci\xf3n.<br>",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kParts) - 1);
    std::string text;
    while (static_cast<int>(text.size()) < bytes)
        text += kParts[pick(rng)];
    return text;
}

} // namespace

void generateCollection(const QString& databasePath, const Settings& settings, const GenerateOptions& options)
{
    // A negative count is rejected. Zero still yields one game, since games is at least 1, and no
    // cheats.
    if (options.cheats < 0)
        throw AdminError("el número de trucos no puede ser negativo");
    // An existing file is refused, so the cleanup below only ever removes a file this call
    // created.
    if (QFile::exists(databasePath))
        throw AdminError("ya existe " + databasePath.toStdString());
    TBD bd(settings);
    // Created outside the try: if creation itself throws, no removal is attempted.
    Connection::createDatabase(databasePath.toStdString(), bd.desencriptar(settings.dbUserCipher),
                               bd.desencriptar(settings.dbPasswordCipher));
    try {
        bd.conectar(databasePath.toStdString());
        std::mt19937 rng(options.seed);
        const int platforms = static_cast<int>(std::size(kPlatforms));
        // One game per twenty cheats, rounded up and at least 1: 100000 gives 5000 and 21 gives 2.
        const int games = std::max(1, (options.cheats + 19) / 20);

        std::vector<std::vector<DbValue>> rows;
        for (int p = 0; p < platforms; ++p)
            rows.push_back({std::int64_t{p + 1}, bd.encriptarCadena(kPlatforms[p])});
        bd.consulta.setSql("INSERT INTO PLATAFORMA (ID, NOMBRE) VALUES (?, ?)");
        bd.consulta.executeMany(rows);

        rows.clear();
        for (int g = 0; g < games; ++g)
            rows.push_back({std::int64_t{g + 1}, bd.encriptarCadena(gameName(rng, g + 1))});
        bd.consulta.setSql("INSERT INTO JUEGO (ID, NOMBRE) VALUES (?, ?)");
        bd.consulta.executeMany(rows);

        // Each game on about twenty of the platforms: walk the pairs in a shuffled order.
        std::vector<int> platformOrder(platforms);
        // Holds ids 1..30. Shuffled per game, its first 20 entries are distinct, so no game and
        // platform pair gets two cheats. This relies on there being at least 20 platforms.
        std::iota(platformOrder.begin(), platformOrder.end(), 1);
        bd.consulta.setSql("INSERT INTO TRUCO (ID, JUEGO, PLATAFORMA, TEXTO) VALUES (?, ?, ?, ?)");
        rows.clear();
        int id = 0;
        // Both loops stop once id reaches the cheat count, so the last game may get fewer than 20
        // cheats.
        for (int g = 1; g <= games && id < options.cheats; ++g) {
            std::shuffle(platformOrder.begin(), platformOrder.end(), rng);
            for (int k = 0; k < 20 && id < options.cheats; ++k) {
                // Passed through convertirTextoTruco, as storeCatalog does for real cheats.
                const std::string markup = convertirTextoTruco(cheatText(rng, options.textBytes));
                rows.push_back({std::int64_t{++id}, std::int64_t{g}, std::int64_t{platformOrder[k]},
                                bd.encriptarCadena(markup)});
                // Sent every 5000 rows to keep the batch in memory bounded.
                if (rows.size() == 5000) {
                    bd.consulta.executeMany(rows);
                    rows.clear();
                }
            }
        }
        // Sends the remainder, which may be empty.
        bd.consulta.executeMany(rows);
        bd.basedatos.close();
    } catch (...) {
        bd.basedatos.close();
        QFile::remove(databasePath);
        throw;
    }
}

} // namespace quivandra::admin
