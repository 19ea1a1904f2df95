/*
 * Builds the served form of a catalog folder and keeps it current. loadSnapshot() reads the four
 * collection files through catalog::readCatalog, writes each game, platform and cheat as an answer
 * record, draws or reuses button pictures, and converts the optional pages to Windows-1252.
 * ServedCatalog holds the latest good Snapshot behind a mutex. On each request it compares file
 * stamps (existence, size, nanosecond time, inode) of the watched files and rereads the folder
 * only when they differ from both the last good and the last failed state.
 */
#include "update-server/served_catalog.h"

#include "admin/artwork.h"
#include "store/text_codec.h"

#include <QFile>
#include <QStringDecoder>

#include <sys/stat.h>

namespace quivandra::server {

namespace {

using catalog::CatalogError;

// The files whose change makes the server read the folder again.
const char* const kWatchedFiles[] = { catalog::kGamesFile, catalog::kPlatformsFile, catalog::kButtonsFile,
    catalog::kCheatsFile, kRecommendedPage, kBannerPage, kVersionFile };

// Every catalog fault is raised as "label:line: message", the form CatalogError's users expect.
[[noreturn]] void fail(const QString& label, int line, const QString& what)
{
    throw CatalogError(QStringLiteral("%1:%2: %3").arg(label).arg(line).arg(what).toStdString());
}

QString pathOf(const QString& folder, const char* name)
{
    return folder + QLatin1Char('/') + QString::fromLatin1(name);
}

// A missing file gives nothing, and the caller leaves that page absent. A file that exists but
// cannot be opened is a fault.
std::optional<QByteArray> readOptional(const QString& folder, const char* name)
{
    QFile file(pathOf(folder, name));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogError(QStringLiteral("%1: no se puede leer: %2")
                               .arg(file.fileName(), file.errorString())
                               .toStdString());
    return file.readAll();
}

// A page as a person writes it (UTF-8, optional byte-order mark) in the bytes the client stores.
// Line breaks are kept as they are; the client normalises them itself.
std::string toServedText(const QByteArray& utf8, const QString& label)
{
    // A UTF-8 byte-order mark is dropped, so it is not converted into the served text.
    QByteArray content = utf8;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    std::string out;
    out.reserve(std::size_t(content.size()));
    int number = 0;
    for (const QByteArray& line : content.split('\n')) {
        ++number;
        // Each line is decoded on its own with a stateless decoder, so an error is reported with
        // the number of the line that holds it. A CR before the split point stays in the line.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(line);
        if (decoder.hasError())
            fail(label, number, QStringLiteral("el texto no es UTF-8 válido"));
        const std::string bytes = toCp1252(text);
        // A round trip through Windows-1252 that changes the text means some character has no
        // equivalent. The loop names the first such character with its code point. If no single
        // character fails, the generic message is raised instead.
        if (fromCp1252(bytes) != text) {
            for (QChar c : text)
                if (fromCp1252(toCp1252(QString(c))) != QString(c))
                    fail(label, number,
                        QStringLiteral("el carácter «%1» (U+%2) no existe en Windows-1252")
                            .arg(c)
                            .arg(c.unicode(), 4, 16, QLatin1Char('0')));
            fail(label, number, QStringLiteral("el texto no se puede pasar a Windows-1252"));
        }
        // Rejoins lines with the '\n' they were split on. A trailing newline in the file becomes
        // an empty last line, so it is kept too.
        if (number > 1)
            out += '\n';
        out += bytes;
    }
    return out;
}

// version.txt: one line "version;address;". The closing ";" is what keeps the client's line
// break off the address, so a file without it is refused rather than served subtly wrong.
std::string versionText(const QByteArray& utf8, const QString& label)
{
    std::string text = toServedText(utf8, label);
    // Trailing line breaks are dropped before the check. The client's own line break is then added
    // back as CR LF.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::size_t first = text.find(';');
    const std::size_t second = first == std::string::npos ? first : text.find(';', first + 1);
    const bool wellFormed = text.find_first_of("\r\n") == std::string::npos && first != std::string::npos
        && first > 0 && second != std::string::npos && second > first + 1 && second + 1 == text.size();
    if (!wellFormed)
        fail(label, 1, QStringLiteral("se espera una sola línea «versión;dirección;», con el «;» final"));
    return text + "\r\n";
}

} // namespace

std::shared_ptr<const Snapshot> loadSnapshot(
    const QString& folder, bool drawPictures, const std::map<std::string, QByteArray>& known)
{
    // readCatalog throws CatalogError on a faulty collection. Nothing below runs then, and no
    // partial snapshot is returned.
    const catalog::Catalog catalog = catalog::readCatalog(folder);
    auto snapshot = std::make_shared<Snapshot>();

    for (const catalog::Game& game : catalog.games)
        snapshot->games.push_back({ game.id, record({ std::to_string(game.id), game.name }) });
    for (const catalog::Platform& platform : catalog.platforms)
        snapshot->platforms.push_back(
            { platform.id, record({ std::to_string(platform.id), platform.name }) });
    for (const catalog::Cheat& cheat : catalog.cheats)
        snapshot->cheats.add(
            cheat.date, record({ std::to_string(cheat.game), std::to_string(cheat.platform), cheat.html }));
    for (const std::string& name : catalog.buttons) {
        snapshot->buttons += name + "\r\n";
        snapshot->buttonNames.insert(name);
        if (!drawPictures)
            continue;
        // A picture drawn for the previous reading is reused by name, so a reread only draws
        // buttons that are new.
        const auto it = known.find(name);
        snapshot->pictures.emplace(name, it != known.end() ? it->second : admin::buttonGif(name));
    }

    if (const auto page = readOptional(folder, kRecommendedPage))
        snapshot->recommended = toServedText(*page, pathOf(folder, kRecommendedPage));
    if (const auto page = readOptional(folder, kBannerPage))
        snapshot->banner = toServedText(*page, pathOf(folder, kBannerPage));
    if (const auto file = readOptional(folder, kVersionFile))
        snapshot->version = versionText(*file, pathOf(folder, kVersionFile));
    return snapshot;
}

// Stamps are taken before the first reading, so an edit made during it differs from m_loaded and
// is read at the next request.
ServedCatalog::ServedCatalog(QString folder, bool drawPictures, Log log)
    : m_folder(std::move(folder))
    , m_drawPictures(drawPictures)
    , m_log(std::move(log))
{
    m_loaded = stamps();
    m_snapshot = loadSnapshot(m_folder, m_drawPictures);
}

std::shared_ptr<const Snapshot> ServedCatalog::current()
{
    // The lock keeps concurrent requests from rereading at once; they wait and then get the new
    // snapshot.
    std::lock_guard lock(m_mutex);
    // Taken before reading, so that a change made while reading is seen by the next request.
    const std::vector<Stamp> now = stamps();
    // Matching m_failed means the same broken files are not reread and logged again on every
    // request. Any further change to them triggers a new attempt.
    if (now == m_loaded || now == m_failed)
        return m_snapshot;
    try {
        // Requests already holding the old shared_ptr keep answering from it. Only later calls of
        // current() see the replacement.
        m_snapshot = loadSnapshot(m_folder, m_drawPictures, m_snapshot->pictures);
        m_loaded = now;
        m_failed.clear();
        m_log("catálogo leído de nuevo: " + std::to_string(m_snapshot->games.size()) + " juegos, "
            + std::to_string(m_snapshot->platforms.size()) + " plataformas, "
            + std::to_string(m_snapshot->cheats.size()) + " trucos");
    } catch (const std::exception& e) {
        // The previous snapshot and m_loaded stay, so a later fix or a return to the old files is
        // detected again.
        m_failed = now;
        m_log(std::string("catálogo no válido, se sigue sirviendo el anterior: ") + e.what());
    }
    return m_snapshot;
}

std::vector<ServedCatalog::Stamp> ServedCatalog::stamps() const
{
    std::vector<Stamp> out;
    for (const char* name : kWatchedFiles) {
        struct stat info { };
        Stamp stamp;
        // A missing file keeps the default stamp, so its appearing or disappearing changes the
        // vector. The inode catches a file replaced by rename with the same size and time.
        if (::stat(QFile::encodeName(pathOf(m_folder, name)).constData(), &info) == 0) {
            stamp.exists = true;
            stamp.size = info.st_size;
            stamp.modified
                = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
            stamp.inode = info.st_ino;
        }
        out.push_back(stamp);
    }
    return out;
}

} // namespace quivandra::server
