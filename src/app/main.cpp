// Program entry: splash, data module, single-instance check, main window, message loop.
#include "app/principal.h"
#include "app/splash.h"
#include "platform/folders.h"
#include "platform/instance_guard.h"
#include "platform/linux/canberra_wave_player.h"
#include "platform/linux/desktop_shell_opener.h"
#include "platform/linux/qt_message_boxes.h"
#include "platform/linux/settings_registry.h"
#include "store/engine_sharing.h"
#include "store/tbd.h"

#include <QApplication>
#include <QStandardPaths>

using namespace quivandra;

// Every path out of main deletes the splash itself, because it has no parent.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Before any database call: lets other users of the machine have the collection open too.
    {
        std::string why;
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // This runs before TBD is built, so it comes before any database call. A failure only logs
        // the reason and start-up goes on, with the collection then kept to this user; the engine
        // folder lies under the user's generic cache location.
        if (!shareEngine(platform::dataFile(QStringLiteral("bloqueos")).toStdString(),
                         (cache + QStringLiteral("/quivandra/motor")).toStdString(), why))
            qWarning("La colección no se compartirá con otros usuarios: %s", why.c_str());
    }
    platform::DesktopShellOpener shell;
    const Settings settings = Settings::builtIn();

    // The splash is repainted by hand because the event loop has not started yet.
    auto* splash = new TSplash(QString::fromStdString(settings.siteHost),
                               QString::fromStdString(settings.regionalSite), shell);
    splash->show();
    splash->repaint();
    QApplication::setApplicationName(QStringLiteral("Quivandra"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quivandra 2.1"));

    // This only builds the data module from the built-in settings; FormCreate connects it later.
    TBD bd(settings);

    // One running copy per program file: a second one brings the first forward and ends.
    platform::InstanceGuard instancias(QCoreApplication::applicationFilePath());
    if (!instancias.tryAcquire()) {
        // A second copy asks the running one to come forward, then ends with code 0 without
        // building a window.
        instancias.activateRunningCopy();
        delete splash;
        return 0;
    }

    platform::SettingsRegistry informacion;
    platform::CanberraWavePlayer player;
    platform::QtMessageBoxes boxes;
    TPrincipal principal(bd, platform::Services{informacion, player, shell, boxes});
    // When a later copy starts, the guard's signal raises this copy's main window.
    QObject::connect(&instancias, &platform::InstanceGuard::activationRequested, &principal,
                     &TPrincipal::instanciasInstanceCreated);

    // Only Fatal ends the program, with code 1; Detenido and Completo both go on to show the
    // window.
    if (principal.FormCreate() == TPrincipal::Arranque::Fatal) {
        delete splash;
        return 1;
    }
    splash->repaint();
    splash->hide();
    delete splash;

    principal.show();
    return app.exec();
}
