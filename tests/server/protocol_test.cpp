// The answers of every update-server path, read with the program's own HTTP client and parser.
#include "server_fixture.h"

#include "online/http_client.h"
#include "online/server_answers.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace quivandra;
using namespace quivandra::test;

namespace {

// Starts a server on a fresh catalog folder and talks to it through the program's own HttpClient,
// logged in with the fixture's credentials, so the answers are seen the way the updater sees them.
class ProtocolTest : public ::testing::Test {
protected:
    ProtocolTest() { m_client.setCredentials(kUser, kPassword); }

    // Returns the body; a failing status surfaces as HttpError, as the 404 test catches.
    std::string get(const std::string& path) { return m_client.get(m_server.updateBase() + path); }

    // The records as the update procedure sees them.
    std::vector<std::vector<std::string>> records(const std::string& path)
    {
        // Parsed the same way the update procedure parses it: lines normalized, the answer checked
        // with isUsableAnswer, then split into records and each record into fields. An unusable
        // answer gives no records.
        const std::string text = normalizeLines(get(path));
        std::vector<std::vector<std::string>> out;
        if (!isUsableAnswer(true, m_client.responseCode(), text))
            return out;
        for (std::string_view r : splitRecords(text))
            out.push_back(splitFields(r));
        return out;
    }

    // Reads the first field of each record as a number: the game or platform ID, or, for cheats,
    // the game's ID.
    std::vector<std::int64_t> firstFields(const std::string& path)
    {
        std::vector<std::int64_t> ids;
        for (const auto& fields : records(path))
            ids.push_back(readNumber(fields.at(0)));
        return ids;
    }

    CatalogFolder m_catalog;
    RunningServer m_server { m_catalog };
    HttpClient m_client { ClientRole::actualizador };
};

TEST_F(ProtocolTest, RecordsStandOneALineEachClosedByTheRecordSeparator)
{
    // One record: the fields joined by @F_CAMPO@, the record closed by @F_REGISTRO@ and CR LF.
    EXPECT_EQ(get("upd/update_juego.php?u_id=3"),
        "10-@F_CAMPO@-D\xE9"
        "cimo-@F_REGISTRO@-\r\n");
    // Records follow the file's order 3, 1, 10, 2, so u_id=1 leaves out only game 1.
    EXPECT_EQ(get("upd/update_juego.php?u_id=1"),
        "3-@F_CAMPO@-Tercero-@F_REGISTRO@-\r\n10-@F_CAMPO@-D\xE9"
        "cimo-@F_REGISTRO@-\r\n"
        "2-@F_CAMPO@-Segundo-@F_REGISTRO@-\r\n");

    // No records: an empty body with status 200, which the client takes as nothing to apply.
    EXPECT_EQ(get("upd/update_juego.php?u_id=10"), "");
    EXPECT_EQ(m_client.responseCode(), 200);
}

struct NamedCase {
    const char* path;
    const char* lastId;
    std::vector<std::int64_t> ids;
};

TEST_F(ProtocolTest, GamesAndPlatformsAboveTheClientsHighestIdOnly)
{
    // Only IDs strictly greater than u_id are sent, in file order; for example, u_id=2 keeps 3 and
    // 10 and drops 1 and 2. An unreadable or negative value gives everything. Values beyond every
    // ID give nothing, including ones past 32 bits and far past 64.
    const std::vector<NamedCase> cases = {
        { "upd/update_juego.php", "", { 3, 1, 10, 2 } }, // empty database: everything, in file order
        { "upd/update_juego.php", "0", { 3, 1, 10, 2 } },
        { "upd/update_juego.php", "1", { 3, 10, 2 } },
        { "upd/update_juego.php", "2", { 3, 10 } },
        { "upd/update_juego.php", "3", { 10 } },
        { "upd/update_juego.php", "10", {} },
        { "upd/update_juego.php", "4000000000", {} },
        { "upd/update_juego.php", "99999999999999999999999", {} },
        { "upd/update_juego.php", "tres", { 3, 1, 10, 2 } }, // unreadable: everything
        { "upd/update_juego.php", "-1", { 3, 1, 10, 2 } },
        { "upd/update_plataforma.php", "", { 1, 2 } },
        { "upd/update_plataforma.php", "1", { 2 } },
        { "upd/update_plataforma.php", "2", {} },
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "?u_id=" + c.lastId);
        EXPECT_EQ(firstFields(std::string(c.path) + "?u_id=" + c.lastId), c.ids);
    }
    // Without a query, the path answers as it does for an empty u_id.
    EXPECT_EQ(firstFields("upd/update_plataforma.php"), (std::vector<std::int64_t> { 1, 2 }))
        << "no query at all";
}

TEST_F(ProtocolTest, NamesArriveAsWindows1252)
{
    const auto games = records("upd/update_juego.php?u_id=");
    ASSERT_EQ(games.size(), 4u);
    // Splitting at the record marker leaves the previous record's CR LF at the start of the next
    // first field; readNumber in firstFields still reads it as 1.
    EXPECT_EQ(games[1], (std::vector<std::string> { "\r\n1", "Primero con \xF1" }));
    const auto platforms = records("upd/update_plataforma.php?u_id=1");
    ASSERT_EQ(platforms.size(), 1u);
    EXPECT_EQ(platforms[0], (std::vector<std::string> { "2", "PC" }));
}

struct CheatCase {
    const char* lastUpdate;
    std::vector<std::int64_t> games;
};

TEST_F(ProtocolTest, CheatsFromTheDayOfTheClientsLastUpdateOn)
{
    // Cheats dated on or after the client's last-update day are sent, in file order 1, 10, 2, 3.
    // Game 10's cheat is the oldest, so 02/03/2025 drops only it. 14/03/2025 keeps the cheats of
    // games 2 and 3, dated that day or later.
    const std::vector<CheatCase> cases = {
        { "", { 1, 10, 2, 3 } },
        { "01/03/2025", { 1, 10, 2, 3 } },
        { "02/03/2025", { 1, 2, 3 } }, // an older cheat between newer ones is left out
        { "13/03/2025", { 1, 2, 3 } },
        { "14/03/2025", { 2, 3 } }, // the same day is sent again: it may have changed after the update
        { "14.03.2025", { 2, 3 } }, // whatever the client's date separator
        { "14-03-2025", { 2, 3 } },
        { "15/03/2025", { 3 } },
        { "16/03/2025", {} },
        { "01/01/2030", {} },
        // Not a date the client writes: every cheat, which the client only stores again.
        { "Nunca", { 1, 10, 2, 3 } },
        { "31/02/2025", { 1, 10, 2, 3 } },
        { "2025-03-14", { 1, 10, 2, 3 } },
        { "14/03/25", { 1, 10, 2, 3 } },
        { "14/03-2025", { 1, 10, 2, 3 } },
    };
    for (const CheatCase& c : cases) {
        SCOPED_TRACE(std::string("u_act=") + c.lastUpdate);
        EXPECT_EQ(firstFields(std::string("upd/update_truco.php?u_act=") + c.lastUpdate), c.games);
    }
}

TEST_F(ProtocolTest, CheatRecordsCarryGamePlatformAndTheHtmlWithItsLineBreaks)
{
    // Dated 14/03/2025 or later, so only the cheats of games 2 and 3 are sent.
    const auto cheats = records("upd/update_truco.php?u_act=14/03/2025");
    ASSERT_EQ(cheats.size(), 2u);
    ASSERT_EQ(cheats[0].size(), 3u);
    EXPECT_EQ(readNumber(cheats[0][0]), 2);
    EXPECT_EQ(readNumber(cheats[0][1]), 2);
    // The HTML keeps its own CR LF line break and its site-relative button picture path.
    EXPECT_EQ(cheats[0][2],
        "Pulsa <img src=\"imagenes/botones/triangulo.gif\" border=\"0\"><br>\r\nCa\xF1\xF3n del d\xED"
        "a");
    // The second record carries the same leading CR LF as the game records do.
    EXPECT_EQ(cheats[1], (std::vector<std::string> { "\r\n3", "1", "Tres" }));
}

TEST_F(ProtocolTest, StaticFiles)
{
    // connect.txt only has to be non-empty.
    EXPECT_FALSE(get("connect.txt").empty());
    EXPECT_EQ(get("botones.txt"), "triangulo\r\ncirculo\r\n");
    EXPECT_EQ(get("recomendados.html"), "<html><body>Los m\xE1s jugados</body></html>\n");
    EXPECT_EQ(get("publicidad.html"), "<html><body>An\xFAnciate aqu\xED</body></html>\n");

    // version.txt is read with the program's own parser into a version and a download address.
    const VersionInfo version = readVersion(normalizeLines(get("version.txt")));
    EXPECT_EQ(version.version, "2.1");
    EXPECT_EQ(version.address, "http://www.quivandra.example/descargas/");

    const Reply page
        = rawGet(m_server.updateBase() + "recomendados.html", { basicAuthorization(kUser, kPassword) });
    // HTML pages must declare Windows-1252 in their content type, matching the bytes checked
    // above.
    EXPECT_NE(page.headers.find("Content-Type: text/html; charset=windows-1252"), std::string::npos)
        << page.headers;
}

TEST_F(ProtocolTest, APageTheCatalogLacksIsNotFound)
{
    // Removing one page from the catalog makes only its path give 404; the other page is still
    // served.
    m_catalog.remove("publicidad.html");
    try {
        get("publicidad.html");
        FAIL() << "a missing page was served";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.code(), 404);
    }
    EXPECT_EQ(get("recomendados.html").substr(0, 6), "<html>");
}

// The sample collection is what a fresh installation updates from: every file is there and usable.
TEST(SampleCatalog, ServesEveryPath)
{
    // The sample catalog folder from the build tree, used as it is; the expected counts below are
    // its record counts.
    const QString folder = QStringLiteral(QUIVANDRA_CATALOG_DIR);
    RunningServer server(folder);
    HttpClient client(ClientRole::update);
    client.setCredentials(kUser, kPassword);
    const auto count = [&](const std::string& path) {
        return splitRecords(normalizeLines(client.get(server.updateBase() + path))).size();
    };
    QFile cheats(folder + QStringLiteral("/trucos.txt"));
    ASSERT_TRUE(cheats.open(QIODevice::ReadOnly));
    // With an empty u_act every cheat is sent, so the expected count is the number of "\n@truco "
    // openings in the file.
    EXPECT_EQ(count("upd/update_truco.php?u_act="), std::size_t(cheats.readAll().count("\n@truco ")));
    EXPECT_EQ(count("upd/update_juego.php?u_id="), 30u);
    EXPECT_EQ(count("upd/update_plataforma.php?u_id="), 7u);

    for (const char* page : { "recomendados.html", "publicidad.html" })
        EXPECT_EQ(client.get(server.updateBase() + page).substr(0, 6), "<html>") << page;
    const VersionInfo version = readVersion(normalizeLines(client.get(server.updateBase() + "version.txt")));
    EXPECT_EQ(version.version, "2.1") << "the sample offers no newer version";
    EXPECT_EQ(version.address, "http://www.quivandra.example/descargas/");

    const std::string buttons = client.get(server.updateBase() + "botones.txt");
    // Every button listed in botones.txt must have a GIF picture served.
    for (const QString& name :
        QString::fromLatin1(buttons).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const Reply picture = rawGet(server.base() + "imagenes/botones/" + name.toStdString() + ".gif");
        EXPECT_EQ(picture.body.substr(0, 6), "GIF89a") << name.toStdString();
    }
}

} // namespace
