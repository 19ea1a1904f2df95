/*
 * Checks three cheat page helpers: gamePageName builds a page name from a title in Windows-1252
 * bytes and an id, tabCaption shortens long titles, and cheatTextQuery puts an id into an SQL
 * query. Page-name cases run as a parameterized suite, one test per PageNameCase.
 */
#include "viewer/cheat_page.h"

#include <gtest/gtest.h>

using namespace quivandra;

namespace {

struct PageNameCase {
    const char* game; // Windows-1252 bytes
    std::int64_t id;
    const char* page;
};

class GamePageName : public ::testing::TestWithParam<PageNameCase> { };

TEST_P(GamePageName, KeepsOnlyAllowedCharactersInSmallLetters)
{
    EXPECT_EQ(gamePageName(GetParam().game, GetParam().id), GetParam().page);
}

// Cases cover accented bytes dropped, spaces kept as hyphens without collapsing, punctuation
// removed, and an empty title leaving only "-" and the id.
INSTANTIATE_TEST_SUITE_P(Cases, GamePageName,
    ::testing::Values(
        PageNameCase { "Caballeros del A\xf1o: Edici\xf3n Oro", 245, "caballeros-del-ao-edicin-oro-245" },
        PageNameCase { "Mario  Kart", 17, "mario--kart-17" }, // nothing is collapsed
        PageNameCase { "\xa1\xbf\xf1\xe1!", 9, "-9" }, // only the hyphen and number stay
        PageNameCase { "Street Fighter II': Special (C.E.)", 24, "street-fighter-ii-special-ce-24" },
        PageNameCase { "Half-Life 2", 20, "half-life-2-20" }, PageNameCase { "", 1, "-1" }));

TEST(TabCaption, CutsAfterFiftyCharacters)
{
    const QString fifty = QStringLiteral("Caballeros del Año: Edición Oro y Plata del Reino!");
    // Pinning exactly 50 makes the next two checks land on either side of the cut.
    ASSERT_EQ(fifty.size(), 50);
    EXPECT_EQ(tabCaption(fifty), fifty);
    EXPECT_EQ(tabCaption(fifty + QStringLiteral("?")), fifty + QStringLiteral("..."));
    EXPECT_EQ(tabCaption(QString()), QString());
}

TEST(CheatTextQuery, PutsTheNumberInPlaceOfThePlaceholder)
{
    EXPECT_EQ(cheatTextQuery(4711), "SELECT TEXTO FROM TRUCO WHERE (ID = 4711)");
    // A negative id keeps its minus sign.
    EXPECT_EQ(cheatTextQuery(-2), "SELECT TEXTO FROM TRUCO WHERE (ID = -2)");
}

} // namespace
