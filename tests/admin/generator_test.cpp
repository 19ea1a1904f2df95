/*
 * Builds a synthetic collection with generateCollection, then reads it back through TBD with the
 * main list query. It checks that there are 500 rows, that no game and platform pair repeats, that
 * there are 25 games and at least 20 platforms, and that cheat 1 is stored as markup. It also
 * checks that generating onto an existing file is refused with AdminError.
 */
#include "admin/generator.h"
#include "admin/installer.h"
#include "support/db_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace quivandra;
using namespace quivandra::test;

namespace {

TEST(Generator, BuildsTheAskedNumberOfCheatsOverManyGamesAndPlatforms)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sintetica.fdb");
    const Settings settings = testSettings();
    admin::generateCollection(path, settings, admin::GenerateOptions{500, 7, 200});

    TBD bd(settings);
    bd.conectar(path.toStdString());
    bd.consulta.setSql(kMainListQuery);
    bd.consulta.open();
    std::set<std::pair<std::int64_t, std::string>> pairs;
    std::map<std::string, int> platformsPerGame;
    std::set<std::string> platforms;
    std::size_t rows = 0;
    for (; !bd.consulta.eof(); bd.consulta.next(), ++rows) {
        // Names come back as cipher text and are compared only after desencriptar.
        const std::string game = bd.desencriptar(bd.consulta.text("JUEGO"));
        const std::string platform = bd.desencriptar(bd.consulta.text("PLATAFORMA"));
        // The key is the game id paired with the deciphered platform name. emplace returning false
        // means that the pair was already seen.
        EXPECT_TRUE(pairs.emplace(bd.consulta.integer("IDJUEGO"), platform).second) << "one cheat per pair";
        ++platformsPerGame[game];
        platforms.insert(platform);
    }
    EXPECT_EQ(rows, 500u);
    EXPECT_EQ(platformsPerGame.size(), 25u);
    EXPECT_GE(platforms.size(), 20u);
    bd.consulta.setSql("SELECT TEXTO FROM TRUCO WHERE ID = 1");
    bd.consulta.open();
    const std::string markup = bd.desencriptar(bd.consulta.text(0));
    EXPECT_GE(markup.size(), 100u);
    // The storing conversion reduces picture tags to "<name>", so a stored text holds no ".gif".
    EXPECT_EQ(markup.find(".gif"), std::string::npos) << "stored as an update stores it";

    // The file at path already exists from the first call, so even default options must throw.
    EXPECT_THROW(admin::generateCollection(path, settings, admin::GenerateOptions{}), admin::AdminError);
}

} // namespace
