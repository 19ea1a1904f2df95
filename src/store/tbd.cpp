#include "store/tbd.h"
#include "store/engine_sharing.h"

#include "platform/downloads.h"
#include "platform/folders.h"

#include <chrono>
#include <thread>

namespace quivandra {

namespace {
// About three seconds of waiting for another engine to let go before giving up.
constexpr int kInUseAttempts = 30;
} // namespace

TBD::TBD(Settings settings) : m_settings(std::move(settings)), m_encriptar(m_settings.keyText)
{
    consulta.setSql(kMainListQuery);
}

void TBD::conectar()
{
    conectar(platform::dataFile(QString::fromLatin1(kDatabaseFileName)).toStdString());
}

void TBD::conectar(const std::string& path)
{
    basedatos.close();
    const std::string user = desencriptar(m_settings.dbUserCipher);
    const std::string password = desencriptar(m_settings.dbPasswordCipher);
    // Another user's engine opens the lock files to everyone right after making them; one that
    // started a moment before us may not have done so yet.
    for (int attempt = 1;; ++attempt) {
        try {
            basedatos.open(path, user, password);
            break;
        } catch (const DbError& e) {
            if (!e.inUse() || attempt == kInUseAttempts)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    openLockFilesToOthers();
}

bool TBD::existeTruco(std::string_view juego, std::string_view plataforma)
{
    const std::string previous = consulta.sql();
    consulta.setSql("SELECT ID FROM TRUCO WHERE JUEGO = ? AND PLATAFORMA = ?");
    consulta.setParams({std::string(juego), std::string(plataforma)});
    consulta.openInConnectionReader();
    const bool found = !consulta.eof();
    consulta.setSql(previous);
    return found;
}

void TBD::DownloadURL_NOCache(const QString& url, const QString& fileName) const
{
    platform::Downloader().downloadNoCache(url, fileName);
}

} // namespace quivandra
