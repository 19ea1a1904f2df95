#include "window_fixture.h"

#include "app/shutdown.h"
#include "platform/folders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quivandra;
using namespace quivandra::test;

namespace {

using Names = std::vector<std::string>;

const Names kSortedGames = {"age of Empires II", "\xc1guila Roja", "Crash Bandicoot", "Doom", "Doom", "Doom",
                            "DOOM II", "Tekken 3", "Zelda: Ocarina of Time"};

class MainWindow : public ::testing::Test, public WindowFixture {
protected:
    ListTab& tab() { return *window().listTab(); }
    void start() { ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo); }
    void choosePlatform(int index)
    {
        QComboBox* combo = tab().plataformas_list();
        combo->setCurrentIndex(index);
        emit combo->activated(index); // as the user's choice delivers it
    }
    void typeSearch(const QString& text, bool enter = true)
    {
        tab().buscar()->clear();
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(tab().buscar(), text);
        else
            tab().buscar()->setText(text); // the test library types ASCII only
        if (enter)
            QTest::keyClick(tab().buscar(), Qt::Key_Return);
    }
    void clickTitle(int column)
    {
        QHeaderView* h = tab().trucos()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 20, 8));
    }
    int currentRow() { return tab().trucos()->currentIndex().row(); }
};

TEST_F(MainWindow, StartsWithTheWholeListSortedByGameAndEveryPlatform)
{
    start();
    EXPECT_EQ(gameColumn(tab()), kSortedGames);
    EXPECT_EQ(tab().fuente(), ListTab::Fuente::dtrucos);
    EXPECT_EQ(currentRow(), 0);
    QStringList platforms;
    for (int i = 0; i < tab().plataformas_list()->count(); ++i)
        platforms << tab().plataformas_list()->itemText(i);
    EXPECT_EQ(platforms,
              (QStringList{"Todas las plataformas", "PlayStation", "PC", "Nintendo 64", "Game Boy"}));
    EXPECT_EQ(tab().plataformas_list()->currentIndex(), 0);
    EXPECT_EQ(tab().buscar()->text(), "buscar...");
    EXPECT_EQ(tab().trucos()->model()->headerData(0, Qt::Horizontal), "JUEGO");
    EXPECT_EQ(tab().trucos()->model()->headerData(1, Qt::Horizontal), "PLATAFORMA");

    TPrincipal& w = window();
    EXPECT_FALSE(w.paginas()->isTabVisible(w.paginas()->indexOf(w.tabSheet(5))));
    EXPECT_EQ(w.paginas()->currentWidget(), w.tabSheet(1));
    EXPECT_EQ(registry->read("PRG_ver"), "2.1");
    EXPECT_EQ(w.label13()->text(), avisoLegal());
    // The intro sound plays once; the click sound is left as the current file.
    EXPECT_EQ(player.played(), QStringList{platform::dataFile("dat/intro.wav")});
    EXPECT_EQ(player.file(), platform::dataFile("dat/s1.wav"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(MainWindow, AnExistingProgramVersionIsKept)
{
    registry->write("PRG_ver", "2.0");
    start();
    EXPECT_EQ(registry->read("PRG_ver"), "2.0");
}

TEST_F(MainWindow, NarrowsByPlatformNameOrBothAndClears)
{
    start();
    const int clicksBefore = player.played().size();

    choosePlatform(2); // PC
    EXPECT_EQ(tab().fuente(), ListTab::Fuente::dtrucos_filtrados);
    EXPECT_EQ(gameColumn(tab()), (Names{"age of Empires II", "\xc1guila Roja", "Doom", "DOOM II"}));
    EXPECT_EQ(player.played().size(), clicksBefore); // choosing a platform alone plays no sound

    typeSearch("DOOM"); // capitals find small letters: only A to Z are lowered
    EXPECT_EQ(gameColumn(tab()), (Names{"Doom", "DOOM II"}));
    for (const CheatRow& r : tab().tablaVisible().rows())
        EXPECT_EQ(r.Plataforma, "PC");
    EXPECT_EQ(player.played().size(), clicksBefore + 1);

    choosePlatform(0); // all platforms, keeping the search text
    EXPECT_EQ(gameColumn(tab()), (Names{"Doom", "Doom", "Doom", "DOOM II"}));

    choosePlatform(4); // a platform without cheats, with the text still in the box
    EXPECT_TRUE(tab().tablaVisible().isEmpty());

    QTest::mouseClick(tab().quitarbusqueda(), Qt::LeftButton);
    EXPECT_EQ(tab().fuente(), ListTab::Fuente::dtrucos);
    EXPECT_EQ(tab().plataformas_list()->currentIndex(), 0);
    EXPECT_EQ(tab().buscar()->text(), "buscar...");
    EXPECT_EQ(gameColumn(tab()), kSortedGames);
    EXPECT_EQ(currentRow(), 0);
}

TEST_F(MainWindow, SearchTextRules)
{
    start();
    struct Case {
        QString typed;
        Names expected;
    };
    const Case cases[] = {
        {"ti", {"Zelda: Ocarina of Time"}},
        {"AGE OF", {"age of Empires II"}},
        {QString::fromUtf8("águila"), {}},        // an accented small letter is not an accented capital
        {QString::fromUtf8("Águila"), {"\xc1guila Roja"}},
        {"no existe", {}},
        {"o", {"age of Empires II", "\xc1guila Roja", "Crash Bandicoot", "Doom", "Doom", "Doom", "DOOM II",
               "Zelda: Ocarina of Time"}},
    };
    for (const Case& c : cases) {
        typeSearch(c.typed);
        EXPECT_EQ(gameColumn(tab()), c.expected) << c.typed.toStdString();
    }
    QTest::mouseClick(tab().quitarbusqueda(), Qt::LeftButton);
    typeSearch("crash", false); // no Enter: nothing happens yet
    EXPECT_EQ(tab().fuente(), ListTab::Fuente::dtrucos);
    QTest::mouseClick(tab().speedButton1(), Qt::LeftButton);
    EXPECT_EQ(gameColumn(tab()), Names{"Crash Bandicoot"});
}

TEST_F(MainWindow, PlaceholderOrEmptyBoxLeavesTheListAndSelectsTheBox)
{
    start();
    window().show();
    for (const QString& text : {QString("buscar..."), QString()}) {
        tab().buscar()->setText(text);
        QTest::mouseClick(tab().speedButton1(), Qt::LeftButton);
        EXPECT_EQ(tab().fuente(), ListTab::Fuente::dtrucos);
        EXPECT_EQ(gameColumn(tab()), kSortedGames);
        EXPECT_EQ(tab().buscar()->text(), "buscar...");
        EXPECT_EQ(tab().buscar()->selectedText(), "buscar...");
    }
    // A platform with the placeholder in the box: every cheat of that platform.
    choosePlatform(1);
    EXPECT_EQ(gameColumn(tab()), (Names{"Crash Bandicoot", "Doom", "Tekken 3"}));
    tab().buscar()->clear();
    choosePlatform(3);
    EXPECT_EQ(gameColumn(tab()), (Names{"Doom", "Zelda: Ocarina of Time"}));
    EXPECT_EQ(tab().buscar()->text(), "buscar...");
    choosePlatform(0); // all platforms, no search text: the full view
    EXPECT_EQ(tab().fuente(), ListTab::Fuente::dtrucos);
}

TEST_F(MainWindow, ProgramSelectionOfAPlatformRunsNoFilter)
{
    start();
    tab().plataformas_list()->setCurrentIndex(2);
    EXPECT_EQ(tab().fuente(), ListTab::Fuente::dtrucos);
}

TEST_F(MainWindow, TitleClicksFlipTheOneDirectionFlag)
{
    start();
    EXPECT_FALSE(window().valores().descending);
    EXPECT_EQ(tab().columnaMarcada(), 0);
    EXPECT_TRUE(tab().flechaArriba());

    clickTitle(0); // first click sorts descending
    EXPECT_TRUE(window().valores().descending);
    EXPECT_FALSE(tab().flechaArriba());
    Names reversed(kSortedGames.rbegin(), kSortedGames.rend());
    EXPECT_EQ(gameColumn(tab()), reversed);

    clickTitle(1); // the other column: the opposite direction of the previous sort
    EXPECT_FALSE(window().valores().descending);
    EXPECT_EQ(tab().columnaMarcada(), 1);
    EXPECT_TRUE(tab().flechaArriba());
    std::vector<std::string> platforms;
    for (const CheatRow& r : tab().tablaVisible().rows())
        platforms.push_back(r.Plataforma);
    EXPECT_TRUE(std::is_sorted(platforms.begin(), platforms.end(), [](const std::string& a, const std::string& b) {
        return listCollator().compare(fromCp1252(a), fromCp1252(b)) < 0;
    }));
    EXPECT_EQ(currentRow(), 0);

    // In a narrowed view, a new search sorts by game in the flag's current direction.
    clickTitle(1);
    EXPECT_TRUE(window().valores().descending);
    typeSearch("doom");
    EXPECT_EQ(gameColumn(tab()), (Names{"DOOM II", "Doom", "Doom", "Doom"}));
    clickTitle(0);
    EXPECT_FALSE(window().valores().descending);
    EXPECT_EQ(gameColumn(tab()), (Names{"Doom", "Doom", "Doom", "DOOM II"}));
    // Clearing shows the full view in the order its last sort left: by platform, descending.
    QTest::mouseClick(tab().quitarbusqueda(), Qt::LeftButton);
    std::vector<std::string> fullPlatforms;
    for (const CheatRow& r : tab().tablaVisible().rows())
        fullPlatforms.push_back(r.Plataforma);
    EXPECT_EQ(fullPlatforms, std::vector<std::string>(platforms.rbegin(), platforms.rend()));
}

TEST_F(MainWindow, LoadingTwiceKeepsEachCheatOnce)
{
    start();
    tab().cargarValoresBD();
    EXPECT_EQ(tab().tablaVisible().size(), kSortedGames.size());
}

TEST(MainWindowFatal, MissingOrBrokenDatabaseShowsTheFatalMessageOnly)
{
    enum class Damage { Missing, Junk, Truncated };
    for (Damage damage : {Damage::Missing, Damage::Junk, Damage::Truncated}) {
        WindowFixture f(damage == Damage::Truncated);
        const QString path = QString::fromStdString(TempDataFolder::databasePath());
        if (damage == Damage::Truncated) {
            // A real database cut short, as a full disk or a killed copy could leave it.
            f.bd.basedatos.close();
            QFile file(path);
            ASSERT_TRUE(file.resize(file.size() / 3));
        } else {
            QFile::remove(path);
        }
        if (damage == Damage::Junk) {
            QFile junk(path);
            ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
            junk.write("esto no es una base de datos");
        }
        EXPECT_EQ(f.window().FormCreate(), TPrincipal::Arranque::Fatal);
        ASSERT_EQ(f.boxes.shown.size(), 1);
        EXPECT_EQ(f.boxes.shown[0].kind, RecordingMessageBoxes::Kind::Error);
        EXPECT_EQ(f.boxes.shown[0].text, QString::fromUtf8("Ha ocurrido un error irrecuperable de aplicación\r"
                                                           "La reinstalación de la aplicación solucionará el problema."));
        EXPECT_FALSE(f.window().isVisible());
        EXPECT_TRUE(f.player.played().isEmpty()); // the sequence went no further
    }
}

// Another program (here the engine's own SQL tool) has the database open in the engine's
// exclusive mode: the program says so plainly, and starts normally once it is let go.
TEST(MainWindowFatal, DatabaseHeldByAnotherProgramGetsItsOwnMessage)
{
    WindowFixture f;
    QProcess holder;
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QString::fromLatin1(kTestDbUser),
                                          QStringLiteral("-password"), QString::fromLatin1(kTestDbPassword),
                                          QString::fromStdString(TempDataFolder::databasePath())});
    if (!holder.waitForStarted(5000))
        GTEST_SKIP() << "isql-fb is not installed";
    holder.write("SELECT 'abierta' FROM RDB$DATABASE;\n");
    QByteArray answer;
    for (int i = 0; i < 100 && !answer.contains("abierta"); ++i) {
        holder.waitForReadyRead(100);
        answer += holder.readAllStandardOutput();
    }
    ASSERT_TRUE(answer.contains("abierta")) << holder.readAllStandardError().toStdString();

    EXPECT_EQ(f.window().FormCreate(), TPrincipal::Arranque::Fatal);
    ASSERT_EQ(f.boxes.shown.size(), 1);
    EXPECT_EQ(f.boxes.shown[0].text, QString::fromUtf8("La colección de trucos está abierta por otro programa de este equipo.\r"
                                                       "Ciérrelo y vuelva a abrir Quivandra."));
    EXPECT_TRUE(f.player.played().isEmpty());

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    f.principal.reset();
    f.boxes.shown.clear();
    EXPECT_EQ(f.window().FormCreate(), TPrincipal::Arranque::Completo);
    EXPECT_TRUE(f.boxes.shown.empty());
}

TEST_F(MainWindow, MissingButtonListStartsNormally)
{
    QFile btns(platform::dataFile("btns.dat"));
    ASSERT_TRUE(btns.open(QIODevice::WriteOnly));
    btns.write("triangulo\r\ncirculo\r\n\r\nL1");
    btns.close();
    start();
    EXPECT_EQ(window().valores().buttons, (std::vector<std::string>{"triangulo", "circulo", "", "L1"}));
    QFile::remove(platform::dataFile("btns.dat"));
    WindowFixture other(false);
    EXPECT_EQ(other.window().FormCreate(), TPrincipal::Arranque::Completo);
    EXPECT_TRUE(other.window().valores().buttons.empty());
}

TEST_F(MainWindow, DueStartUpUpdateRunsBeforeTheListLoads)
{
    int runs = 0;
    window().actualizacionInicial = [&](TPrincipal& w) {
        ++runs;
        EXPECT_FALSE(w.bd().trucos.isOpen()); // the list is loaded after the update
    };
    for (const QString& uAct : {QString(), QString("Nunca"), QString("garbage")}) {
        registry->write("U_act", uAct);
        ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);
        EXPECT_EQ(gameColumn(tab()), kSortedGames) << uAct.toStdString();
        principal.reset();
        window().actualizacionInicial = [&](TPrincipal&) { ++runs; };
    }
    EXPECT_EQ(runs, 3);
    registry->write("U_act", QDate::currentDate().toString("dd/MM/yyyy"));
    ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);
    EXPECT_EQ(runs, 3);
}

TEST_F(MainWindow, ClosingIsRefusedWhileTheUpdateButtonIsDisabledAndCleansDat)
{
    start();
    window().show();
    QFile pic(platform::dataFile("dat/20261215103000123.gif"));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.close();
    window().actualizar()->setEnabled(false);
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(QFile::exists(pic.fileName()));
    window().actualizar()->setEnabled(true);
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(QFile::exists(pic.fileName()));
}

TEST(ShutDown, KeepsTheFourInstalledFilesInAnyCaseAndFolders)
{
    QTemporaryDir dir;
    const QStringList kept = {"b.gif", "INTRO.WAV", "S1.Wav", "s2.wav"};
    const QStringList removed = {"20261215.gif", "b.gif.bak", "s3.wav", "hp.thp", ".oculto", "intro.wav~"};
    for (const QString& name : kept + removed) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("carpeta");
    QFile inner(dir.filePath("carpeta/dentro.gif"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();

    borrarImagenesTemporales(dir.path());

    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : removed)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("carpeta/dentro.gif")));
}

TEST_F(MainWindow, SiteLinkOpensTheHomeAddress)
{
    start();
    window().Label23Click();
    EXPECT_EQ(shell.opened, QStringList{"http://www.quivandra.example/"});
}

} // namespace
