#pragma once

#include "store/cheat_table.h"
#include "store/cipher.h"
#include "store/explotar.h"
#include "store/firebird.h"
#include "store/settings.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace quivandra {

inline constexpr const char* kMainListQuery =
    "SELECT T.ID AS Id, P.NOMBRE AS Plataforma, J.NOMBRE AS Juego, J.ID AS IDjuego FROM PLATAFORMA P "
    "INNER JOIN TRUCO T ON (P.ID = T.PLATAFORMA) INNER JOIN JUEGO J ON (J.ID = T.JUEGO)";
inline constexpr const char* kPlatformQuery = "SELECT ID,NOMBRE FROM PLATAFORMA";
inline constexpr const char* kCheatTextQuery = "SELECT TEXTO FROM TRUCO WHERE (ID = ID_TRUCO)";
inline constexpr const char* kDatabaseFileName = "jtusrapp.dll";


// The data module: the cipher, the connection, the one query and the two in-memory tables.
class TBD final {
public:
    explicit TBD(Settings settings);

    const Settings& settings() const { return m_settings; }

    std::string encriptarCadena(std::string_view text) const { return m_encriptar.encriptarCadena(text); }
    std::string desencriptar(std::string_view cipherText) const { return m_encriptar.desencriptar(cipherText); }
    const TextCipher& encriptar() const { return m_encriptar; }

    // The connect steps: the data folder's database file, the deciphered credentials.
    void conectar();
    // Same, on a database file named explicitly (tools and tests).
    void conectar(const std::string& path);

    // Whether a cheat exists for the game and platform numbers (decimal texts, bound as parameters).
    // The query's previous SQL text is put back afterwards.
    bool existeTruco(std::string_view juego, std::string_view plataforma);

    // Downloads the address into the file past every cache, whatever the answer's status.
    // An address that cannot be opened leaves the file as it was; a file that cannot be saved
    // throws std::runtime_error.
    void DownloadURL_NOCache(const QString& url, const QString& fileName) const;

    Connection basedatos;
    Query consulta{basedatos};
    CheatTable trucos;
    CheatTable trucos_filtrados;

private:
    Settings m_settings;
    TextCipher m_encriptar;
};

} // namespace quivandra
