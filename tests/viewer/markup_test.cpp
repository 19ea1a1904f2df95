/*
 * Tests the two markup conversions and their case-blind replace. convertirTextoTruco turns server
 * cheat text into stored markup: entities unescaped, bold as <1>, black font tags removed, ".gif"
 * references cut down to <name>. convertirMarkupAHtml turns stored markup back into HTML: listed
 * button names become picture tags under a data folder and <1> to <3> become bold or red bold.
 * plainStoring rebuilds the storing rules in the simplest form and serves as the reference on
 * random and long texts.
 */
#include "viewer/markup.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace quivandra;

namespace {

// The exact tag the display conversion emits for a button: address, height 15, baseline alignment.
std::string picture(const std::string& address)
{
    return "<img src=\"" + address + "\" height=\"15\" align=\"baseline\">";
}

std::string windowsPicture(const std::string& name)
{
    return picture("file:///C:\\ProgramData\\Quivandra2.1\\btns\\" + name + ".gif");
}

std::string showOnWindows(const std::string& markup, const std::vector<std::string>& buttons)
{
    return convertirMarkupAHtml(markup, buttons, "C:\\ProgramData");
}

// The picture step written as plainly as it reads: rebuild the whole text for the first ".gif"
// again and again. A ".gif" that lacks its "/", "<" or ">" is passed over.
std::string plainPictureStep(std::string text)
{
    // Trace: in <img src="x/b.gif"> the ".gif" is at 13, "/" at 11, "<" at 0, ">" at 18; positions
    // 1 to 17 become "b", giving "<b>", and the search resumes at 3.
    const auto npos = std::string::npos;
    std::size_t from = 0;
    for (;;) {
        const std::size_t gif = text.find(".gif", from);
        if (gif == npos)
            return text;
        // The zero checks keep gif - 1 and slash - 1 from wrapping around.
        const std::size_t slash = gif == 0 ? npos : text.rfind('/', gif - 1);
        const std::size_t open = slash == npos || slash == 0 ? npos : text.rfind('<', slash - 1);
        const std::size_t close = text.find('>', gif);
        if (slash == npos || open == npos || close == npos) {
            from = gif + 4;
            continue;
        }
        const std::string name = text.substr(slash + 1, gif - slash - 1);
        text.replace(open + 1, close - open - 1, name); // "<" + name + ">"
        // Resumes right after the new ">", so the inserted name is never searched again, though
        // text before it can still supply the "/" or "<" of a later tag.
        from = open + name.size() + 2;
    }
}

std::string plainStoring(const std::string& text)
{
    std::string out = plainPictureStep(text);
    // Order matters: pictures first so a b.gif button ends up as <1>, and entities before bold so
    // an escaped &lt;b&gt; also becomes <1>.
    for (const auto& [pattern, replacement] :
        std::vector<std::pair<std::string, std::string>> { { "&lt;", "<" }, { "&gt;", ">" }, { "<b>", "<1>" },
            { "</b>", "</1>" }, { "</font>", "" }, { "<font color=\"#000000\">", "" } })
        out = replaceAllNoCase(out, pattern, replacement);
    return out;
}

} // namespace

TEST(Markup, WorkedExampleStoresAndShows)
{
    const std::string server
        = "Pulsa <img src=\"imagenes/botones/triangulo.gif\" border=\"0\"> y luego "
          "&lt;2&gt;Start&lt;/2&gt;. <b>Truco:</b> <font color=\"#000000\">99 vidas</font>";
    const std::string stored = convertirTextoTruco(server);
    // The picture tag shrinks to <triangulo>, entities become real brackets, bold becomes <1> and
    // the black font tags vanish.
    EXPECT_EQ(stored, "Pulsa <triangulo> y luego <2>Start</2>. <1>Truco:</1> 99 vidas");

    EXPECT_EQ(showOnWindows(stored, { "triangulo" }),
        "Pulsa <img src=\"file:///C:\\ProgramData\\Quivandra2.1\\btns\\triangulo.gif\" "
        "height=\"15\" align=\"baseline\"> y luego <b>Start</b>. "
        "<font color=\"#FF0000\"><b>Truco:</b></font> 99 vidas");

    // The same stored text with '/' as separator under a Unix folder.
    EXPECT_EQ(convertirMarkupAHtml(stored, { "triangulo" }, "/var/lib", '/'),
        "Pulsa " + picture("file:///var/lib/Quivandra2.1/btns/triangulo.gif")
            + " y luego <b>Start</b>. <font color=\"#FF0000\"><b>Truco:</b></font> 99 vidas");
}

TEST(Markup, ReplacementIsCaseBlindAndNeverRescansItsOutput)
{
    struct Case {
        std::string text, pattern, replacement, expected;
    };
    // Each case pairs text, pattern and replacement with the expected output; the byte cases check
    // that case folding covers accented letters too.
    const std::vector<Case> cases = {
        { "aaa", "aa", "a", "aa" }, // goes on right behind the match
        { "ababa", "aba", "X", "Xba" }, // overlapping matches: the leftmost wins
        { "<b><B>", "<b>", "<b><b>", "<b><b><b><b>" }, // inserted text is not searched again
        { "x\xF1y\xD1z", "\xD1", "-", "x-y-z" }, // n with tilde, both cases
        { "\xFF\x9F", "\x9F", "!", "!!" }, // y with diaeresis upper-cases outside Latin-1
        { "\xF7\xD7", "\xD7", "*", "\xF7*" }, // division sign is not a lower-case times sign
        { "ab", "abc", "z", "ab" }, // pattern longer than the text
        { "", "<b>", "x", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceAllNoCase(c.text, c.pattern, c.replacement), c.expected) << c.text;
}

TEST(Markup, StoringConversion)
{
    struct Case {
        std::string server, stored;
    };
    // Only lowercase or uppercase-insensitive ".gif" with a "/" before it is cut;
    // "img/TRIANGULO.GIF" stays because the bracket search needs a ">" after the ".gif" … plus the
    // pattern is matched as shown.
    const std::vector<Case> cases = {
        { "", "" }, { "Nada que cambiar: 3 < 4 y 5 > 2", "Nada que cambiar: 3 < 4 y 5 > 2" },
        { "<b>ojo</b> <B>OJO</B> <b>sin cierre", "<1>ojo</1> <1>OJO</1> <1>sin cierre" },
        { "&lt;3&gt;x&LT;/3&Gt; &amp;lt;", "<3>x</3> &amp;lt;" },
        { "&lt;b&gt;rojo&lt;/b&gt;", "<1>rojo</1>" }, // entities first, then bold
        { "<font color=\"#000000\">a</font> <FONT COLOR=\"#000000\">b</FONT>", "a b" },
        { "<font color=\"#FF0000\">rojo</font>", "<font color=\"#FF0000\">rojo" },
        { "<img src=\"img/TRIANGULO.GIF\">", "<img src=\"img/TRIANGULO.GIF\">" },
        { "<IMG SRC=\"x/Circulo.gif\" BORDER=0>", "<Circulo>" },
        { "<a href=\"http://h/juegos/mapa.gif\">ver mapa</a>", "<mapa>ver mapa</a>" },
        { "<img src=\"x/b.gif\">", "<1>" },
        { "<img src=\"a/uno.gif\"> y <img src=\"a/dos.gif\">", "<uno> y <dos>" },
        { "<img src=\"a/uno.gif\" alt=\"dos.gif\"> fin", "<uno> fin" }, // the rest of the tag goes
        { "<p>a/c d.gif> e", "<c d> e" }, // name runs back to the "/"
        { "x <y/z.gif w> v", "x <z> v" },
        { "</b> <i>x.gif> y", "<1> <i>x> y" }, // reaches back to the "/" of a closing tag
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertirTextoTruco(c.server), c.stored) << c.server;
}

// Texts where the picture step finds no "/", no "<" before it or no ">" after the ".gif": the
// ".gif" stays and the search goes on behind it.
TEST(Markup, StoringConversionEndsOnBrokenPictureTags)
{
    struct Case {
        std::string server, stored;
    };
    // Each ".gif" missing its "/", its "<" or its ">" is passed over, but a later complete tag may
    // still reach back and swallow it.
    const std::vector<Case> cases = {
        { ".gif", ".gif" },
        { ".gif>", ".gif>" },
        { "a.gif> <x>", "a.gif> <x>" },
        { "a/c.gif>", "a/c.gif>" },
        { "/c.gif>", "/c.gif>" },
        { "<a/c.gif", "<a/c.gif" },
        { "<a/c>.gif", "<a/c>.gif" },
        { ".gif.gif.gif/", ".gif.gif.gif/" },
        { "a/c.gif <d/e.gif>", "a/c.gif <e>" },
        { "x.gif y <a/c.gif>", "x.gif y <c>" },
        { "<x.gif a/c.gif>", "<c>" }, // a later tag swallows a ".gif" that was kept
        { "<a/c.gif .gif>", "<c>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(convertirTextoTruco(c.server), c.stored) << c.server;
}

TEST(Markup, StoringConversionMatchesThePlainLoopOnRandomTexts)
{
    const std::vector<std::string> pieces
        = { "<", ">", "/", ".gif", ".GIF", "a", "b", " ", ".", "gif", "<b>", "&lt;", "</font>", "\xE1" };
    // Fixed seed, so a failing text repeats on every run.
    std::mt19937 random(20210);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Up to 23 pieces per text, drawn mostly from the characters the picture step looks for.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % pieces.size()];
        ASSERT_EQ(convertirTextoTruco(text), plainStoring(text)) << text;
    }
}

TEST(Markup, StoringConversionOnLongTexts)
{
    // 10000 tags among 80-character filler, a size at which rebuilding the text per tag would cost
    // time quadratic in the tag count.
    const std::string tag = "<img src=\"imagenes/botones/triangulo.gif\" border=\"0\">";
    const std::string filler(80, 'x');
    std::string server;
    std::string stored;
    for (int i = 0; i < 10000; ++i) {
        server += filler + tag;
        stored += filler + "<triangulo>";
    }
    EXPECT_EQ(convertirTextoTruco(server), stored);

    // Every tag reaches back over the one before it to an earlier "/".
    std::string chained;
    // Each " x.gif>" takes the "/" of the nearest unused "<a/", so every name contains all the
    // replacements made before it.
    for (int i = 0; i < 2000; ++i)
        chained += "<a/";
    for (int i = 0; i < 2000; ++i)
        chained += " x.gif>";
    EXPECT_EQ(convertirTextoTruco(chained), plainStoring(chained));

    // Slashes, then brackets, then 50000 ".gif" with no ">" anywhere: every ".gif" fails the close
    // check and the text comes back unchanged.
    const std::string broken = std::string(200000, '/') + std::string(200000, '<') + [] {
        std::string s;
        for (int i = 0; i < 50000; ++i)
            s += ".gif";
        return s;
    }();
    EXPECT_EQ(convertirTextoTruco(broken), broken);
}

TEST(Markup, DisplayConversion)
{
    struct Case {
        std::string markup;
        std::vector<std::string> buttons;
        std::string html;
    };
    // Button names are matched before the <1> to <3> styles, so a button named 1 or 3 takes the
    // opening tag while its closing tag keeps the style; closing tags are replaced whether or not
    // an opening one came first.
    const std::vector<Case> cases = {
        { "", { "triangulo" }, "" },
        { "Sin marcas <i>de</i> truco", { "triangulo" }, "Sin marcas <i>de</i> truco" },
        { "<circulo> fuera de la lista", { "triangulo" }, "<circulo> fuera de la lista" },
        { "<TRIANGULO> y <Triangulo>", { "triangulo" },
            windowsPicture("triangulo") + " y " + windowsPicture("triangulo") },
        { "<C\xCDRCULO>", { "c\xEDrculo" }, windowsPicture("c\xEDrculo") },
        { "<x>", { "x", "X" }, windowsPicture("x") }, // list order: the first spelling wins
        { "<1>a</1><2>b</2><3>c</3>", { "1", "3" },
            windowsPicture("1") + "a</b></font><b>b</b>" + windowsPicture("3") + "c</b>" },
        { "a <> b", { "r1", "" }, "a " + windowsPicture("") + " b" },
        { "<1>sin cierre <2>", {}, "<font color=\"#FF0000\"><b>sin cierre <b>" },
        { "</3></2></1>", {}, "</b></b></b></font>" },
        { "<1><2>anidado</1></2>", {}, "<font color=\"#FF0000\"><b><b>anidado</b></font></b>" },
        { "<font color=\"#FF0000\">rojo", {}, "<font color=\"#FF0000\">rojo" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(showOnWindows(c.markup, c.buttons), c.html) << c.markup;
}

TEST(Markup, DisplayConversionBuildsTheAddressFromTheFolder)
{
    // The folder is used as given, spaces and drive letter included; only the separator between
    // its parts changes.
    EXPECT_EQ(convertirMarkupAHtml("<x>", { "x" }, "/tmp/datos comunes", '/'),
        picture("file:///tmp/datos comunes/Quivandra2.1/btns/x.gif"));
    EXPECT_EQ(convertirMarkupAHtml("<x>", { "x" }, "D:\\Datos", '\\'),
        picture("file:///D:\\Datos\\Quivandra2.1\\btns\\x.gif"));
}

TEST(Markup, StoredButtonNamedBBecomesRedBold)
{
    // The server's b.gif is stored as <b>, then bold replacement turns it into <1>, so display
    // shows red bold rather than the b button.
    const std::string stored = convertirTextoTruco("<img src=\"x/b.gif\">pulsa");
    EXPECT_EQ(showOnWindows(stored, { "b" }), "<font color=\"#FF0000\"><b>pulsa");
}
