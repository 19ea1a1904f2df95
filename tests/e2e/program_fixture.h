#pragma once
// The real program against the reference server on the port it was built for, and a catalog
// whose every cheat can be checked once stored.
#include "server/server_fixture.h"
#include "store/tbd.h"
#include "support/db_fixture.h"
#include "viewer/markup.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <thread>

namespace quivandra::test {

constexpr int kGames = 120;
constexpr int kPlatforms = 10;
constexpr int kCheats = 1200;

inline std::string cheatHtml(int n)
{
    return "<b>Truco " + std::to_string(n) + ":</b> pulsa arriba, abajo y START " + std::string(n % 40, '*');
}

// A catalog of kCheats cheats, one per game and platform pair.
inline void writeCatalog(const CatalogFolder& catalog)
{
    QByteArray games, platforms, cheats;
    for (int g = 1; g <= kGames; ++g)
        games += QByteArray::number(g) + "\tJuego n\xc3\xba" "mero " + QByteArray::number(g) + "\n";
    for (int p = 1; p <= kPlatforms; ++p)
        platforms += QByteArray::number(p) + "\tPlataforma " + QByteArray::number(p) + "\n";
    for (int n = 0; n < kCheats; ++n)
        cheats += "@truco juego=" + QByteArray::number(n / kPlatforms + 1) + " plataforma="
            + QByteArray::number(n % kPlatforms + 1) + " fecha=2026-12-01\n" + QByteArray::fromStdString(cheatHtml(n))
            + "\n@fin\n";
    catalog.write("juegos.txt", games);
    catalog.write("plataformas.txt", platforms);
    catalog.write("trucos.txt", cheats);
}

// Every stored cheat is whole: one per pair, its text exactly what an update stores for it.
// Gives how many there are.
inline int checkStoredCheats(const Settings& settings)
{
    TBD bd(settings);
    bd.conectar();
    bd.consulta.setSql("SELECT JUEGO, PLATAFORMA, TEXTO FROM TRUCO");
    bd.consulta.open();
    std::map<std::pair<int, int>, int> seen;
    int count = 0;
    for (; !bd.consulta.eof(); bd.consulta.next(), ++count) {
        const int game = static_cast<int>(bd.consulta.integer(0));
        const int platform = static_cast<int>(bd.consulta.integer(1));
        const int n = (game - 1) * kPlatforms + (platform - 1);
        EXPECT_EQ(++seen[std::make_pair(game, platform)], 1) << "two cheats for one pair";
        EXPECT_EQ(bd.desencriptar(bd.consulta.text(2)), convertirTextoTruco(cheatHtml(n)));
    }
    return count;
}

// The reference server with the checkable catalog, on the address the program was built with.
// `skipReason` is set when this build or this machine cannot run it.
class BuiltInServer final {
public:
    BuiltInServer()
    {
        const TextCipher cipher(built.keyText);
        const std::string base = cipher.desencriptar(built.updateServerCipher);
        if (base != "http://127.0.0.1:8421/quivandra/") {
            skipReason = "built for another update server: " + base;
            return;
        }
        writeCatalog(catalog);
        server::ServerOptions options;
        options.catalogFolder = catalog.path();
        options.port = 8421;
        options.user = cipher.desencriptar(built.httpUserCipher);
        options.password = cipher.desencriptar(built.httpPasswordCipher);
        m_server.emplace(options, [](const std::string&) {});
        try {
            m_server->bind();
        } catch (const server::ServerError& e) {
            skipReason = std::string("port 8421 is taken: ") + e.what();
            m_server.reset();
            return;
        }
        m_thread = std::thread([this] { m_server->run(); });
    }
    ~BuiltInServer()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }
    BuiltInServer(const BuiltInServer&) = delete;
    BuiltInServer& operator=(const BuiltInServer&) = delete;

    const Settings built = Settings::builtIn();
    CatalogFolder catalog;
    std::string skipReason;

private:
    std::optional<server::UpdateServer> m_server;
    std::thread m_thread;
};

} // namespace quivandra::test
