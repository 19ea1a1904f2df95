/*
 * Provides the database side of the tests. testSettings builds Settings whose credentials and
 * update server are enciphered with a fixed key. TempDataFolder points QUIVANDRA_COMMON_APPDATA at
 * a temporary folder and creates the database there. addGame, addPlatform and addCheat insert rows
 * through a connected TBD. databasePath resolves through platform::dataFile, so it names the
 * temporary file only while a TempDataFolder lives.
 */
#pragma once

#include "platform/folders.h"
#include "store/cipher.h"
#include "store/firebird.h"
#include "store/settings.h"
#include "store/tbd.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace quivandra::test {

inline constexpr const char* kTestKey = "Prueba12345";
inline constexpr const char* kTestDbUser = "QUIVANDRA";
inline constexpr const char* kTestDbPassword = "secreto";

// Settings of our own for tests: a fixed key text and credentials enciphered with it.
inline Settings testSettings(const std::string& updateServer = "http://127.0.0.1:1/")
{
    // Credentials are enciphered with the same key text stored in keyText, so they decipher with
    // it.
    const TextCipher cipher(kTestKey);
    Settings s;
    s.keyText = kTestKey;
    s.dbUserCipher = cipher.encriptarCadena(kTestDbUser);
    s.dbPasswordCipher = cipher.encriptarCadena(kTestDbPassword);
    s.httpUserCipher = cipher.encriptarCadena("usuario");
    s.httpPasswordCipher = cipher.encriptarCadena("clave");
    s.updateServerCipher = cipher.encriptarCadena(updateServer);
    s.imageHost = "http://127.0.0.1:1/";
    s.siteHome = "http://www.quivandra.example/";
    s.siteName = "www.quivandra.example";
    s.siteHost = "quivandra.example";
    s.regionalSite = "http://es.quivandra.example/";
    return s;
}

// A temporary common application-data folder holding Quivandra2.1/{btns,dat} and an empty
// database with the schema. QUIVANDRA_COMMON_APPDATA points at it while the object lives.
class TempDataFolder final {
public:
    explicit TempDataFolder(bool withDatabase = true)
    {
        // The old value and whether it was set are both kept, so the destructor can tell an empty
        // value from no variable at all.
        m_previous = qgetenv("QUIVANDRA_COMMON_APPDATA");
        m_hadPrevious = qEnvironmentVariableIsSet("QUIVANDRA_COMMON_APPDATA");
        // The variable is set before the platform::dataFile calls below, so the folders they name
        // fall under the temporary folder.
        qputenv("QUIVANDRA_COMMON_APPDATA", m_dir.path().toLocal8Bit());
        QDir().mkpath(platform::dataFile(QStringLiteral("btns")));
        QDir().mkpath(platform::dataFile(QStringLiteral("dat")));
        // The database is created with the same user and password that testSettings enciphers.
        if (withDatabase)
            Connection::createDatabase(databasePath(), kTestDbUser, kTestDbPassword);
    }
    ~TempDataFolder()
    {
        // The variable is restored in the body, before m_dir is destroyed and removes the folder.
        if (m_hadPrevious)
            qputenv("QUIVANDRA_COMMON_APPDATA", m_previous);
        else
            qunsetenv("QUIVANDRA_COMMON_APPDATA");
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    QString root() const { return m_dir.path(); }
    static std::string databasePath() { return platform::dataFile(QString::fromLatin1(kDatabaseFileName)).toStdString(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// Writes through the data module as an update does: names enciphered, every value bound.
inline void addGame(TBD& bd, int id, const std::string& name)
{
    bd.consulta.setSql("INSERT INTO JUEGO (ID, NOMBRE) VALUES (?, ?)");
    // The id is bound as a 64-bit integer and the name as its enciphered text; neither is spliced
    // into the SQL.
    bd.consulta.setParams({std::int64_t{id}, bd.encriptarCadena(name)});
    bd.consulta.execute();
}

inline void addPlatform(TBD& bd, int id, const std::string& name)
{
    bd.consulta.setSql("INSERT INTO PLATAFORMA (ID, NOMBRE) VALUES (?, ?)");
    bd.consulta.setParams({std::int64_t{id}, bd.encriptarCadena(name)});
    bd.consulta.execute();
}

inline void addCheat(TBD& bd, int id, int game, int platform, const std::string& markup)
{
    bd.consulta.setSql("INSERT INTO TRUCO (ID, JUEGO, PLATAFORMA, TEXTO) VALUES (?, ?, ?, ?)");
    bd.consulta.setParams({std::int64_t{id}, std::int64_t{game}, std::int64_t{platform}, bd.encriptarCadena(markup)});
    // A duplicate id, or a second cheat for the same game and platform, makes execute throw
    // DbError.
    bd.consulta.execute();
}

} // namespace quivandra::test
