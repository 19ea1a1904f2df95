// The real program killed at random moments of its start-up update, then started again:
// the database still opens, holds only whole cheats, and the next update brings in every cheat
// the killed runs missed.
#include "server/server_fixture.h"
#include "platform/linux/settings_registry.h"
#include "store/tbd.h"
#include "support/db_fixture.h"
#include "viewer/markup.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace quivandra;
using namespace quivandra::test;

namespace {

constexpr int kGames = 120;
constexpr int kPlatforms = 10;
constexpr int kCheats = 1200;

std::string cheatHtml(int n)
{
    return "<b>Truco " + std::to_string(n) + ":</b> pulsa arriba, abajo y START " + std::string(n % 40, '*');
}

// A catalog of kCheats cheats, one per game and platform pair.
void writeCatalog(const CatalogFolder& catalog)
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
int checkStoredCheats(const Settings& settings)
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

TEST(CrashDuringUpdate, NothingCommittedIsLostAndTheNextUpdateBringsTheRest)
{
    // The program speaks to the address it was built with: the reference server's usual port.
    const Settings built = Settings::builtIn();
    const TextCipher cipher(built.keyText);
    const std::string base = cipher.desencriptar(built.updateServerCipher);
    if (base != "http://127.0.0.1:8421/quivandra/")
        GTEST_SKIP() << "built for another update server: " << base;
    CatalogFolder catalog;
    writeCatalog(catalog);
    server::ServerOptions options;
    options.catalogFolder = catalog.path();
    options.port = 8421;
    options.user = cipher.desencriptar(built.httpUserCipher);
    options.password = cipher.desencriptar(built.httpPasswordCipher);
    server::UpdateServer server(options, [](const std::string&) {});
    try {
        server.bind();
    } catch (const server::ServerError& e) {
        GTEST_SKIP() << "port 8421 is taken: " << e.what();
    }
    std::thread serving([&] { server.run(); });

    TempDataFolder folder(false);
    Connection::createDatabase(TempDataFolder::databasePath(), cipher.desencriptar(built.dbUserCipher),
                               cipher.desencriptar(built.dbPasswordCipher));
    QTemporaryDir config, runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUIVANDRA_COMMON_APPDATA", folder.root());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    platform::SettingsRegistry registry(config.filePath("Quivandra/Quivandra.ini"));

    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> moment(300, 3000);
    int before = 0;
    for (int run = 0; run < 4; ++run) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(QUIVANDRA_EXECUTABLE), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QTest::qWait(moment(rng));
        program.kill();
        program.waitForFinished(10000);
        const int stored = checkStoredCheats(built);
        EXPECT_GE(stored, before) << "a committed cheat was lost";
        RecordProperty("stored_after_kill_" + std::to_string(run), stored);
        before = stored;
    }

    // A run left alone finishes the update and stamps it.
    registry.write("U_act", "");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QUIVANDRA_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    for (int i = 0; i < 1200 && registry.read("U_act").isEmpty(); ++i)
        QTest::qWait(100);
    EXPECT_FALSE(registry.read("U_act").isEmpty());
    QTest::qWait(500);
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    EXPECT_EQ(checkStoredCheats(built), kCheats);

    server.stop();
    serving.join();
}

} // namespace
