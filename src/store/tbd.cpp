#include "store/tbd.h"

#include "platform/downloads.h"
#include "platform/folders.h"

namespace quivandra {

std::vector<std::string> Explotar(std::string_view separator, std::string_view text)
{
    std::vector<std::string> pieces;
    if (separator.empty()) // callers always pass a fixed separator; never loop on an empty one
        return {std::string(text)};
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = text.find(separator, at);
        if (found == std::string_view::npos) {
            pieces.emplace_back(text.substr(at));
            return pieces;
        }
        pieces.emplace_back(text.substr(at, found - at));
        at = found + separator.size();
    }
}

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
