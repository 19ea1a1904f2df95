#include "server/server_fixture.h"
#include "app/principal.h"
#include "browser/list_tab.h"
#include "online/update_tab.h"
#include "platform/folders.h"
#include "platform/linux/settings_registry.h"
#include "support/db_fixture.h"
#include "support/recorders.h"

#include <QComboBox>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace quivandra;
using namespace quivandra::test;

namespace {

// The reference server on a free loopback port, answering from its own thread.
class RunningServer final {
public:
    explicit RunningServer(const QString& catalog)
        : m_server(server::ServerOptions{catalog, {}, "127.0.0.1", 0, "/quivandra/", "/", kUser, kPassword},
                   [](const std::string&) {})
    {
        m_port = m_server.bind();
        m_thread = std::thread([this] { m_server.run(); });
    }
    ~RunningServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

private:
    server::UpdateServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

class EndToEnd : public ::testing::Test {
protected:
    EndToEnd() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    ~EndToEnd() override { QLocale::setDefault(QLocale::c()); }

    Settings settingsFor(const std::string& password) const
    {
        Settings s = testSettings(server.base() + "quivandra/");
        const TextCipher cipher(s.keyText);
        s.httpUserCipher = cipher.encriptarCadena(kUser);
        s.httpPasswordCipher = cipher.encriptarCadena(password);
        s.imageHost = server.base();
        return s;
    }

    // Starts the real main window as the program does and gives the games it lists.
    std::set<std::string> startProgram(const std::string& password, TPrincipal::Arranque expected
                                                                       = TPrincipal::Arranque::Completo)
    {
        bd = std::make_unique<TBD>(settingsFor(password));
        window = std::make_unique<TPrincipal>(*bd, platform::Services{registry, player, shell, boxes});
        window->avisoVersion = nullptr;
        EXPECT_EQ(window->FormCreate(), expected);
        return listedGames();
    }

    std::set<std::string> listedGames() const
    {
        std::set<std::string> games;
        for (const CheatRow& r : window->listTab()->tablaVisible().rows())
            games.insert(r.Juego + " / " + r.Plataforma);
        return games;
    }

    CatalogFolder catalog;
    RunningServer server{catalog.path()};
    TempDataFolder folder; // an empty database with the schema
    QTemporaryDir config;
    platform::SettingsRegistry registry{config.filePath("Quivandra.ini")};
    RecordingWavePlayer player;
    RecordingShellOpener shell;
    RecordingMessageBoxes boxes;
    std::unique_ptr<TBD> bd;
    std::unique_ptr<TPrincipal> window;
};

const std::set<std::string> kCatalogCheats = {"Primero con \xf1 / PlayStation", "D\xe9" "cimo / PC",
                                              "Segundo / PC", "Tercero / PlayStation"};

TEST_F(EndToEnd, StartUpUpdateFillsAnEmptyCollectionAndATabUpdateAddsNewCheats)
{
    ASSERT_TRUE(registry.read("U_act").isEmpty());
    EXPECT_EQ(startProgram(kPassword), kCatalogCheats);
    EXPECT_FALSE(registry.read("U_act").isEmpty());
    EXPECT_TRUE(registry.read("DB_ver").startsWith("2.1."));
    EXPECT_TRUE(QFile::exists(platform::dataFile("btns/triangulo.gif")));
    EXPECT_TRUE(boxes.shown.isEmpty());

    // The operator adds a game and a cheat dated today; the tab's update brings them in.
    catalog.append("juegos.txt", "11\tNuevo juego\n");
    catalog.append("trucos.txt", "@truco juego=11 plataforma=2 fecha="
                                     + QDate::currentDate().toString(Qt::ISODate).toUtf8()
                                     + "\n<b>Nuevo</b> truco\n@fin\n");
    window->updateTab()->pausa = [](int) {};
    window->updateTab()->actualizarClick();
    std::set<std::string> expected = kCatalogCheats;
    expected.insert("Nuevo juego / PC");
    EXPECT_EQ(listedGames(), expected);
    EXPECT_TRUE(window->actualizar()->isEnabled());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(EndToEnd, AWrongPasswordLeavesTheCollectionAndStartsNormally)
{
    EXPECT_EQ(startProgram(kPassword), kCatalogCheats);
    const QString stamp = registry.read("U_act");
    window.reset();
    registry.write("U_act", "Nunca");

    EXPECT_EQ(startProgram("no es la clave"), kCatalogCheats);
    EXPECT_EQ(registry.read("U_act"), "Nunca");
    EXPECT_TRUE(boxes.shown.isEmpty());
    (void)stamp;
}

} // namespace
