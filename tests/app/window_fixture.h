#pragma once

#include "app/principal.h"
#include "browser/list_tab.h"
#include "platform/linux/settings_registry.h"
#include "store/text_codec.h"
#include "support/db_fixture.h"
#include "support/recorders.h"

#include <QLocale>
#include <QTemporaryDir>

#include <memory>

namespace quivandra::test {

// A small collection whose names exercise the sorting and the search: accents, case, one game
// on three platforms, a platform without cheats, a cheat whose game is missing.
inline void fillCollection(TBD& bd)
{
    addGame(bd, 1, "Tekken 3");
    addGame(bd, 2, "Crash Bandicoot");
    addGame(bd, 3, "age of Empires II");
    addGame(bd, 4, "\xc1guila Roja");
    addGame(bd, 5, "Doom");
    addGame(bd, 6, "Zelda: Ocarina of Time");
    addGame(bd, 7, "DOOM II");
    addPlatform(bd, 10, "PlayStation");
    addPlatform(bd, 11, "PC");
    addPlatform(bd, 12, "Nintendo 64");
    addPlatform(bd, 13, "Game Boy");
    addCheat(bd, 1, 1, 10, "a");
    addCheat(bd, 2, 5, 11, "b");
    addCheat(bd, 3, 5, 10, "c");
    addCheat(bd, 4, 2, 10, "d");
    addCheat(bd, 5, 3, 11, "e");
    addCheat(bd, 6, 4, 11, "f");
    addCheat(bd, 7, 6, 12, "g");
    addCheat(bd, 8, 5, 12, "h");
    addCheat(bd, 9, 7, 11, "i");
    addCheat(bd, 10, 99, 11, "juego que no existe");
}

// The real main window on a temporary data folder and registry file, with recorders for what
// would leave the machine or wait for a person.
class WindowFixture {
public:
    explicit WindowFixture(bool fill = true)
    {
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        registry = std::make_unique<platform::SettingsRegistry>(configDir.filePath(QStringLiteral("Quivandra.ini")));
        if (fill) {
            TBD writer(testSettings());
            writer.conectar();
            fillCollection(writer);
        }
        // A recent update: the start-up update is not due.
        registry->write(QStringLiteral("U_act"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    }
    ~WindowFixture() { QLocale::setDefault(QLocale::c()); }

    TPrincipal& window()
    {
        if (!principal)
            principal = std::make_unique<TPrincipal>(bd, platform::Services{*registry, player, shell, boxes});
        return *principal;
    }

    TempDataFolder folder;
    QTemporaryDir configDir;
    std::unique_ptr<platform::SettingsRegistry> registry;
    RecordingWavePlayer player;
    RecordingShellOpener shell;
    RecordingMessageBoxes boxes;
    TBD bd{testSettings()};
    std::unique_ptr<TPrincipal> principal;
};

inline std::vector<std::string> gameColumn(const ListTab& tab)
{
    std::vector<std::string> out;
    for (const CheatRow& r : tab.tablaVisible().rows())
        out.push_back(r.Juego);
    return out;
}

} // namespace quivandra::test
