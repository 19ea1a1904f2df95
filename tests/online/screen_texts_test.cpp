/*
 * Checks the exact text of small screen helpers: time-stamp names and time prefixes built from Qt
 * times, the fallback banner markup with its attribute values escaped, the byte-wise version
 * comparison, and the test that decides whether an address may be opened. Each case compares a
 * helper's output with a literal string or flag, so any change in formatting shows up as a
 * mismatch.
 */
#include "online/banner.h"
#include "online/date_stamps.h"
#include "online/version_notice.h"

#include <gtest/gtest.h>

using namespace quivandra;

namespace {

TEST(ScreenTexts, TimeStampNamesLeaveOutTheHourAndLeadingZerosOfTheMilliseconds)
{
    const QDate day(2024, 3, 4);
    // Names read day, month, year, minute and second, then the milliseconds unpadded: 0 and 7 add
    // one digit, 70 adds two and 700 adds three, so names vary in length.
    EXPECT_EQ(nombreMarcaTiempo(QDateTime(day, QTime(14, 4, 9, 0))), "0403202404090");
    EXPECT_EQ(nombreMarcaTiempo(QDateTime(day, QTime(14, 4, 9, 7))), "0403202404097");
    EXPECT_EQ(nombreMarcaTiempo(QDateTime(day, QTime(14, 4, 9, 70))), "04032024040970");
    EXPECT_EQ(nombreMarcaTiempo(QDateTime(day, QTime(14, 4, 9, 700))), "040320240409700");
    // Two hours of one day at the same minute, second and millisecond share a name.
    EXPECT_EQ(nombreMarcaTiempo(QDateTime(day, QTime(9, 4, 9, 700))), "040320240409700");
}

TEST(ScreenTexts, TimePrefixHasTwoDigitsAndASeparatorAfterEachPart)
{
    EXPECT_EQ(prefijoHora(QTime(14, 4, 0), QLatin1Char(':')), "14:04:00: ");
    EXPECT_EQ(prefijoHora(QTime(0, 0, 9), QLatin1Char('.')), "00.00.09. ");
}

TEST(ScreenTexts, FallbackBannerEscapesItsAttributes)
{
    // The address loses its trailing slash in href, while the picture path goes into src
    // unchanged.
    EXPECT_EQ(publicidadAlternativa("http://www.quivandra.example/", "/var/lib/Quivandra2.1/dat/b.gif"),
        "<html><body><center><a href=\"http://www.quivandra.example\"><img "
        "src=\"/var/lib/Quivandra2.1/dat/b.gif\""
        " align=\"top\" alt=\"QUIVANDRA\" /></a></center></body></html>");
    // A value that would end its attribute stays inside it.
    EXPECT_EQ(publicidadAlternativa("http://a.example/?x=1&y=\"><script>", "/tmp/a\"b&c/dat/b.gif"),
        "<html><body><center><a href=\"http://a.example/?x=1&amp;y=&quot;&gt;&lt;script&gt;\"><img "
        "src=\"/tmp/a&quot;b&amp;c/dat/b.gif\" align=\"top\" alt=\"QUIVANDRA\" "
        "/></a></center></body></html>");
}

TEST(ScreenTexts, VersionsCompareByUnsignedBytes)
{
    struct Case {
        std::string_view newest, recorded;
        bool greater;
    };
    // Plain byte order, not numeric parts: "10.0" is below "2.1" because '1' sorts before '2', a
    // string that extends an equal prefix is greater, and the empty string is below any other.
    const Case cases[] = {
        { "2.1", "2.1", false }, { "2.2", "2.1", true }, { "10.0", "2.1", false }, { "2.1.1", "2.1", true },
        { "2.1 ", "2.1", true }, { "2.1", "2.0", true }, { "2.1", "2.1.1", false }, { "", "2.1", false },
        { "2.1", "", true }, { "2.\xe9", "2.z", true }, // a byte above 127 is greater, not negative
    };
    for (const Case& c : cases)
        EXPECT_EQ(esVersionMayor(c.newest, c.recorded), c.greater) << c.newest << " / " << c.recorded;
}

TEST(ScreenTexts, OnlyWebAddressesAreOpened)
{
    for (const char* yes : { "http://descargas.example/", "HTTPS://descargas.example/quivandra?v=2.2" })
        EXPECT_TRUE(esDireccionWeb(yes)) << yes;
    // Refused here: bare hosts, other schemes, and http with no host after the slashes.
    for (const char* no : { "", "descargas.example", "file:///etc/passwd", "ftp://x.example/",
             "javascript:alert(1)", "http://", "http:///ruta" })
        EXPECT_FALSE(esDireccionWeb(no)) << no;
}

} // namespace
