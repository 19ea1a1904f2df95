/*
 * Exercises HtmlViewer on a shown widget: loading text, lines and files, fixed settings, links
 * that are reported but not followed, blocked selection, pictures from the handler or local files,
 * and printing to PDF. The Viewer fixture owns a temporary directory and a 500x300 viewer;
 * Printing adds a PDF printer factory and a long numbered page, and reads the result back with
 * pdfPages, pdfText and popplerOutput.
 */
#include "viewer/html_viewer.h"

#include "viewer/pdf_text.h"

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quivandra;
using namespace quivandra::test;

namespace {

// Solid blue PNG bytes in memory, for the picture handler to return.
QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class Viewer : public ::testing::Test {
protected:
    // Shown and sized so layout, cursorRect and viewport grabs give real coordinates.
    Viewer()
    {
        viewer.resize(500, 300);
        viewer.show();
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    QString savePicture(const QString& name, QSize size) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(file(name), "PNG");
        return file(name);
    }
    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(file(name));
        // ASSERT here only leaves this helper; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QImage picture(const QString& source)
    {
        // A resource that was never stored converts to a null image.
        return viewer.document()->resource(QTextDocument::ImageResource, QUrl(source)).value<QImage>();
    }
    // Forces layout and a synchronous paint, then runs pending events, so whatever the viewer does
    // while laying out or painting has happened before the checks.
    void layOut()
    {
        viewer.document()->adjustSize();
        viewer.viewport()->repaint();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    HtmlViewer viewer;
};

TEST_F(Viewer, KeepsTheSourceExactlyAsLoaded)
{
    // Qt would rewrite all of this (doctype, style, entities, unclosed tags, line ends).
    const QString page
        = QStringLiteral("<b>Truco:</b>\r\n<font color=\"#FF0000\">99 vidas &amp; m\u00e1s<br>\r\n<x-nada>");
    viewer.loadText(page);
    // The source must come back untouched while the displayed text is parsed, so &amp; shows as
    // '&'.
    EXPECT_EQ(viewer.documentSource(), page);
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("99 vidas & más")));

    viewer.loadLines({ QStringLiteral("<h2>uno</h2>"), QStringLiteral(""), QStringLiteral("dos") });
    // Lines are joined with CRLF and replace the earlier page; the empty entry makes the double
    // CRLF.
    EXPECT_EQ(viewer.documentSource(), QStringLiteral("<h2>uno</h2>\r\n\r\ndos"));
    EXPECT_FALSE(viewer.toPlainText().contains(QStringLiteral("99 vidas")));
}

TEST_F(Viewer, LoadsFilesInTheirCharacterSet)
{
    // The first file declares no charset and holds single-byte accented letters; the second
    // declares utf-8 and holds the same word as multi-byte sequences.
    writeFile(QStringLiteral("ansi.thp"), "<p>Se\xf1or de los \xe1rboles</p>");
    writeFile(QStringLiteral("utf8.thp"), "<meta charset=\"utf-8\"><p>Se\xc3\xb1or</p>");
    viewer.loadFile(file(QStringLiteral("ansi.thp")));
    EXPECT_EQ(viewer.documentSource(), QStringLiteral("<p>Señor de los árboles</p>"));
    viewer.loadFile(file(QStringLiteral("utf8.thp")));
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("Señor")));

    // A file that is not there leaves the viewer as it was.
    try {
        // hr.thp is never written, so the load must throw with the file name in its message.
        viewer.loadFile(file(QStringLiteral("hr.thp")));
        ADD_FAILURE() << "a missing file loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("hr.thp"), std::string::npos) << e.what();
    }
    // Still the utf-8 page loaded just before the failure.
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("Señor")));
}

TEST_F(Viewer, HasTheViewerSettings)
{
    EXPECT_EQ(viewer.frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(viewer.openLinks());
    EXPECT_EQ(viewer.textInteractionFlags(), Qt::LinksAccessibleByMouse);
    EXPECT_EQ(viewer.defaultBackground(), QColor(Qt::white));
    EXPECT_EQ(viewer.document()->defaultFont().pointSize(), 9);

    viewer.loadText(QStringLiteral("<p>normal</p><pre>fijo</pre>"));
    QTextCursor cursor = viewer.document()->find(QStringLiteral("fijo"));
    ASSERT_FALSE(cursor.isNull());
    EXPECT_TRUE(QFontInfo(cursor.charFormat().font()).fixedPitch())
        << cursor.charFormat().font().family().toStdString();

    viewer.setDefaultBackground(QColor(255, 204, 153));
    EXPECT_EQ(viewer.defaultBackground(), QColor(255, 204, 153));
    // Samples the middle of the viewport, below the short text, where only background is drawn.
    EXPECT_EQ(viewer.viewport()->grab().toImage().pixelColor(250, 150), QColor(255, 204, 153));
}

TEST_F(Viewer, ReportsLinkClicksWithoutFollowingThem)
{
    QSignalSpy clicks(&viewer, &HtmlViewer::linkClicked);
    const QString page
        = QStringLiteral("<p>Ver <a href=\"http://www.quivandra.example/juego/doom-7.html\">enlace</a></p>");
    viewer.loadText(page);
    layOut();
    const QTextCursor found = viewer.document()->find(QStringLiteral("enlace"));
    ASSERT_FALSE(found.isNull());
    QTextCursor inside(viewer.document());
    // Two characters into the link text, so the click lands inside the anchor rather than on its
    // edge.
    inside.setPosition(found.selectionStart() + 2);
    const QPoint at = viewer.cursorRect(inside).center();

    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, {}, at);

    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(
        clicks.at(0).at(0).toUrl(), QUrl(QStringLiteral("http://www.quivandra.example/juego/doom-7.html")));
    EXPECT_EQ(viewer.documentSource(), page);
    EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("enlace")));
    // No navigation happened: source unchanged and no history to go back to.
    EXPECT_FALSE(viewer.isBackwardAvailable());
}

TEST_F(Viewer, TextCannotBeSelected)
{
    viewer.loadText(QStringLiteral("<p>Texto que nadie puede seleccionar con el raton</p>"));
    layOut();
    QTextCursor start(viewer.document());
    QTextCursor end(viewer.document());
    end.movePosition(QTextCursor::End);
    // A drag across the whole text and then Ctrl+A; neither may leave a selection.
    QTest::mousePress(viewer.viewport(), Qt::LeftButton, {}, viewer.cursorRect(start).center());
    QTest::mouseMove(viewer.viewport(), viewer.cursorRect(end).center());
    QTest::mouseRelease(viewer.viewport(), Qt::LeftButton, {}, viewer.cursorRect(end).center());
    EXPECT_FALSE(viewer.textCursor().hasSelection());
    QTest::keyClick(viewer.viewport(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(viewer.textCursor().hasSelection());
}

TEST_F(Viewer, PicturesComeFromTheHandlerOrFromLocalFiles)
{
    const QString onDisk = savePicture(QStringLiteral("b.png"), { 20, 10 });
    QStringList asked;
    // The handler answers PNG bytes for p.png, non-picture bytes for other img.example addresses,
    // and nullopt elsewhere, which sends the viewer to the local file.
    viewer.setPictureRequest([&](const QString& source) -> std::optional<QByteArray> {
        asked << source;
        if (source.startsWith(QLatin1String("http://img.example/")))
            return source.endsWith(QLatin1String("p.png")) ? pngBytes({ 3, 2 })
                                                           : QByteArray("no es una imagen");
        return std::nullopt;
    });
    const QString fileAddress = QUrl::fromLocalFile(onDisk).toString();
    viewer.loadText(QStringLiteral("<img src=\"%1\"><img src=\"%2\"><img src=\"http://img.example/p.png\">"
                                   "<img src=\"http://img.example/nada.gif\">")
                        .arg(fileAddress, onDisk));
    layOut();

    EXPECT_EQ(picture(fileAddress).size(), QSize(20, 10)); // handler said no: the file is read
    EXPECT_EQ(picture(onDisk).size(), QSize(20, 10)); // a plain path too
    EXPECT_EQ(picture(QStringLiteral("http://img.example/p.png")).size(), QSize(3, 2)); // the handler's bytes
    EXPECT_TRUE(asked.contains(fileAddress));

    // The handler's bytes are not a picture and there is no such file: a placeholder, asked for
    // once however often the page is laid out and painted again.
    const QImage missing = picture(QStringLiteral("http://img.example/nada.gif"));
    EXPECT_FALSE(missing.isNull());
    for (int i = 0; i < 3; ++i) {
        // Widths 300, 350 and 400 force fresh layouts; the count below shows the failed lookup is
        // not repeated.
        viewer.resize(300 + 50 * i, 200);
        layOut();
    }
    EXPECT_EQ(asked.count(QStringLiteral("http://img.example/nada.gif")), 1);
}

TEST_F(Viewer, AHandlerErrorIsAMissingPicture)
{
    const QString onDisk = savePicture(QStringLiteral("c.png"), { 7, 7 });
    viewer.setPictureRequest(
        [](const QString&) -> std::optional<QByteArray> { throw std::runtime_error("sin red"); });
    viewer.loadText(QStringLiteral("<img src=\"%1\">").arg(onDisk));
    layOut();
    EXPECT_EQ(picture(onDisk).size(), QSize(7, 7));
}

class Printing : public Viewer {
protected:
    QString pdf() const { return file(QStringLiteral("salida.pdf")); }
    void printToPdf(int first, int last)
    {
        viewer.setPrinterFactory([this] { return pdfPrinter(pdf()); });
        viewer.print(first, last);
    }
    // A page long enough for several sheets; numbered lines tell the sheets apart.
    void loadLongPage()
    {
        QStringList lines;
        // Three-digit padding gives Linea 001 to Linea 240, each matching exactly one "Linea
        // \d\d\d".
        for (int i = 1; i <= 240; ++i)
            lines << QStringLiteral("<p>Linea %1</p>").arg(i, 3, 10, QLatin1Char('0'));
        viewer.loadLines(lines);
    }
};

TEST_F(Printing, PrintsEveryPageUpToTheLastOne)
{
    loadLongPage();
    // 9999 exceeds any page count, so the range runs to the last sheet.
    printToPdf(1, 9999);
    const int pages = pdfPages(pdf());
    EXPECT_GE(pages, 3);
    const QString text = pdfText(pdf());
    EXPECT_TRUE(text.contains(QStringLiteral("Linea 001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Linea 240")));
    // No line is lost between two sheets. (A line moved to the next sheet is also drawn, clipped
    // away, at the foot of the one before; pdftotext reads through the clip, so count distinct.)
    QSet<QString> seen;
    for (const QRegularExpressionMatch& m :
        QRegularExpression(QStringLiteral("Linea \\d\\d\\d")).globalMatch(text))
        seen.insert(m.captured());
    EXPECT_EQ(seen.size(), 240);
}

TEST_F(Printing, PrintsOnlyTheRangeAsked)
{
    loadLongPage();
    printToPdf(2, 2);
    // Sheet 2 only: neither the first nor the last line may appear, yet some line must.
    EXPECT_EQ(pdfPages(pdf()), 1);
    const QString text = pdfText(pdf());
    EXPECT_FALSE(text.contains(QStringLiteral("Linea 001")));
    EXPECT_FALSE(text.contains(QStringLiteral("Linea 240")));
    EXPECT_TRUE(text.contains(QStringLiteral("Linea")));
}

TEST_F(Printing, UsesTwoCentimetreMarginsAtScaleOne)
{
    viewer.loadText(QStringLiteral("<p>Margen</p>"));
    printToPdf(1, 9999);
    // Word boxes in points: 2 cm is 56.7 points; a 9-point font gives a box about 9 to 12 high.
    const QString boxes
        = popplerOutput(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf(), QStringLiteral("-") });
    // Captures xMin, yMin and yMax of the word's box from the -bbox output.
    const QRegularExpressionMatch m = QRegularExpression(
        QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Margen<"))
                                          .match(boxes);
    ASSERT_TRUE(m.hasMatch()) << boxes.toStdString();
    const double x = m.captured(1).toDouble();
    const double top = m.captured(2).toDouble();
    const double bottom = m.captured(3).toDouble();
    // 2 cm is 2 / 2.54 inch times 72, about 56.7 points from the left and top edges.
    EXPECT_NEAR(x, 56.7, 2.0);
    EXPECT_NEAR(top, 56.7, 3.0);
    EXPECT_GT(bottom - top, 8.0);
    EXPECT_LT(bottom - top, 14.0);
}

TEST_F(Printing, PrintsPictures)
{
    const QString onDisk = savePicture(QStringLiteral("d.png"), { 40, 40 });
    viewer.loadText(QStringLiteral("<p>Antes</p><img src=\"%1\"><p>Despues</p>")
                        .arg(QUrl::fromLocalFile(onDisk).toString()));
    printToPdf(1, 9999);
    const QString images = popplerOutput(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf() });
    EXPECT_GE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3)
        << images.toStdString(); // header, rule, one picture
}

TEST_F(Printing, WithoutAPrinterItSaysSo)
{
    // The message is only reachable on a machine with no printer, so elsewhere the test is
    // skipped.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    viewer.loadText(QStringLiteral("<p>x</p>"));
    try {
        viewer.print(1, 9999);
        ADD_FAILURE() << "printed without a printer";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(), "No hay ninguna impresora instalada. Instale una impresora para poder imprimir.");
    }
}

} // namespace
