/*
 * Installs the shared data folder. The catalog is read, then everything is built in a staging
 * folder beside the target: artwork, sounds, the button list, a world-writable locks folder and a
 * new enciphered database filled from the catalog. The result is moved into place by rename. An
 * existing target is replaced only with force: it is renamed aside, the staging folder renamed in,
 * and the old folder deleted. If the second rename fails, the old folder is moved back. On any
 * throw, CreatedFolders and QTemporaryDir remove what was created.
 */
#include "admin/installer.h"

#include "admin/artwork.h"
#include "admin/sounds.h"
#include "platform/folders.h"
#include "store/cipher.h"
#include "store/firebird.h"
#include "store/tbd.h"
#include "viewer/markup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace quivandra::admin {

namespace {

const QString kFolderName = QStringLiteral("Quivandra2.1");

// Every failure here surfaces as AdminError.
[[noreturn]] void fail(const QString& message)
{
    throw AdminError(message.toStdString());
}

// QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write never
// leaves a partial file there.
void writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        fail(QStringLiteral("no se puede escribir %1: %2").arg(path, file.errorString()));
}

// mkpath creates missing parents and succeeds when the folder already exists.
void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        fail(QStringLiteral("no se puede crear la carpeta %1").arg(path));
}

// rename(2) does not cross filesystems, which is why the staging and aside folders are made inside
// the target's parent.
void renameFolder(const QString& from, const QString& to)
{
    // rename(2) moves the folder in one step; Qt's rename may fall back to copying.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("no se puede mover %1 a %2: %3")
                 .arg(from, to, QString::fromLocal8Bit(std::strerror(errno))));
}

// The outermost folder of `path` that does not exist yet, so that a failed install can take
// away exactly the folders it created; empty when `path` exists.
QString firstMissing(const QString& path)
{
    // Walks up while the path is missing. If only /a exists, /a/b/c visits c and b and returns
    // /a/b. It stops at the root.
    QString missing;
    for (QFileInfo info(path); !info.exists(); info = QFileInfo(info.absolutePath())) {
        missing = info.absoluteFilePath();
        if (info.isRoot())
            break;
    }
    return missing;
}

// Hidden name of the form ".Quivandra2.1-<stem>-<pid>", with -1, -2 and so on appended until it is
// unused.
QString freeSiblingName(const QString& parent, const QString& stem)
{
    const QString base = QStringLiteral("%1/.%2-%3-%4")
                             .arg(parent, kFolderName, stem)
                             .arg(QCoreApplication::applicationPid());
    QString name = base;
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = base + QLatin1Char('-') + QString::number(i);
    return name;
}

// Removes the folders an unfinished install created, unless it finished.
class CreatedFolders final {
public:
    // An empty root (everything already existed) means there is nothing to remove.
    explicit CreatedFolders(QString root)
        : m_root(std::move(root))
    {
    }
    // Runs during unwinding after fail, removing the whole created tree unless keep() was called.
    ~CreatedFolders()
    {
        if (!m_keep && !m_root.isEmpty())
            QDir(m_root).removeRecursively();
    }
    CreatedFolders(const CreatedFolders&) = delete;
    CreatedFolders& operator=(const CreatedFolders&) = delete;
    void keep() { m_keep = true; }

private:
    QString m_root;
    bool m_keep = false;
};

// CR becomes a space and LF becomes "; ", then whitespace is collapsed, so "a\r\nb" becomes "a ;
// b".
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QStringLiteral("; "));
    return text.simplified();
}

} // namespace

// Writes the banner and three sounds under dat, and one GIF per name under btns.
void writeAssets(const QString& folder, const std::vector<std::string>& buttons)
{
    makeFolder(folder + QStringLiteral("/dat"));
    makeFolder(folder + QStringLiteral("/btns"));
    writeFile(folder + QStringLiteral("/dat/b.gif"), bannerGif());
    writeFile(folder + QStringLiteral("/dat/intro.wav"), introSound());
    writeFile(folder + QStringLiteral("/dat/s1.wav"), clickSound());
    writeFile(folder + QStringLiteral("/dat/s2.wav"), endSound());
    for (const std::string& name : buttons)
        writeFile(folder + QStringLiteral("/btns/") + QString::fromLatin1(name) + QStringLiteral(".gif"),
            buttonGif(name));
}

// Inserts games, then platforms, then cheats, one statement each, with names and texts enciphered.
// Cheat ids are renumbered from 1 in catalog order, and texts go through convertirTextoTruco
// first.
void storeCatalog(const QString& databasePath, const catalog::Catalog& catalog, const Settings& settings)
{
    TBD bd(settings);
    bd.conectar(QFile::encodeName(databasePath).toStdString());
    Query& q = bd.consulta;
    for (const catalog::Game& game : catalog.games) {
        q.setSql("INSERT INTO JUEGO (ID, NOMBRE) VALUES (?, ?)");
        q.setParams({ game.id, bd.encriptarCadena(game.name) });
        q.execute();
    }
    for (const catalog::Platform& platform : catalog.platforms) {
        q.setSql("INSERT INTO PLATAFORMA (ID, NOMBRE) VALUES (?, ?)");
        q.setParams({ platform.id, bd.encriptarCadena(platform.name) });
        q.execute();
    }
    std::int64_t id = 0;
    for (const catalog::Cheat& cheat : catalog.cheats) {
        q.setSql("INSERT INTO TRUCO (ID, JUEGO, PLATAFORMA, TEXTO) VALUES (?, ?, ?, ?)");
        q.setParams(
            { ++id, cheat.game, cheat.platform, bd.encriptarCadena(convertirTextoTruco(cheat.html)) });
        q.execute();
    }
    bd.basedatos.close();
}

void install(const InstallOptions& options, const Settings& settings)
{
    catalog::Catalog catalog;
    try {
        // Catalog errors are reported as AdminError with the same message.
        catalog = catalog::readCatalog(options.catalogFolder);
    } catch (const catalog::CatalogError& e) {
        fail(QString::fromStdString(e.what()));
    }

    const QString target = QFileInfo(platform::dataFolder()).absoluteFilePath();
    const QString parent = QFileInfo(target).absolutePath();
    const QString database = target + QLatin1Char('/') + QString::fromLatin1(kDatabaseFileName);
    // Without force an existing target is refused, with a more specific message when it already
    // holds a database.
    if (QFileInfo::exists(target) && !options.force) {
        if (QFileInfo::exists(database))
            fail(QStringLiteral("ya hay una base de datos en %1; use --force para reemplazarla")
                     .arg(database));
        fail(QStringLiteral("la carpeta %1 ya existe; use --force para reemplazarla").arg(target));
    }

    // Missing ancestors are recorded before makeFolder creates them, so a failure removes exactly
    // those.
    CreatedFolders created(firstMissing(parent));
    makeFolder(parent);
    // Staged in the target's own parent so the final rename stays within one filesystem.
    // QTemporaryDir deletes the folder on failure until setAutoRemove(false).
    QTemporaryDir staging(parent + QStringLiteral("/.") + kFolderName + QStringLiteral("-nueva-XXXXXX"));
    if (!staging.isValid())
        fail(QStringLiteral("no se puede escribir en %1: %2").arg(parent, staging.errorString()));

    writeAssets(staging.path(), catalog.buttons);
    QByteArray buttonList;
    // One button name per line, each ended by CRLF.
    for (const std::string& name : catalog.buttons)
        buttonList += QByteArray::fromStdString(name) + "\r\n";
    writeFile(staging.path() + QStringLiteral("/btns.dat"), buttonList);
    // Where the engines of every user's program meet; open to all like /tmp.
    const QString locks = staging.path() + QStringLiteral("/bloqueos");
    makeFolder(locks);
    // 01777: sticky bit plus read, write and search for everyone, as on /tmp.
    if (::chmod(QFile::encodeName(locks).constData(), 01777) != 0)
        fail(QStringLiteral("no se puede abrir %1 a todos los usuarios").arg(locks));

    const QString stagedDatabase = staging.path() + QLatin1Char('/') + QString::fromLatin1(kDatabaseFileName);
    try {
        // The database is created with the deciphered user and password. Any DbError from creation
        // or filling is turned into a one-line message.
        const TextCipher cipher(settings.keyText);
        Connection::createDatabase(QFile::encodeName(stagedDatabase).toStdString(),
            cipher.desencriptar(settings.dbUserCipher), cipher.desencriptar(settings.dbPasswordCipher));
        storeCatalog(stagedDatabase, catalog, settings);
    } catch (const DbError& e) {
        fail(QStringLiteral("no se puede crear la base de datos: %1")
                 .arg(oneLine(QString::fromLocal8Bit(e.what()))));
    }

    // Every user of the machine reads the shared folder.
    QFile::setPermissions(staging.path(),
        QFile::permissions(staging.path()) | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);

    // No existing target: a single rename. After it the staging path is gone, so auto-removal is
    // turned off and the created folders kept.
    if (!QFileInfo::exists(target)) {
        renameFolder(staging.path(), target);
        staging.setAutoRemove(false);
        created.keep();
        return;
    }
    // Replacement: the old folder moves to a hidden sibling named with "anterior".
    const QString aside = freeSiblingName(parent, QStringLiteral("anterior"));
    renameFolder(target, aside);
    try {
        renameFolder(staging.path(), target);
    } catch (const AdminError&) {
        renameFolder(aside, target);
        throw;
    }
    staging.setAutoRemove(false);
    created.keep();
    // By now the new folder is in place and kept; only the leftover old copy is reported.
    if (!QDir(aside).removeRecursively())
        fail(QStringLiteral("instalado, pero no se pudo borrar la carpeta anterior %1").arg(aside));
}

} // namespace quivandra::admin
