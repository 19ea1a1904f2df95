#include "window_fixture.h"

#include "admin/installer.h"
#include "catalog/catalog.h"
#include "platform/folders.h"
#include "viewer/cheat_tab.h"
#include "viewer/html_viewer.h"
#include "viewer/markup.h"
#include "viewer/pdf_text.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quivandra;
using namespace quivandra::test;

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Games added beside the sample collection, each with one cheat on PlayStation (platform 1).
const std::string kFifty = "Caballeros del A\xf1o: Edici\xf3n Oro y Plata del Reino!"; // 50 characters
const std::string kFiftyOne = kFifty + "?";
const std::string kWorkedExample = "Caballeros del A\xf1o: Edici\xf3n Oro";
const std::string kTwoSpaces = "Mario  Kart";
const std::string kNothingAllowed = "\xa1\xbf\xf1\xe1!";
const std::string kAmpersand = "Tom & Jerry";

constexpr const char* kTekken = "Tekken 3"; // game 2 on PlayStation in the sample collection

class CheatTabTest : public ::testing::Test, public WindowFixture {
protected:
    CheatTabTest()
        : WindowFixture(false)
    {
        catalog = catalog::readCatalog(QStringLiteral(QUIVANDRA_CATALOG_DIR));
        admin::storeCatalog(QString::fromStdString(TempDataFolder::databasePath()), catalog, testSettings());
        admin::writeAssets(platform::dataFolder(), catalog.buttons);
        QFile btns(platform::dataFile(QStringLiteral("btns.dat")));
        if (btns.open(QIODevice::WriteOnly))
            for (const std::string& name : catalog.buttons)
                btns.write(QByteArray::fromStdString(name + "\r\n"));

        TBD writer(testSettings());
        writer.conectar();
        int id = 1000;
        for (const std::string& name :
            { kFifty, kFiftyOne, kWorkedExample, kTwoSpaces, kNothingAllowed, kAmpersand }) {
            ++id;
            addGame(writer, id == 1003 ? 245 : id, name);
            addCheat(writer, id, id == 1003 ? 245 : id, 1,
                "<1>Truco de prueba</1> n\xfamero " + std::to_string(id));
        }
    }

    void start()
    {
        ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);
        window().show();
    }
    ListTab& list() { return *window().listTab(); }
    CheatTab& tab() { return *window().cheatTab(); }
    QTabWidget& pages() { return *window().paginas(); }
    int tabIndex() { return pages().indexOf(&tab()); }
    bool tabShown() { return pages().isTabVisible(tabIndex()); }

    // Makes the first row of the game (and platform, when given) current in the grid.
    QModelIndex select(const std::string& game, const std::string& platformName = {})
    {
        const auto& rows = list().tablaVisible().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Juego == game && (platformName.empty() || rows[i].Plataforma == platformName)) {
                const QModelIndex index = list().trucos()->model()->index(static_cast<int>(i), 0);
                list().trucos()->setCurrentIndex(index);
                list().trucos()->scrollTo(index);
                return index;
            }
        ADD_FAILURE() << "no row for " << game;
        return {};
    }
    // As the system delivers it: a click, then the second press as a double-click.
    void doubleClick(const QModelIndex& index)
    {
        QWidget* grid = list().trucos()->viewport();
        const QPoint at = list().trucos()->visualRect(index).center();
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
    }
    void open(const std::string& game, const std::string& platformName = {})
    {
        doubleClick(select(game, platformName));
    }
    qsizetype clicksPlayed()
    {
        return player.played().count(platform::dataFile(QStringLiteral("dat/s1.wav")));
    }
    QString source() { return tab().truco()->documentSource(); }

    catalog::Catalog catalog;
};

TEST_F(CheatTabTest, DoubleClickShowsTheCheatWithItsButtonPictures)
{
    start();
    const qsizetype clicks = clicksPlayed();
    open(kTekken);

    ASSERT_TRUE(tabShown());
    EXPECT_EQ(pages().currentWidget(), &tab());
    EXPECT_EQ(pages().tabText(tabIndex()), "Tekken 3");
    EXPECT_EQ(tab().label(27)->text(), "Tekken 3");
    EXPECT_EQ(tab().label(28)->text(), "PlayStation");
    EXPECT_EQ(tab().imprimir()->toolTip(), "Imprimir Tekken 3");
    EXPECT_EQ(tab().web()->toolTip(), "Mas sobre Tekken 3 en la www.quivandra.example");
    EXPECT_EQ(tab().label(26)->text(), "Mas trucos de Tekken 3 en www.quivandra.example");
    EXPECT_EQ(tab().label(26)->geometry().right() + 1, 776);
    EXPECT_EQ(clicksPlayed(), clicks + 1);

    // The stored markup through the display conversion, unchanged.
    const catalog::Cheat& stored = *std::find_if(catalog.cheats.begin(), catalog.cheats.end(),
        [](const catalog::Cheat& c) { return c.game == 2 && c.platform == 1; });
    const std::string expected = convertirMarkupAHtml(
        convertirTextoTruco(stored.html), catalog.buttons, toCp1252(platform::commonAppDataFolder()), '/');
    EXPECT_EQ(source(), fromCp1252(expected));
    EXPECT_FALSE(source().contains(QLatin1String("<1>")));

    // Each picture is the data folder's btns file, and the viewer shows that file.
    for (const char* name : { "start", "circulo", "equis" }) {
        const QString file = platform::dataFile(QStringLiteral("btns/%1.gif").arg(QLatin1String(name)));
        const QString address = QStringLiteral("file://") + file;
        EXPECT_TRUE(source().contains(
            QStringLiteral("<img src=\"%1\" height=\"15\" align=\"baseline\">").arg(address)))
            << name;
        const QImage shown = tab()
                                 .truco()
                                 ->document()
                                 ->resource(QTextDocument::ImageResource, QUrl(address))
                                 .value<QImage>();
        EXPECT_EQ(shown.size(), QImage(file).size()) << name;
        EXPECT_FALSE(shown.isNull()) << name;
    }
    EXPECT_TRUE(tab().truco()->toPlainText().contains(QStringLiteral("Personajes ocultos:")));

    if (qEnvironmentVariableIsSet("QUIVANDRA_SCREENSHOT")) // a picture to look at, not a check
        window().grab().save(qEnvironmentVariable("QUIVANDRA_SCREENSHOT"));
}

TEST_F(CheatTabTest, StartsHiddenWithItsControlsInPlace)
{
    start();
    EXPECT_FALSE(tabShown());
    EXPECT_EQ(pages().tabText(tabIndex()), "Truco");
    EXPECT_EQ(tab().objectName(), "TabSheet5");
    EXPECT_EQ(tab().label(25)->text(), "Juego:");
    EXPECT_EQ(tab().label(24)->text(), "Plataforma:");
    EXPECT_EQ(tab().label(27)->text(), "-");
    EXPECT_EQ(tab().label(28)->text(), "-");
    EXPECT_EQ(tab().label(26)->text(), "MAS TRUCOS");
    EXPECT_EQ(tab().imprimir()->toolTip(), "Imprimir este truco");
    EXPECT_EQ(tab().web()->toolTip(), "Mas sobre 'NOMBRE JUEGO' en la web");
    EXPECT_EQ(tab().speedButton3()->toolTip(), "Cerrar pestaña de truco");
    EXPECT_EQ(tab().label(27)->pos(), QPoint(80, 8));
    EXPECT_EQ(tab().label(28)->pos(), QPoint(80, 24));
    EXPECT_EQ(tab().imprimir()->geometry(), QRect(704, 8, 20, 20));
    EXPECT_EQ(tab().web()->geometry(), QRect(730, 8, 20, 20));
    EXPECT_EQ(tab().speedButton3()->geometry(), QRect(756, 8, 20, 20));
    EXPECT_EQ(tab().truco()->geometry(), QRect(16, 48, 761, 367));
    EXPECT_EQ(tab().label(26)->geometry().top(), 416);
    EXPECT_EQ(tab().label(26)->geometry().right() + 1, 776);
    EXPECT_FALSE(tab().imprimir_truco()->isVisible());
    EXPECT_EQ(tab().imprimir_truco()->defaultBackground(), QColor(Qt::white));
}

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
};

class CheatTabKeys : public CheatTabTest, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(CheatTabKeys, OnlyEnterOpensTheCurrentRow)
{
    start();
    select("Doom", "PC");
    const qsizetype clicks = clicksPlayed();
    QTest::keyClick(list().trucos(), GetParam().key, GetParam().modifiers);
    EXPECT_EQ(tabShown(), GetParam().opens);
    EXPECT_EQ(tab().label(27)->text(), GetParam().opens ? "Doom" : "-");
    EXPECT_EQ(tab().label(28)->text(), GetParam().opens ? "PC" : "-");
    EXPECT_EQ(clicksPlayed(), clicks + (GetParam().opens ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Keys, CheatTabKeys,
    ::testing::Values(KeyCase { "Enter", Qt::Key_Return, Qt::NoModifier, true },
        KeyCase { "ShiftEnter", Qt::Key_Return, Qt::ShiftModifier, true },
        KeyCase { "ControlEnter", Qt::Key_Return, Qt::ControlModifier, true },
        KeyCase { "KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, true },
        KeyCase { "Space", Qt::Key_Space, Qt::NoModifier, false },
        KeyCase { "Letter", Qt::Key_D, Qt::NoModifier, false },
        KeyCase { "F5", Qt::Key_F5, Qt::NoModifier, false }),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(CheatTabTest, EnterOnAnEmptyListOnlyPlaysTheClick)
{
    start();
    list().buscar()->setText(QStringLiteral("no hay tal juego"));
    list().SpeedButton1Click();
    ASSERT_TRUE(list().tablaVisible().isEmpty());
    const qsizetype clicks = clicksPlayed();
    QTest::keyClick(list().trucos(), Qt::Key_Return);
    EXPECT_EQ(clicksPlayed(), clicks + 1);
    EXPECT_FALSE(tabShown());
    EXPECT_EQ(pages().currentWidget(), &list());
    EXPECT_TRUE(source().isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(CheatTabTest, CaptionKeepsFiftyCharacters)
{
    start();
    open(kFifty);
    EXPECT_EQ(pages().tabText(tabIndex()), fromCp1252(kFifty));
    EXPECT_EQ(pages().tabText(tabIndex()).size(), 50);
    open(kFiftyOne);
    EXPECT_EQ(pages().tabText(tabIndex()), fromCp1252(kFifty) + "...");
    EXPECT_EQ(tab().label(27)->text(), fromCp1252(kFiftyOne)); // the labels keep the whole name

    // A tab caption reads '&' as a shortcut mark; the name is shown as it is.
    open(kAmpersand);
    EXPECT_EQ(pages().tabText(tabIndex()), "Tom && Jerry");
}

TEST_F(CheatTabTest, ClosingHidesTheTabAndShowsTheList)
{
    start();
    open(kTekken);
    const QString shown = source();
    const qsizetype clicks = clicksPlayed();
    QTest::mouseClick(tab().speedButton3(), Qt::LeftButton);
    EXPECT_FALSE(tabShown());
    EXPECT_EQ(pages().currentWidget(), &list());
    EXPECT_EQ(clicksPlayed(), clicks + 1);
    EXPECT_EQ(source(), shown);
}

TEST_F(CheatTabTest, ShowingTheTabPaintsItInThePageColour)
{
    start();
    window().valores().pageColour = QColor(10, 20, 30); // the tab reads the program-wide value
    open(kTekken);
    EXPECT_EQ(tab().fondotruco()->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(tab().truco()->defaultBackground(), QColor(10, 20, 30));

    window().valores().pageColour = QColor(255, 204, 153);
    pages().setCurrentWidget(window().tabSheet(4));
    pages().setCurrentWidget(&tab());
    EXPECT_EQ(tab().fondotruco()->palette().color(QPalette::Window), QColor(255, 204, 153));
    EXPECT_EQ(tab().truco()->defaultBackground(), QColor(255, 204, 153));
    EXPECT_EQ(tab().label(27)->text(), "Tekken 3");
}

struct WebCase {
    const char* name;
    std::string game;
    const char* page;
};

class CheatTabWeb : public CheatTabTest, public ::testing::WithParamInterface<WebCase> { };

TEST_P(CheatTabWeb, OpensTheGamePageFromButtonAndLabel)
{
    start();
    open(GetParam().game);
    const QString address
        = QStringLiteral("http://www.quivandra.example/juego/%1.html").arg(QLatin1String(GetParam().page));
    const qsizetype clicks = clicksPlayed();
    QTest::mouseClick(tab().web(), Qt::LeftButton);
    QTest::mouseClick(tab().label(26), Qt::LeftButton);
    EXPECT_EQ(shell.opened, QStringList({ address, address }));
    EXPECT_EQ(clicksPlayed(), clicks + 2);
}

INSTANTIATE_TEST_SUITE_P(Games, CheatTabWeb,
    ::testing::Values(WebCase { "WorkedExample", kWorkedExample, "caballeros-del-ao-edicin-oro-245" },
        WebCase { "TwoSpaces", kTwoSpaces, "mario--kart-1004" },
        WebCase { "NoAllowedCharacters", kNothingAllowed, "-1005" },
        WebCase { "Apostrophe", "Street Fighter II': Special Champion Edition",
            "street-fighter-ii-special-champion-edition-24" }),
    [](const ::testing::TestParamInfo<WebCase>& info) { return std::string(info.param.name); });

TEST_F(CheatTabTest, PrintsTheShownCheatEvenWhenAnotherRowIsSelected)
{
    start();
    open(kTekken);
    select("Doom", "PC"); // selected in the list, not opened
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("truco.pdf"));
    tab().imprimir_truco()->setPrinterFactory([pdf] { return pdfPrinter(pdf); });
    const qsizetype clicks = clicksPlayed();

    QTest::mouseClick(tab().imprimir(), Qt::LeftButton);

    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(clicksPlayed(), clicks + 1);
    EXPECT_EQ(tab().imprimir_truco()->documentSource(),
        QStringLiteral("<h2>Juego: Tekken 3<br>(Plataforma: PlayStation)</h2>") + source()
            + QStringLiteral("<h2><a href=\"\">quivandra.example</a></h2></body>"));
    const QString text = pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Juego: Tekken 3 (Plataforma: PlayStation)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Personajes ocultos:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("quivandra.example"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Doom")));

    // The web page too belongs to the cheat on the tab.
    QTest::mouseClick(tab().web(), Qt::LeftButton);
    EXPECT_EQ(shell.opened, QStringList({ "http://www.quivandra.example/juego/tekken-3-2.html" }));
}

TEST_F(CheatTabTest, PrintingWithoutAPrinterIsReported)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    start();
    open(kTekken);
    QTest::mouseClick(tab().imprimir(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, RecordingMessageBoxes::Kind::Error);
    EXPECT_EQ(boxes.shown[0].text,
        "No hay ninguna impresora instalada. Instale una impresora para poder imprimir.");
}

TEST_F(CheatTabTest, LinksOfEveryViewerOpenOnlyWebAddresses)
{
    start();
    const QStringList addresses = { "http://www.quivandra.example/juego/doom-7.html",
        "https://tienda.example/?a=1&b=2", "HTTP://MAYUSCULAS.EXAMPLE/", "file:///etc/passwd",
        "/usr/bin/xterm", "mailto:alguien@example.org", "javascript:alert(1)", "", "juego/relativo.html",
        "ftp://ficheros.example/x" };
    for (HtmlViewer* viewer : { tab().truco(), window().recomendadoshtml(), window().publicidad() }) {
        shell.opened.clear();
        for (const QString& address : addresses)
            emit viewer->linkClicked(QUrl(address));
        EXPECT_EQ(shell.opened,
            QStringList({ "http://www.quivandra.example/juego/doom-7.html", "https://tienda.example/?a=1&b=2",
                "http://mayusculas.example/" }))
            << viewer->objectName().toStdString();
    }
}

TEST_F(CheatTabTest, AnOpeningErrorIsReportedAndLeavesTheTabAsItWas)
{
    start();
    open(kTekken);
    const QString shown = source();
    pages().setCurrentWidget(&list());
    const qsizetype clicks = clicksPlayed();

    bd.basedatos.close();
    open("Doom", "PC");

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, RecordingMessageBoxes::Kind::Error);
    EXPECT_FALSE(boxes.shown[0].text.isEmpty());
    EXPECT_EQ(pages().currentWidget(), &list());
    EXPECT_EQ(pages().tabText(tabIndex()), "Tekken 3");
    EXPECT_EQ(tab().label(27)->text(), "Tekken 3");
    EXPECT_EQ(tab().label(28)->text(), "PlayStation");
    EXPECT_EQ(tab().imprimir()->toolTip(), "Imprimir Tekken 3");
    EXPECT_EQ(source(), shown);
    EXPECT_EQ(clicksPlayed(), clicks);
    EXPECT_EQ(tab().trucoMostrado()->Juego, kTekken);
}

} // namespace
