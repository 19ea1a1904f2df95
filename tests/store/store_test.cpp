/*
 * Tests four parts of the local store. First, Explotar's splitting. Second, the TBD data module on
 * a fresh database in a temporary data folder: main-list joins, round-trips of enciphered text,
 * existence checks, bound values, commits and errors. Third, the in-memory CheatTable's field
 * handling and sorting under a Spanish locale. Fourth, CP1252 conversion. Database rows are
 * written through addGame, addPlatform and addCheat, which store names enciphered, and are read
 * back with desencriptar.
 */
#include "support/db_fixture.h"

#include "store/cheat_table.h"
#include "store/tbd.h"
#include "store/text_codec.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <thread>

using namespace quivandra;
using namespace quivandra::test;

namespace {

struct ExplotarCase {
    std::string separator;
    std::string text;
    std::vector<std::string> pieces;
};

class ExplotarTest : public ::testing::TestWithParam<ExplotarCase> {};

TEST_P(ExplotarTest, SplitsAtEverySeparator)
{
    // Pieces come back in text order, with an empty piece wherever two separators meet, or a
    // separator starts or ends the text.
    EXPECT_EQ(Explotar(GetParam().separator, GetParam().text), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExplotarTest,
    ::testing::Values(ExplotarCase{";", "sin separador", {"sin separador"}}, ExplotarCase{";", "", {""}},
                      ExplotarCase{";", "2.2;http://x/;", {"2.2", "http://x/", ""}},
                      ExplotarCase{";", ";a", {"", "a"}}, ExplotarCase{";", "a;;b", {"a", "", "b"}},
                      ExplotarCase{"-@F_CAMPO@-", "1-@F_CAMPO@-Doom-@F_CAMPO@-", {"1", "Doom", ""}},
                      // the end of the text and the appended separator overlap
                      ExplotarCase{"-@F_CAMPO@-", "x-@F_CAMPO@", {"x", ""}},
                      ExplotarCase{"aa", "baa", {"b", ""}}, ExplotarCase{"aa", "ba", {"b", ""}},
                      ExplotarCase{"ab", "aab", {"a", ""}},
                      ExplotarCase{"-@F_REGISTRO@-", "\r\n1-@F_REGISTRO@-\r\n", {"\r\n1", "\r\n"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

class StoreTest : public ::testing::Test {
protected:
    // folder is declared before bd, so the environment variable and the database exist when TBD is
    // built, and bd is destroyed before the folder restores the variable.
    TempDataFolder folder;
    TBD bd{testSettings()};
    // Every test starts connected; tests that need an unconnected module build their own.
    void SetUp() override { bd.conectar(); }
};

TEST_F(StoreTest, DataModuleStartsWithTheMainListQuery)
{
    TBD fresh(testSettings());
    // A new module's query already holds kMainListQuery before any connection.
    EXPECT_EQ(fresh.consulta.sql(), kMainListQuery);
}

TEST_F(StoreTest, MainListQueryJoinsOnlyCompleteCheats)
{
    addGame(bd, 1, "Doom");
    addGame(bd, 2, "Juego sin trucos");
    addPlatform(bd, 10, "PC");
    addCheat(bd, 100, 1, 10, "<1>IDDQD</1>");
    // Cheats 101 and 102 point at a platform and a game that do not exist, and game 2 has no
    // cheat, so only cheat 100 may come out.
    addCheat(bd, 101, 1, 99, "plataforma que falta");
    addCheat(bd, 102, 77, 10, "juego que falta");

    bd.consulta.setSql(kMainListQuery);
    bd.consulta.open();
    std::vector<std::string> names;
    for (; !bd.consulta.eof(); bd.consulta.next()) {
        // Field lookups ignore case: "id" finds the ID column and "Juego" finds JUEGO.
        EXPECT_EQ(bd.consulta.integer("id"), 100);
        EXPECT_EQ(bd.consulta.integer("IDJUEGO"), 1);
        // Names are stored enciphered, so they are deciphered before they are compared.
        names.push_back(bd.desencriptar(bd.consulta.text("Juego")) + "/"
                        + bd.desencriptar(bd.consulta.text("PLATAFORMA")));
    }
    bd.consulta.close();
    EXPECT_EQ(names, std::vector<std::string>{"Doom/PC"});
    std::vector<std::string> fieldNames;
    // The query is reopened after close so that its field list can be read.
    bd.consulta.open();
    for (const auto& f : bd.consulta.fields())
        fieldNames.push_back(f.name);
    EXPECT_EQ(fieldNames, (std::vector<std::string>{"ID", "PLATAFORMA", "JUEGO", "IDJUEGO"}));
}

TEST_F(StoreTest, TextsOfAnyByteAndLengthSurviveTheRoundTrip)
{
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes.push_back(static_cast<char>(c));
    const std::string longName(255, '\xe9'); // the longest name the columns must hold
    std::string bigText;
    for (int i = 0; i < 5000; ++i)
        bigText += "Pulsa <triangulo> y <1>Start</1>\r\n";
    addGame(bd, 1, longName);
    addPlatform(bd, 2, "PlayStation");
    // The cheat text holds every byte from 0 to 255 followed by 5000 lines of 34 bytes, 170000
    // bytes in all, to check that neither zero bytes nor length cut it short.
    addCheat(bd, 1, 1, 2, allBytes + bigText);

    bd.consulta.setSql(kCheatTextQuery);
    bd.consulta.setSql(std::string("SELECT TEXTO FROM TRUCO WHERE (ID = 1)"));
    bd.consulta.open();
    ASSERT_FALSE(bd.consulta.eof());
    EXPECT_EQ(bd.desencriptar(bd.consulta.text("TEXTO")), allBytes + bigText);
    bd.consulta.close();

    bd.consulta.setSql(kPlatformQuery);
    bd.consulta.open();
    EXPECT_EQ(bd.desencriptar(bd.consulta.text("NOMBRE")), "PlayStation");
    bd.consulta.setSql("SELECT NOMBRE FROM JUEGO");
    bd.consulta.open();
    EXPECT_EQ(bd.desencriptar(bd.consulta.text(0)), longName);
}

TEST_F(StoreTest, ExisteTrucoAnswersAndRestoresTheQueryText)
{
    addGame(bd, 1, "Tekken 3");
    addPlatform(bd, 2, "PlayStation");
    addCheat(bd, 1, 1, 2, "a");
    // One cheat per game and platform: two programs updating at once cannot store a pair twice.
    EXPECT_THROW(addCheat(bd, 2, 1, 2, "otro del mismo par"), DbError);
    // A different query text is set first, to check that existeTruco puts back the text it found.
    bd.consulta.setSql(kPlatformQuery);

    // Game and platform ids are passed as number texts, game first.
    EXPECT_TRUE(bd.existeTruco("1", "2"));
    EXPECT_FALSE(bd.existeTruco("2", "1"));
    EXPECT_FALSE(bd.existeTruco("999", "2"));
    EXPECT_EQ(bd.consulta.sql(), kPlatformQuery);
    // The query is also left closed afterwards.
    EXPECT_FALSE(bd.consulta.isOpen());
}

// The existence question runs in the connection's lasting reader: it must still see every
// cheat committed since, by this connection or by another program's.
TEST_F(StoreTest, ExisteTrucoSeesWhatWasCommittedAfterItsFirstQuestion)
{
    addGame(bd, 1, "Doom");
    addPlatform(bd, 1, "PC");
    addPlatform(bd, 2, "Mac");
    // The first question opens the lasting reader before any cheat exists.
    EXPECT_FALSE(bd.existeTruco("1", "1"));
    addCheat(bd, 1, 1, 1, "uno");
    EXPECT_TRUE(bd.existeTruco("1", "1"));

    TBD other(testSettings());
    other.conectar();
    EXPECT_FALSE(bd.existeTruco("1", "2"));
    // Written through a second module, so bd sees this cheat only if its reader looks at later
    // commits.
    addCheat(other, 2, 1, 2, "dos");
    EXPECT_TRUE(bd.existeTruco("1", "2"));
    other.consulta.setSql("DELETE FROM TRUCO WHERE ID = 1");
    other.consulta.execute();
    // A deletion by the other connection is seen as well.
    EXPECT_FALSE(bd.existeTruco("1", "1"));

    // Reconnecting ends the reader and starts afresh.
    bd.conectar();
    EXPECT_TRUE(bd.existeTruco("1", "2"));
}

TEST_F(StoreTest, ValuesAreBoundNeverSpliced)
{
    // The quote, semicolon and dashes are stored as data inside the enciphered name.
    addGame(bd, 1, "a'; DROP TABLE TRUCO; --");
    // A number text that is not a number is an engine error, not a different statement.
    EXPECT_THROW(bd.existeTruco("1 OR 1=1", "2"), DbError);
    bd.consulta.setSql("SELECT COUNT(*) FROM TRUCO");
    bd.consulta.open();
    // The count reads 0 only if TRUCO still exists and nothing was inserted into it.
    EXPECT_EQ(bd.consulta.integer(0), 0);
    bd.consulta.setSql("SELECT NOMBRE FROM JUEGO");
    bd.consulta.open();
    EXPECT_EQ(bd.desencriptar(bd.consulta.text(0)), "a'; DROP TABLE TRUCO; --");
}

TEST_F(StoreTest, AFailedStatementWritesNothingAndLeavesNoTransactionOpen)
{
    addGame(bd, 1, "Doom");
    // A second row with id 1 fails with DbError.
    EXPECT_THROW(addGame(bd, 1, "repetido"), DbError);
    // The connection goes on working, and the first row is intact.
    addGame(bd, 2, "Quake");
    bd.consulta.setSql("SELECT ID, NOMBRE FROM JUEGO ORDER BY ID");
    bd.consulta.open();
    // ORDER BY ID puts id 1 first, so the first row read shows whether the first name survived.
    EXPECT_EQ(bd.desencriptar(bd.consulta.text("NOMBRE")), "Doom");
    bd.consulta.close();

    // Every write is committed on its own: a second connection sees both rows at once.
    Connection other;
    // A separate Connection with the same credentials, outside bd.
    other.open(TempDataFolder::databasePath(), kTestDbUser, kTestDbPassword);
    Query q(other);
    q.setSql("SELECT COUNT(*) FROM JUEGO");
    q.open();
    // Seeing two rows from another connection shows that both successful inserts were committed
    // and the failed insert wrote nothing.
    EXPECT_EQ(q.integer(0), 2);
}

TEST_F(StoreTest, MaxOfAnEmptyTableReadsAsEmptyText)
{
    bd.consulta.setSql("SELECT MAX(ID) AS Ultimo FROM JUEGO");
    bd.consulta.open();
    // MAX over no rows is NULL, which text() returns as an empty string.
    EXPECT_EQ(bd.consulta.text("Ultimo"), "");
    addGame(bd, 41, "x");
    bd.consulta.setSql("SELECT MAX(ID) AS Ultimo FROM JUEGO");
    bd.consulta.open();
    // The alias is found in a different case, and the number reads as its decimal text.
    EXPECT_EQ(bd.consulta.text("ULTIMO"), "41");
}

TEST(StoreErrors, MissingOrForeignDatabaseFilesFailClearly)
{
    // false leaves the folder without a database file, so connecting has nothing to open.
    TempDataFolder folder(false);
    TBD bd(testSettings());
    EXPECT_THROW(bd.conectar(), DbError);

    QFile junk(QString::fromStdString(TempDataFolder::databasePath()));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 16384 bytes of 'x' make a file that exists but is not a database.
    junk.write(QByteArray(16384, 'x'));
    junk.close();
    try {
        bd.conectar();
        FAIL() << "a file that is not a database opened";
    } catch (const DbError& e) {
        // The error must carry a message, not just a type.
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    // createDatabase refuses a file that already exists; the next line checks that the file still
    // has its 16384 bytes.
    EXPECT_THROW(Connection::createDatabase(TempDataFolder::databasePath(), kTestDbUser, kTestDbPassword), DbError);
    EXPECT_EQ(QFile(QString::fromStdString(TempDataFolder::databasePath())).size(), 16384);
}

TEST(StoreErrors, QueryWithoutConnectionThrows)
{
    // There is no TempDataFolder and no conectar call, so both calls must fail with DbError
    // instead of running.
    TBD bd(testSettings());
    EXPECT_THROW(bd.consulta.open(), DbError);
    EXPECT_THROW(bd.existeTruco("1", "1"), DbError);
}

// ------------------------------------------------------------------------------------------

CheatRow row(int id, std::string game, std::string platform = "PC")
{
    // Fields go in the order the structure declares them: id, platform, game, then ten times the
    // id.
    return CheatRow{id, std::move(platform), std::move(game), id * 10};
}

std::vector<std::int64_t> ids(const CheatTable& t)
{
    std::vector<std::int64_t> out;
    for (const auto& r : t.rows())
        out.push_back(r.Id);
    return out;
}

class CheatTableTest : public ::testing::Test {
protected:
    // Spanish becomes the default locale for the sorting tests. TearDown puts back C so that later
    // tests do not inherit it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(CheatTableTest, OpenCopiesFieldsOnceAndEmptyNeedsAnOpenTable)
{
    CheatTable t;
    // Rows can be appended before the table is opened.
    t.append(row(1, "a"));
    t.empty(); // never opened: nothing happens
    EXPECT_EQ(t.size(), 1u);
    t.open({FieldDef{"ID", true, 4}, FieldDef{"JUEGO", false, 340}});
    // A second open with other fields leaves the first field list in place.
    t.open({FieldDef{"OTRO", true, 4}});
    EXPECT_EQ(t.fields().size(), 2u);
    CheatTable filtered;
    // Opening from another table copies that table's field list.
    filtered.open(t);
    EXPECT_EQ(filtered.fields()[1].name, "JUEGO");
    t.empty();
    EXPECT_TRUE(t.isEmpty());
    // Emptying an open table removes its rows and leaves no current row, shown as -1.
    EXPECT_EQ(t.current(), -1);
}

TEST_F(CheatTableTest, TextsSortByLocaleCollationWithCaseAndKeepAddedOrderOfTies)
{
    CheatTable t;
    t.open(std::vector<FieldDef>{});
    // Names are CP1252 bytes. Rows 4 and 10 are both "a", and rows 1 and 6 are both "b", to show
    // how ties are ordered.
    for (auto r : {row(1, "b"), row(2, "B"), row(3, "\xc1guila"), row(4, "a"), row(5, "A"), row(6, "b"),
                   row(7, "Zelda"), row(8, "\xe1rbol"), row(9, "\xd1u"), row(10, "a")})
        t.append(r);
    const QCollator collator = listCollator();
    // "juego" and "JUEGO" both work, because field names are matched without regard to case.
    t.sortBy("juego", false, collator);
    // Accents and case are secondary and tertiary differences: Águila sits among the a's, not
    // after z as its byte value would put it; lower case comes before upper case.
    std::vector<std::string> names;
    for (const auto& r : t.rows())
        names.push_back(r.Juego);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "a", "A", "\xc1guila", "\xe1rbol", "b", "b", "B", "\xd1u", "Zelda"}));
    // Ties keep the order the rows were added in: 4 before 10, and 1 before 6.
    EXPECT_EQ(ids(t), (std::vector<std::int64_t>{4, 10, 5, 3, 8, 1, 6, 2, 9, 7}));

    t.sortBy("JUEGO", true, collator); // descending reverses ties too
    EXPECT_EQ(ids(t), (std::vector<std::int64_t>{7, 9, 2, 6, 1, 8, 3, 5, 10, 4}));
    // After sorting, the current row is the first one, 0.
    EXPECT_EQ(t.current(), 0);
}

TEST_F(CheatTableTest, SortByPlatformKeepsTheTableOrderWithinAPlatform)
{
    CheatTable t;
    t.open(std::vector<FieldDef>{});
    t.append(row(1, "Zelda", "N64"));
    t.append(row(2, "Doom", "PC"));
    t.append(row(3, "Mario", "N64"));
    t.append(row(4, "Age", "PC"));
    const QCollator collator = listCollator();
    t.sortBy("PLATAFORMA", false, collator);
    // N64 sorts before PC, and within a platform rows stay in the order added: 1 then 3, and 2
    // then 4.
    EXPECT_EQ(ids(t), (std::vector<std::int64_t>{1, 3, 2, 4}));
    t.sortBy("Plataforma", true, collator);
    // Descending puts PC first and reverses the ties as well.
    EXPECT_EQ(ids(t), (std::vector<std::int64_t>{4, 2, 3, 1}));
    // Ties follow the order the rows were added in, not the order an earlier sort left.
    t.sortBy("JUEGO", false, collator);
    t.sortBy("PLATAFORMA", false, collator);
    EXPECT_EQ(ids(t), (std::vector<std::int64_t>{1, 3, 2, 4}));
    // Descending by game gives Zelda, Mario, Doom, Age, which happens to be ids 1, 3, 2, 4 again.
    t.sortBy("JUEGO", true, collator);
    t.sortBy("JUEGO", true, collator); // sorting twice gives what sorting once gives
    EXPECT_EQ(ids(t), (std::vector<std::int64_t>{1, 3, 2, 4}));
}

TEST_F(CheatTableTest, NumbersSortByValue)
{
    CheatTable t;
    t.open(std::vector<FieldDef>{});
    for (int id : {10, 9, 100, -1})
        t.append(row(id, "x"));
    t.sortBy("Id", false, listCollator());
    // Ids compare as numbers, so -1 comes first and 9 comes before 10, whereas text order would
    // put "10" before "9".
    EXPECT_EQ(ids(t), (std::vector<std::int64_t>{-1, 9, 10, 100}));
    // Sorting by a field the table does not have throws DbError.
    EXPECT_THROW(t.sortBy("NOMBRE", false, listCollator()), DbError);
}

TEST(TextCodec, Cp1252RoundTripsEveryAssignedByte)
{
    std::string bytes;
    // Byte 0 is left out; every other byte must come back unchanged after going to Unicode and
    // back.
    for (int c = 1; c < 256; ++c)
        bytes.push_back(static_cast<char>(c));
    EXPECT_EQ(toCp1252(fromCp1252(bytes)), bytes);
    // 0x80 and 0x9F map to characters outside Latin-1: the euro sign and Ÿ.
    EXPECT_EQ(fromCp1252("\x80\x9f"), QString::fromUtf8("€Ÿ"));
    EXPECT_EQ(upperCp1252(0xe9), 0xc9);
    // The upper case of ÿ is Ÿ, which CP1252 keeps at 0x9F, as the check on 0x9f above shows.
    EXPECT_EQ(upperCp1252(0xff), 0x9f);
    EXPECT_EQ(upperCp1252('1'), '1');
}

} // namespace
