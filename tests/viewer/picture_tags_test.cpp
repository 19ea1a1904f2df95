/*
 * Checks that importing a page with its pictures cut out and put back gives the same Qt
 * serialisation as importing the whole page, and whether the cut path was taken. importWithCut
 * tries cutPictureTags and restorePictureTags and falls back to a whole import whenever either
 * refuses. importWhole is the reference that every result is compared with. The parameterised
 * cases pair each page with the expected fast outcome. The second test runs every cheat of the
 * sample collection and also demands that a fair number of them take the fast path.
 */
#include "viewer/picture_tags.h"

#include "catalog/catalog.h"
#include "store/text_codec.h"
#include "viewer/markup.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quivandra;

namespace {

// Result of one import: Qt's serialisation and whether cut-and-restore succeeded.
struct Imported {
    QString html; // Qt's own serialisation of the document
    bool fast = false;
};

// The page imported with the pictures cut out and put back (or whole when that is refused).
Imported importWithCut(const QString& page)
{
    QTextDocument document;
    const std::optional<PictureCut> cut = cutPictureTags(page);
    document.setHtml(cut ? cut->html : page);
    Imported result;
    // Only true when a cut was made and restorePictureTags accepted it; a refused cut skips the
    // restore call entirely.
    result.fast = cut && restorePictureTags(document, *cut);
    // A rejected restore leaves the document holding the cut HTML, so the page is imported whole
    // again and the result still equals importWhole.
    if (cut && !result.fast)
        document.setHtml(page);
    result.html = document.toHtml();
    return result;
}

// The reference: the page handed to Qt in one piece.
QString importWhole(const QString& page)
{
    QTextDocument document;
    document.setHtml(page);
    return document.toHtml();
}

// One parameter set; `name` becomes the test name suffix and `fast` the expected outcome of
// importWithCut.
struct CutCase {
    const char* name;
    const char* page;
    bool fast;
};

class PictureTags : public ::testing::TestWithParam<CutCase> { };

TEST_P(PictureTags, GiveTheDocumentOfAWholeImport)
{
    const QString page = QString::fromUtf8(GetParam().page);
    const Imported imported = importWithCut(page);
    EXPECT_EQ(imported.fast, GetParam().fast);
    EXPECT_EQ(imported.html.toStdString(), importWhole(page).toStdString());
}

// The pages expected to take the slow path cover a floating picture, tags inside a comment or an
// attribute, the MarkerInText page and a page with no pictures; the lambda turns each name into
// the test's name.
INSTANTIATE_TEST_SUITE_P(Pages, PictureTags,
    ::testing::Values(
        CutCase { "InALink",
            "Pulsa <a href=\"http://x.example/\"><img src=\"a.gif\" height=\"15\" align=\"baseline\"></a> ya",
            true },
        CutCase { "InRedBold",
            "<font color=\"#FF0000\"><b>Pulsa <img src=\"b.gif\" height=\"15\"> ya</b></font>", true },
        CutCase { "CapitalsAndQuotedBracket",
            "x <IMG SRC=\"c.gif\" ALT=\"a>b\"> y <img src='d.gif' width='30' height='10'>", true },
        CutCase { "InPreformatted", "<pre>  <img src=\"e.gif\">   x\n  <img src=\"e.gif\"></pre>", true },
        CutCase { "AtBlockStartBeforeSpaces",
            "<p><img src=\"f.gif\">    texto</p><p>  <img src=\"f.gif\"></p>", true },
        CutCase {
            "InATable", "<table border=\"1\"><tr><td><img src=\"j.gif\"></td><td>t</td></tr></table>", true },
        CutCase { "Floating", "<img src=\"k.gif\" align=\"left\"> texto al lado", false },
        CutCase { "InAComment", "<!-- <img src=\"g.gif\"> --> <img src=\"h.gif\">", false },
        CutCase { "InAnAttribute", "<a title=\"<img src=x>\">t</a><img src=\"i.gif\">", false },
        CutCase { "MarkerInText", "\xee\x80\x80 <img src=\"l.gif\">", false },
        CutCase { "NoPictures", "<b>nada</b>", false }),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// Every cheat of the sample collection, as the cheat tab shows it.
TEST(PictureTagsOnTheSampleCollection, GiveTheDocumentOfAWholeImport)
{
    const catalog::Catalog c = catalog::readCatalog(QStringLiteral(QUIVANDRA_CATALOG_DIR));
    int fast = 0;
    for (const catalog::Cheat& cheat : c.cheats) {
        // The cheat passes through the same conversions as the viewer: convertirTextoTruco, then
        // convertirMarkupAHtml with the collection's buttons, a fixed folder and separator, then
        // CP1252 decoding.
        const QString page
            = fromCp1252(convertirMarkupAHtml(convertirTextoTruco(cheat.html), c.buttons, "/var/lib", '/'));
        const Imported imported = importWithCut(page);
        fast += imported.fast ? 1 : 0;
        // Game and platform are streamed so a failure names the cheat.
        EXPECT_EQ(imported.html.toStdString(), importWhole(page).toStdString())
            << cheat.game << "/" << cheat.platform;
    }
    // More than ten fast imports, so the test cannot pass on the whole-import fallback alone.
    EXPECT_GT(fast, 10);
}

} // namespace
