// Program entry: splash, data module, single-instance check, main window, message loop.
#include "app/principal.h"
#include "app/splash.h"
#include "platform/instance_guard.h"
#include "platform/linux/canberra_wave_player.h"
#include "platform/linux/desktop_shell_opener.h"
#include "platform/linux/qt_message_boxes.h"
#include "platform/linux/settings_registry.h"
#include "store/tbd.h"

#include <QApplication>

using namespace quivandra;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::DesktopShellOpener shell;
    const Settings settings = Settings::builtIn();

    auto* splash = new TSplash(QString::fromStdString(settings.siteHost),
                               QString::fromStdString(settings.regionalSite), shell);
    splash->show();
    splash->repaint();
    QApplication::setApplicationName(QStringLiteral("Quivandra"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quivandra 2.1"));

    TBD bd(settings);

    // One running copy per program file: a second one brings the first forward and ends.
    platform::InstanceGuard instancias(QCoreApplication::applicationFilePath());
    if (!instancias.tryAcquire()) {
        instancias.activateRunningCopy();
        delete splash;
        return 0;
    }

    platform::SettingsRegistry informacion;
    platform::CanberraWavePlayer player;
    platform::QtMessageBoxes boxes;
    TPrincipal principal(bd, platform::Services{informacion, player, shell, boxes});
    QObject::connect(&instancias, &platform::InstanceGuard::activationRequested, &principal,
                     &TPrincipal::instanciasInstanceCreated);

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
