#include "store/tbd.h"

#include "platform/downloads.h"
#include "platform/folders.h"

namespace quivandra {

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
    basedatos.open(path, desencriptar(m_settings.dbUserCipher), desencriptar(m_settings.dbPasswordCipher));
}

bool TBD::existeTruco(std::string_view juego, std::string_view plataforma)
{
    const std::string previous = consulta.sql();
    consulta.setSql("SELECT ID FROM TRUCO WHERE JUEGO = ? AND PLATAFORMA = ?");
    consulta.setParams({std::string(juego), std::string(plataforma)});
    consulta.open();
    const bool found = !consulta.eof();
    consulta.setSql(previous);
    return found;
}

void TBD::DownloadURL_NOCache(const QString& url, const QString& fileName) const
{
    platform::Downloader().downloadNoCache(url, fileName);
}

} // namespace quivandra
