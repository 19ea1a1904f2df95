// An edited catalog is served from the next request on; a faulty edit leaves the last good one.
#include "server_fixture.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace quivandra::test;

namespace {

class CatalogChangeTest : public ::testing::Test {
protected:
    // Fetches an update path with the fixture's credentials, expects status 200 every time, and
    // returns the body.
    std::string get(const std::string& path)
    {
        const Reply reply = rawGet(m_server.updateBase() + path, { basicAuthorization(kUser, kPassword) });
        EXPECT_EQ(reply.status, 200) << path;
        return reply.body;
    }

    // Counts log lines containing the text, to check that a reload or a fault is reported exactly
    // once.
    long count(const std::string& line)
    {
        const auto log = m_server.log();
        return std::count_if(
            log.begin(), log.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; });
    }

    CatalogFolder m_catalog;
    RunningServer m_server { m_catalog };
};

TEST_F(CatalogChangeTest, AnAddedGameAndCheatAreServed)
{
    // Baseline before the edit: with u_id=10, no game is offered yet.
    ASSERT_EQ(get("upd/update_juego.php?u_id=10"), "");
    // The new cheat is dated today, so the u_act query with today's date below includes it.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    m_catalog.append("juegos.txt", "11\tNuevo juego\n");
    m_catalog.append(
        "trucos.txt", "@truco juego=11 plataforma=2 fecha=" + today.toLatin1() + "\nNuevo truco\n@fin\n");

    // The appended game is served on the very next request, without restarting the server.
    EXPECT_EQ(get("upd/update_juego.php?u_id=10"), "11-@F_CAMPO@-Nuevo juego-@F_REGISTRO@-\r\n");
    const std::string lastUpdate = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    EXPECT_EQ(get("upd/update_truco.php?u_act=" + lastUpdate),
        "11-@F_CAMPO@-2-@F_CAMPO@-Nuevo truco-@F_REGISTRO@-\r\n");
    // The change must be read once, not once per request.
    EXPECT_EQ(count("catálogo leído de nuevo"), 1);
}

TEST_F(CatalogChangeTest, AFaultyEditKeepsTheLastGoodCatalogAndIsReportedOnce)
{
    const std::string before = get("upd/update_truco.php?u_act=");
    // Game 99 is not in juegos.txt, so this edit makes the catalog invalid.
    m_catalog.append("trucos.txt", "@truco juego=99 plataforma=1 fecha=2025-04-01\nSin juego\n@fin\n");

    // Both paths still answer from the catalog loaded before the faulty edit.
    EXPECT_EQ(get("upd/update_truco.php?u_act="), before);
    EXPECT_EQ(get("upd/update_juego.php?u_id=3"),
        "10-@F_CAMPO@-D\xE9"
        "cimo-@F_REGISTRO@-\r\n");
    EXPECT_EQ(count("catálogo no válido, se sigue sirviendo el anterior"), 1);
    EXPECT_EQ(count("trucos.txt:14: el juego 99 no está en juegos.txt"), 1);

    // Adding the game makes the catalog valid again. Both the new game and the cheat that waited
    // for it are then served.
    m_catalog.append("juegos.txt", "99\tArreglado\n");
    EXPECT_EQ(get("upd/update_juego.php?u_id=10"), "99-@F_CAMPO@-Arreglado-@F_REGISTRO@-\r\n");
    EXPECT_NE(get("upd/update_truco.php?u_act=01/04/2025").find("Sin juego"), std::string::npos);
}

TEST_F(CatalogChangeTest, AButtonAddedLaterGetsItsPicture)
{
    EXPECT_EQ(rawGet(m_server.base() + "imagenes/botones/estrella.gif").status, 404);
    m_catalog.append("botones.txt", "estrella\n");
    const Reply picture = rawGet(m_server.base() + "imagenes/botones/estrella.gif");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body.substr(0, 6), "GIF89a");
    // Served in file order, with CR LF line ends.
    EXPECT_EQ(get("botones.txt"), "triangulo\r\ncirculo\r\nestrella\r\n");
}

// With a pictures folder given, a picture is served only when its name is in botones.txt and its
// file is in the folder.
TEST(PicturesFolder, ServesTheFilesOfTheButtonsItHas)
{
    CatalogFolder catalog;
    QTemporaryDir pictures;
    QFile file(pictures.path() + QStringLiteral("/triangulo.gif"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIF89a de la carpeta");
    file.close();
    QFile other(pictures.path() + QStringLiteral("/otro.gif"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("GIF89a que no es un boton");
    other.close();

    RunningServer server(catalog, pictures.path());
    EXPECT_EQ(rawGet(server.base() + "imagenes/botones/triangulo.gif").body, "GIF89a de la carpeta");
    // circulo is a button in the catalog, but the folder has no file for it.
    EXPECT_EQ(rawGet(server.base() + "imagenes/botones/circulo.gif").status, 404)
        << "a button without a file";
    EXPECT_EQ(rawGet(server.base() + "imagenes/botones/otro.gif").status, 404) << "a file without a button";
}

} // namespace
