#include "online_fixture.h"

#include "online/actualizando.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quivandra;
using namespace quivandra::test;

namespace {

// The dialog as the tests see it while it is shown.
struct Visto {
    const QWidget* dialogo = nullptr; // only compared: the dialog is freed when it has closed
    bool found = false;
    bool visible = false;
    bool modal = false;
    bool frameless = false;
    QSize size;
    QStringList labels;
    bool animates = false;
    bool mayClose = true;
    bool visibleAfterClose = false;
    bool visibleAfterEscape = false;
};

TActualizando* dialogoAbierto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TActualizando*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

class StartupUpdateTest : public ::testing::Test, public OnlineFixture {
protected:
    // Holds back the answer of the first request, so the worker is still busy while the test
    // looks at the dialog.
    void retener(int ms = 1500)
    {
        HttpAnswer slow = HttpAnswer::ok("ok");
        slow.cutAt = 0;
        slow.stallMs = ms;
        server.enqueue(slow);
    }

    // Looks at the dialog from inside its modal loop.
    void observar()
    {
        QTimer::singleShot(300, [this] {
            TActualizando* d = dialogoAbierto();
            if (!d)
                return;
            visto.found = true;
            visto.dialogo = d;
            visto.visible = d->isVisible();
            visto.modal = d->isModal();
            visto.frameless = d->windowFlags().testFlag(Qt::FramelessWindowHint);
            visto.size = d->size();
            for (int n : { 1, 3, 2, 23 })
                visto.labels << d->label(n)->text();
            const qint64 before = d->animacion()->pixmap().cacheKey();
            QTest::qWait(250);
            visto.animates = d->animacion()->pixmap().cacheKey() != before;
            visto.mayClose = d->FormCloseQuery();
            d->close(); // Alt+F4
            visto.visibleAfterClose = d->isVisible();
            QTest::keyClick(d, Qt::Key_Escape);
            visto.visibleAfterEscape = d->isVisible();
            if (const QByteArray dir = qgetenv("QUIVANDRA_SCREENSHOT_DIR"); !dir.isEmpty())
                d->grab().save(QString::fromLocal8Bit(dir) + "/quivandra-startup-dialog.png");
        });
    }

    Visto visto;
};

TEST_F(StartupUpdateTest, RunsBehindItsDialogWhichRefusesToCloseAndClosesItself)
{
    registry->write("U_act", kHace4Dias);
    server.setAnswer("/upd/update_juego.php?u_id=7", HttpAnswer::ok(registros({ { "8", "Metroid Prime" } })));
    server.setAnswer(
        "/upd/update_truco.php?u_act=10/03/2024", HttpAnswer::ok(registros({ { "8", "11", "Vidas" } })));
    retener();
    observar();

    ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);

    ASSERT_TRUE(visto.found);
    EXPECT_TRUE(visto.visible);
    EXPECT_TRUE(visto.modal);
    EXPECT_TRUE(visto.frameless);
    EXPECT_EQ(visto.size, QSize(300, 155));
    EXPECT_EQ(visto.labels,
        (QStringList { "Actualizando...", "La actualización puede tardar unos minutos",
            "Aguarde por favor...", "quivandra.example" }));
    EXPECT_TRUE(visto.animates);
    EXPECT_FALSE(visto.mayClose);
    EXPECT_TRUE(visto.visibleAfterClose);
    EXPECT_TRUE(visto.visibleAfterEscape);
    EXPECT_EQ(dialogoAbierto(), nullptr); // closed itself when the worker ended

    // The update ran before the list was loaded, and wrote both stamps.
    const auto games = gameColumn(*window().listTab());
    EXPECT_NE(std::find(games.begin(), games.end(), "Metroid Prime"), games.end());
    EXPECT_EQ(registry->read("U_act"), kHoy);
    EXPECT_EQ(registry->read("DB_ver"), "2.1.0314");
    EXPECT_TRUE(boxes.shown.isEmpty());
    // Its own client, with credentials and without Content-Type; no banner in the run.
    const QList<RecordedRequest> requests = server.requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].target, "/connect.txt");
    EXPECT_TRUE(requests[0].head.contains("Authorization: Basic dXN1YXJpbzpjbGF2ZQ==\r\n"));
    EXPECT_FALSE(requests[0].head.contains("Content-Type"));
    const QStringList targets = pedidos();
    const qsizetype banner = targets.indexOf("/publicidad.html");
    EXPECT_GT(banner, targets.indexOf("/upd/update_truco.php?u_act=10/03/2024")); // step 14, after the run
    EXPECT_EQ(targets.count("/publicidad.html"), 1);
}

TEST_F(StartupUpdateTest, AWorkerErrorIsShownThenTheDialogCloses)
{
    registry->write("U_act", "Nunca");
    server.setAnswer("/upd/update_juego.php?u_id=7", HttpAnswer::ok(registros({ { "abc", "Roto" } })));
    retener();
    observar();

    ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);

    EXPECT_TRUE(visto.found);
    EXPECT_FALSE(visto.mayClose);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].kind, RecordingMessageBoxes::Kind::Error);
    EXPECT_TRUE(boxes.shown[0].text.contains("abc")) << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].parent, visto.dialogo); // over the dialog
    EXPECT_EQ(dialogoAbierto(), nullptr);
    EXPECT_EQ(registry->read("U_act"), "Nunca");
    EXPECT_EQ(gameColumn(*window().listTab()).size(), 9u); // the program starts normally
}

TEST_F(StartupUpdateTest, AFailedConnectionClosesTheDialogWithoutAMessage)
{
    registry->write("U_act", kHace4Dias);
    // The second check of the start-up run also wants a 200.
    for (const HttpAnswer& second :
        { HttpAnswer::make(500, "Internal Server Error", ""), HttpAnswer::make(204, "No Content", "") }) {
        server.enqueue(HttpAnswer::ok(""));
        server.enqueue(second);
        principal.reset();
        ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);
        EXPECT_EQ(dialogoAbierto(), nullptr);
        EXPECT_TRUE(boxes.shown.isEmpty());
        EXPECT_EQ(registry->read("U_act"), kHace4Dias);
        EXPECT_EQ(pedidos().count("/recomendados.html"), 0);
    }
}

TEST_F(StartupUpdateTest, IsSkippedWhenNotDue)
{
    for (const char* date : { kHoy, "13/03/2024", "12/03/2024" }) {
        registry->write("U_act", date);
        principal.reset();
        ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);
    }
    EXPECT_EQ(pedidos().count("/connect.txt"), 0);
    registry->write("U_act", kHace4Dias);
    principal.reset();
    ASSERT_EQ(window().FormCreate(), TPrincipal::Arranque::Completo);
    EXPECT_EQ(pedidos().count("/connect.txt"), 2);
}

} // namespace
