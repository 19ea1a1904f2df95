#include "online_fixture.h"

#include "admin/installer.h"
#include "online/recommended_tab.h"
#include "platform/folders.h"
#include "viewer/html_viewer.h"

#include <QBuffer>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quivandra;
using namespace quivandra::test;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QByteArray png(const QColor& colour)
{
    QImage image(12, 7, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList archivosDat()
{
    return QDir(platform::dataFile("dat")).entryList(QDir::Files, QDir::Name);
}

class BannerTest : public ::testing::Test, public OnlineFixture {
protected:
    BannerTest() { admin::writeAssets(platform::dataFolder(), {}); }

    void start() { ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo); }
    HtmlViewer& publicidad() { return *window().publicidad(); }
    QString fallback()
    {
        return "<html><body><center><a href=\"http://www.quivandra.example\"><img src=\""
            + platform::dataFile("dat/b.gif")
            + "\" align=\"top\" alt=\"QUIVANDRA\" /></a></center></body></html>";
    }
};

TEST_F(BannerTest, StartUpShowsTheServerPageKeptAsHpThp)
{
    server.setAnswer(
        "/publicidad.html", HttpAnswer::ok("<html><body>\n<a href=\"http://tienda.example/\">Oferta</a>"));
    start();
    EXPECT_EQ(contenido(platform::dataFile("hp.thp")),
        "<html><body>\r\n<a href=\"http://tienda.example/\">Oferta</a>\r\n");
    EXPECT_EQ(
        publicidad().documentSource(), "<html><body>\r\n<a href=\"http://tienda.example/\">Oferta</a>\r\n");
    EXPECT_TRUE(publicidad().toPlainText().contains("Oferta"));
    QTimer* timer = window().banner()->actualizador_publicidad();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 180000);
    // The main window's client: Content-Type and the credentials.
    const RecordedRequest banner = server.requests().at(pedidos().indexOf("/publicidad.html"));
    EXPECT_TRUE(
        banner.head.contains("Content-Type: text/html\r\nAuthorization: Basic dXN1YXJpbzpjbGF2ZQ==\r\n"));
}

TEST_F(BannerTest, WithoutTheServerPageTheFallbackBannerShowsItsPicture)
{
    HttpAnswer dropped = HttpAnswer::ok("nunca llega");
    dropped.cutAt = 0;
    dropped.dropAtCut = true;
    for (const HttpAnswer& answer : { HttpAnswer::make(404, "Not Found", "<p>no</p>"), dropped }) {
        QFile::remove(platform::dataFile("hp.thp"));
        server.setAnswer("/publicidad.html", answer);
        principal.reset();
        start();
        EXPECT_EQ(publicidad().documentSource(), fallback());
        EXPECT_FALSE(QFile::exists(platform::dataFile("hp.thp")));
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    // Its picture is read from dat/b.gif: the download of a local path gives no file.
    const QStringList before = archivosDat();
    const QImage shown = publicidad()
                             .document()
                             ->resource(QTextDocument::ImageResource, QUrl(platform::dataFile("dat/b.gif")))
                             .value<QImage>();
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QImage(platform::dataFile("dat/b.gif")).size());
    EXPECT_EQ(archivosDat(), before);
}

TEST_F(BannerTest, ATimerTickThatFailsKeepsTheBanner)
{
    start();
    const QString shown = publicidad().documentSource();
    const QByteArray kept = contenido(platform::dataFile("hp.thp"));
    server.setAnswer("/publicidad.html", HttpAnswer::make(500, "Internal Server Error", "roto"));
    window().banner()->actualizador_publicidadTimer();
    EXPECT_EQ(publicidad().documentSource(), shown);
    EXPECT_EQ(contenido(platform::dataFile("hp.thp")), kept);

    // The timer itself runs the refresh; the next page replaces the banner.
    server.setAnswer("/publicidad.html", HttpAnswer::ok("<p>Nueva oferta</p>"));
    QTimer* timer = window().banner()->actualizador_publicidad();
    timer->setInterval(10);
    for (int i = 0; i < 200 && !publicidad().toPlainText().contains("Nueva oferta"); ++i)
        QTest::qWait(10);
    timer->stop();
    EXPECT_EQ(publicidad().documentSource(), "<p>Nueva oferta</p>\r\n");
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(BannerTest, PictureRequestsWriteTimeStampFilesThatShutDownDeletes)
{
    const QByteArray picture = png(Qt::red);
    server.setAnswer("/img/a.png", HttpAnswer::ok(picture));
    start();
    window().show();
    const QStringList installed = archivosDat();

    // One file a request, named after its moment without the hour.
    Publicidad& banner = *window().banner();
    EXPECT_EQ(banner.publicidadImageRequest(server.url("img/a.png")), picture);
    EXPECT_EQ(contenido(platform::dataFile("dat/1403202430057")), picture);
    banner.reloj = [] { return QDateTime(QDate(2024, 3, 14), QTime(9, 2, 3, 45)); };
    EXPECT_EQ(
        banner.publicidadImageRequest("http://127.0.0.1:1/b.png"), std::nullopt); // unreachable: no file
    EXPECT_FALSE(QFile::exists(platform::dataFile("dat/14032024020345")));
    EXPECT_EQ(banner.publicidadImageRequest(platform::dataFile("dat/b.gif")), std::nullopt);

    // The recommended page asks for its pictures through the same handler.
    banner.reloj = [] { return QDateTime(QDate(2024, 3, 14), QTime(9, 59, 58, 100)); };
    QFile hr(platform::dataFile("hr.thp"));
    ASSERT_TRUE(hr.open(QIODevice::WriteOnly));
    hr.write("<p>Mira:</p><img src=\"" + server.url("img/a.png").toLatin1() + "\">\r\n");
    hr.close();
    window().paginas()->setCurrentWidget(window().tabSheet(2));
    const QImage shown = window()
                             .recomendadoshtml()
                             ->document()
                             ->resource(QTextDocument::ImageResource, QUrl(server.url("img/a.png")))
                             .value<QImage>();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(contenido(platform::dataFile("dat/140320245958100")), picture);
    EXPECT_GE(pedidos().count("/img/a.png"), 2);

    EXPECT_TRUE(window().close());
    EXPECT_EQ(archivosDat(), installed);
}

TEST_F(BannerTest, RecommendedTabWithAndWithoutHrThp)
{
    start();
    window().show();
    RecommendedTab& tab = *window().recommendedTab();
    window().paginas()->setCurrentWidget(window().tabSheet(2));
    ASSERT_EQ(boxes.shown.size(), 1); // the default error report
    EXPECT_EQ(boxes.shown[0].kind, RecordingMessageBoxes::Kind::Error);
    EXPECT_TRUE(boxes.shown[0].text.contains("hr.thp"));
    EXPECT_TRUE(window().recomendadoshtml()->toPlainText().isEmpty());
    EXPECT_EQ(window().recomendadoshtml()->defaultBackground(), QColor(Qt::white));
    EXPECT_EQ(tab.colorFondo(), QColor(Qt::white));

    QFile hr(platform::dataFile("hr.thp"));
    ASSERT_TRUE(hr.open(QIODevice::WriteOnly));
    hr.write("<html><body><h1>Recomendados</h1><p>\xbfYa probaste?</p></body></html>\r\n");
    hr.close();
    window().paginas()->setCurrentWidget(window().tabSheet(1));
    window().paginas()->setCurrentWidget(window().tabSheet(2));
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(window().recomendadoshtml()->toPlainText().contains(QString::fromUtf8("¿Ya probaste?")));
    EXPECT_EQ(window().recomendadoshtml()->defaultBackground(), QColor(255, 204, 153));
    EXPECT_EQ(tab.colorFondo(), QColor(255, 204, 153));
}

// ---------------------------------------------------------------------------------------------
// The new-version notice.

struct Version {
    const char* recorded;
    QByteArray file;
    bool notice;
    QString newest;
};

TEST_F(BannerTest, VersionNoticeComparesTheVersionsByteByByte)
{
    start();
    EXPECT_TRUE(boxes.shown.isEmpty()); // 2.1 against 2.1 at start-up
    const Version cases[] = {
        { "2.1", "2.1;http://descargas.example/;", false, {} },
        { "2.1", "2.2;http://descargas.example/;", true, "2.2" },
        { "2.1", "10.0;http://descargas.example/;", false, {} },
        { "2.1", "2.1.1;http://descargas.example/;", true, "2.1.1" },
        { "2.1", "2.1 ;http://descargas.example/;", true, "2.1 " },
        { "2.0", "2.1;http://descargas.example/;", true, "2.1" },
        { "2.1", "", false, {} },
    };
    for (const Version& c : cases) {
        registry->write("PRG_ver", c.recorded);
        server.setAnswer("/version.txt", HttpAnswer::ok(c.file));
        boxes.shown.clear();
        window().ejecutarAvisoVersion();
        ASSERT_EQ(boxes.shown.size(), c.notice ? 1 : 0) << c.file.toStdString();
        EXPECT_EQ(registry->read("PRG_ver"), c.recorded); // only read
        if (c.notice) {
            EXPECT_EQ(boxes.shown[0].kind, RecordingMessageBoxes::Kind::Confirm);
            EXPECT_EQ(boxes.shown[0].parent, nullptr); // centred on the screen
            EXPECT_EQ(boxes.shown[0].text,
                "Existe una nueva versión disponible para descargar de Quivandra (versión " + c.newest
                    + "). Desea ir al sitio de descarga ahora?");
        }
    }
    EXPECT_EQ(shell.opened,
        QStringList(QStringList() << "http://descargas.example/"
                                  << "http://descargas.example/"
                                  << "http://descargas.example/"
                                  << "http://descargas.example/"));
}

TEST_F(BannerTest, VersionNoticeOpensOnlyAWebAddressAndOnlyOnYes)
{
    server.setAnswer("/version.txt", HttpAnswer::ok("2.2;https://descargas.example/quivandra\r\n"));
    boxes.confirmAnswer = false;
    start(); // at start-up, over the splash: No does nothing
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(shell.opened.isEmpty());

    boxes.confirmAnswer = true;
    window().ejecutarAvisoVersion(); // without its closing ";" the line end is left off
    EXPECT_EQ(shell.opened, QStringList { "https://descargas.example/quivandra" });

    for (const QByteArray& address : { QByteArray("file:///etc/passwd"), QByteArray("javascript:alert(1)"),
             QByteArray("descargas.example"), QByteArray("") }) {
        server.setAnswer("/version.txt", HttpAnswer::ok("2.2;" + address + ";"));
        window().ejecutarAvisoVersion();
    }
    EXPECT_EQ(boxes.shown.size(), 6);
    EXPECT_EQ(shell.opened.size(), 1);

    // A server error or no answer: no notice, no message.
    for (const HttpAnswer& answer :
        { HttpAnswer::make(500, "Internal Server Error", "2.9;http://x.example/;"),
            HttpAnswer::make(204, "No Content", "") }) {
        server.setAnswer("/version.txt", answer);
        EXPECT_NO_THROW(window().ejecutarAvisoVersion());
    }
    EXPECT_EQ(boxes.shown.size(), 6);
}

} // namespace
