#include "online_fixture.h"

#include "platform/folders.h"
#include "viewer/html_viewer.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace quivandra;
using namespace quivandra::test;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QColor kVerde(0, 128, 0);
const QColor kRojo(255, 0, 0);

// What a pause of the run sees: the window's state in the middle of an update.
struct Durante {
    bool paginas;
    bool actualizar;
    bool refrescador;
    bool imagen;
    bool cierra;
};

class UpdateTabTest : public ::testing::Test, public OnlineFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);
        window().show();
        window().paginas()->setCurrentWidget(window().tabSheet(4));
        grabarPosiciones();
        enPausa = [this] {
            TPrincipal& w = window();
            durante.push_back({ w.paginas()->isEnabled(), w.actualizar()->isEnabled(),
                w.refrescador()->isActive(), tab().actualizando_img()->isVisible(), w.close() });
        };
    }

    void grabarPosiciones()
    {
        QObject::connect(
            tab().progreso(), &QProgressBar::valueChanged, [this](int v) { posiciones.push_back(v); });
    }

    void actualizar()
    {
        posiciones.clear();
        pausas.clear();
        durante.clear();
        QTest::mouseClick(window().actualizar(), Qt::LeftButton);
    }

    QLabel* label(int n) { return tab().label(n); }
    QString texto(int n) { return label(n)->isVisible() ? label(n)->text() : QStringLiteral("<oculto>"); }
    QColor color(int n) { return label(n)->palette().color(QPalette::WindowText); }
    static QString fila(const char* text) { return QStringLiteral("10:30:05: ") + QString::fromUtf8(text); }

    // After every run, whatever ended it.
    void expectClosingSteps()
    {
        TPrincipal& w = window();
        EXPECT_TRUE(w.paginas()->isEnabled());
        EXPECT_TRUE(w.actualizar()->isEnabled());
        EXPECT_FALSE(w.refrescador()->isActive());
        EXPECT_FALSE(tab().actualizando_img()->isVisible());
        for (const Durante& d : durante) {
            EXPECT_FALSE(d.paginas);
            EXPECT_FALSE(d.actualizar);
            EXPECT_TRUE(d.refrescador);
            EXPECT_TRUE(d.imagen);
            EXPECT_FALSE(d.cierra); // the main window refuses to close while it runs
        }
        EXPECT_TRUE(w.isVisible());
    }

    QStringList sonidos() { return player.played().mid(1); } // after the intro sound

    std::vector<int> posiciones;
    std::vector<Durante> durante;
};

TEST_F(UpdateTabTest, ShowingTheTabHidesTheRowsAndReadsTheStoredValues)
{
    registry->write("DB_ver", "2.1.0310");
    registry->write("U_act", "10/03/2024");
    window().paginas()->setCurrentWidget(window().tabSheet(1));
    window().paginas()->setCurrentWidget(window().tabSheet(4));
    EXPECT_EQ(label(6)->text(), "2.1");
    EXPECT_EQ(label(7)->text(), "2.1.0310");
    EXPECT_EQ(label(8)->text(), "10/03/2024");
    EXPECT_EQ(color(6), kRojo);
    for (int n : { 2, 9, 10, 12, 21, 15, 16, 17, 19, 22, 14 })
        EXPECT_FALSE(label(n)->isVisible()) << n;
    EXPECT_FALSE(tab().actualizando_img()->isVisible());
    EXPECT_EQ(tab().progreso()->value(), 0);
    EXPECT_EQ(window().actualizar()->text(), "Actualizar ahora");
    EXPECT_EQ(label(13)->text(), avisoLegal());
}

TEST_F(UpdateTabTest, AWholeRunShowsEveryRowAndReloadsTheLists)
{
    registry->write("DB_ver", "2.1.0310");
    window().paginas()->setCurrentWidget(window().tabSheet(1));
    window().paginas()->setCurrentWidget(window().tabSheet(4));
    server.setAnswer("/upd/update_juego.php?u_id=7", HttpAnswer::ok(registros({ { "8", "Metroid Prime" } })));
    server.setAnswer(
        "/upd/update_plataforma.php?u_id=13", HttpAnswer::ok(registros({ { "14", "GameCube" } })));
    server.setAnswer("/upd/update_truco.php?u_act=14/03/2024",
        HttpAnswer::ok(registros({ { "8", "14", "<b>Vidas</b>" }, { "1", "10", "nuevo texto" } })));
    server.setAnswer("/recomendados.html", HttpAnswer::ok("<p>Recomendados de hoy</p>"));
    server.setAnswer("/publicidad.html", HttpAnswer::ok("<p>Publicidad nueva</p>"));

    actualizar();

    const std::vector<std::pair<int, QString>> rows = {
        { 2, fila("Comprobando conexión a internet ...") },
        { 9, fila("Conectando al servidor ...") },
        { 10, fila("Descargando nuevos recomendados ...") },
        { 12, fila("Descargando nueva versión de base de trucos ...") },
        { 21, fila("Aplicando actualizaciones...") },
        { 14, QStringLiteral("Actualización terminada con éxito.") },
    };
    for (const auto& [n, text] : rows)
        EXPECT_EQ(texto(n), text) << n;
    for (int n : { 15, 16, 17, 19, 22 }) {
        EXPECT_EQ(texto(n), "LISTO") << n;
        EXPECT_EQ(color(n), kVerde) << n;
    }
    EXPECT_EQ(posiciones, (std::vector<int> { 5, 10, 20, 25, 35, 40, 45, 60, 70, 80, 100 }));
    EXPECT_EQ(pausas, (std::vector<int> { 500, 500, 500, 500, 500 }));
    EXPECT_EQ(durante.size(), 5u);
    expectClosingSteps();
    EXPECT_EQ(
        sonidos(), (QStringList { platform::dataFile("dat/s1.wav"), platform::dataFile("dat/s2.wav") }));
    EXPECT_EQ(player.file(), platform::dataFile("dat/s1.wav"));

    // Both pages went into their viewers; both lists show the new rows at once.
    EXPECT_TRUE(window().recomendadoshtml()->toPlainText().contains("Recomendados de hoy"));
    EXPECT_TRUE(window().publicidad()->toPlainText().contains("Publicidad nueva"));
    QComboBox* plataformas = window().listTab()->plataformas_list();
    EXPECT_EQ(plataformas->count(), 6);
    EXPECT_EQ(plataformas->itemText(5), "GameCube");
    EXPECT_EQ(plataformas->currentIndex(), 0);
    const auto games = gameColumn(*window().listTab());
    EXPECT_NE(std::find(games.begin(), games.end(), "Metroid Prime"), games.end());
    EXPECT_EQ(registry->read("DB_ver"), "2.1.0314");
    EXPECT_EQ(registry->read("U_act"), "14/03/2024");
    EXPECT_EQ(label(7)->text(), "2.1.0310"); // the top values wait for the tab to be shown again
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The tab's client sends the Content-Type header.
    EXPECT_TRUE(server.requests().last().head.contains("Content-Type: text/html\r\n"));

    if (const QByteArray dir = qgetenv("QUIVANDRA_SCREENSHOT_DIR"); !dir.isEmpty())
        window().grab().save(QString::fromLocal8Bit(dir) + "/quivandra-update-tab.png");
}

struct Fallo {
    const char* name;
    std::vector<HttpAnswer> checks; // the two connect.txt answers, in order
    bool recordsAnswer; // the record scripts answer (else 404)
    std::map<int, QString> texts; // labels after the run ("<oculto>": hidden)
    std::vector<int> positions;
    bool endSound;
    bool writesDate;
};

void PrintTo(const Fallo& f, std::ostream* os)
{
    *os << f.name;
}

class UpdateTabFailures : public UpdateTabTest, public ::testing::WithParamInterface<Fallo> { };

TEST_P(UpdateTabFailures, ShowWhereTheRunStopped)
{
    const Fallo& f = GetParam();
    for (const HttpAnswer& a : f.checks)
        server.enqueue(a);
    if (f.recordsAnswer) {
        server.setAnswer("/upd/update_juego.php?u_id=7", HttpAnswer::make(204, "No Content", ""));
        server.setAnswer("/upd/update_plataforma.php?u_id=13", HttpAnswer::ok(""));
        server.setAnswer("/upd/update_truco.php?u_act=13/03/2024", HttpAnswer::ok(""));
    }
    registry->write("U_act", "13/03/2024");
    registry->write("DB_ver", "2.1.0313");

    actualizar();

    for (const auto& [n, text] : f.texts)
        EXPECT_EQ(texto(n), text) << n;
    EXPECT_EQ(posiciones, f.positions);
    expectClosingSteps();
    const QStringList expectedSounds = f.endSound
        ? QStringList { platform::dataFile("dat/s1.wav"), platform::dataFile("dat/s2.wav") }
        : QStringList { platform::dataFile("dat/s1.wav") };
    EXPECT_EQ(sonidos(), expectedSounds);
    EXPECT_EQ(registry->read("U_act"), f.writesDate ? "14/03/2024" : "13/03/2024");
    EXPECT_EQ(registry->read("DB_ver"), "2.1.0313");
    EXPECT_TRUE(boxes.shown.isEmpty());
    for (int n : { 15, 16 }) {
        if (label(n)->isVisible()) {
            EXPECT_EQ(color(n), texto(n) == "LISTO" ? kVerde : kRojo) << n;
        }
    }
}

const QString kOculto = QStringLiteral("<oculto>");

INSTANTIATE_TEST_SUITE_P(Runs, UpdateTabFailures,
    ::testing::Values(Fallo { "FirstCheck", { HttpAnswer::make(500, "Internal Server Error", "") }, false,
                          { { 2, QStringLiteral("10:30:05: Comprobando conexión a internet ...") },
                              { 15, "FALLO" }, { 9, kOculto }, { 16, kOculto }, { 14, kOculto } },
                          { 5, 0 }, false, false },
        Fallo { "SecondCheck",
            { HttpAnswer::ok(""), HttpAnswer::make(302, "Found", "", { "Location: /otro" }) }, false,
            { { 15, "LISTO" }, { 9, QStringLiteral("10:30:05: Conectando al servidor ...") }, { 16, "FALLO" },
                { 10, kOculto }, { 17, kOculto }, { 14, kOculto } },
            { 5, 10, 0 }, true, false },
        // Every record fetch fails: each drops the bar to 0 until its next position.
        Fallo { "RecordFetches", {}, false,
            { { 15, "LISTO" }, { 16, "LISTO" }, { 17, "LISTO" }, { 19, "LISTO" }, { 22, "LISTO" },
                { 14, QStringLiteral("No hay actualizaciones disponibles en este momento.") } },
            { 5, 10, 20, 25, 35, 0, 40, 0, 45, 0, 60, 70, 80, 100 }, true, true },
        // Answers without records, 204 among them: no drop, nothing applied.
        Fallo { "NoRecords", {}, true,
            { { 19, "LISTO" }, { 22, "LISTO" },
                { 14, QStringLiteral("No hay actualizaciones disponibles en este momento.") } },
            { 5, 10, 20, 25, 35, 40, 45, 60, 70, 80, 100 }, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTabTest, ARunAfterAFailedOneShowsListoAgain)
{
    server.enqueue(HttpAnswer::make(500, "Internal Server Error", ""));
    actualizar();
    ASSERT_EQ(texto(15), "FALLO");
    actualizar();
    EXPECT_EQ(texto(15), "LISTO");
    EXPECT_EQ(color(15), kVerde);
    EXPECT_EQ(texto(16), "LISTO");
    EXPECT_EQ(color(16), kVerde);
    EXPECT_EQ(posiciones.back(), 100);
}

TEST_F(UpdateTabTest, AnUnguardedErrorIsReportedAndTheClosingStepsRun)
{
    registry->write("DB_ver", "2.1.0310");
    server.setAnswer(
        "/upd/update_juego.php?u_id=7", HttpAnswer::ok(registros({ { "8", "Metroid" }, { "x9", "Roto" } })));

    actualizar();

    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, RecordingMessageBoxes::Kind::Error);
    EXPECT_TRUE(boxes.shown[0].text.contains("x9")) << boxes.shown[0].text.toStdString();
    expectClosingSteps();
    EXPECT_EQ(texto(21), fila("Aplicando actualizaciones..."));
    EXPECT_EQ(texto(22), kOculto);
    EXPECT_EQ(texto(14), kOculto);
    EXPECT_EQ(posiciones.back(), 60);
    EXPECT_EQ(sonidos(), QStringList { platform::dataFile("dat/s1.wav") }); // no end sound
    EXPECT_EQ(registry->read("U_act"), kHoy);
    EXPECT_EQ(registry->read("DB_ver"), "2.1.0310");
    // The game before the bad record stays; the window can close again.
    bd->consulta.setSql("SELECT NOMBRE FROM JUEGO WHERE ID = 8");
    bd->consulta.open();
    ASSERT_FALSE(bd->consulta.eof());
    EXPECT_EQ(bd->desencriptar(bd->consulta.text(0)), "Metroid");
    bd->consulta.close();
    EXPECT_EQ(window().listTab()->plataformas_list()->count(), 5); // the lists were not reloaded
    EXPECT_TRUE(window().close());
}

} // namespace
