#pragma once

#include "catalog/catalog.h"
#include "update-server/record_answers.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quivandra::server {

// The pages a catalog folder may hold besides the four files of the collection. Each is optional:
// the server answers 404 for a page the folder does not have.
inline constexpr const char* kRecommendedPage = "recomendados.html";
inline constexpr const char* kBannerPage = "publicidad.html";
inline constexpr const char* kVersionFile = "version.txt";

// Everything the server answers from one reading of the catalog folder, in the bytes it sends
// (Windows-1252). Never changed once built, so request threads share it freely.
struct Snapshot {
    std::vector<NamedRecord> games;
    std::vector<NamedRecord> platforms;
    CheatRecords cheats;
    std::string buttons; // botones.txt: one name a line, each line ended by CR LF
    std::set<std::string> buttonNames;
    std::map<std::string, QByteArray> pictures; // by button name; empty when served from a folder
    std::optional<std::string> recommended;
    std::optional<std::string> banner;
    std::optional<std::string> version;
};

// Builds the answers of a catalog folder. Pages are UTF-8 like the other files and are sent in
// Windows-1252; version.txt must be one line "version;address;". Throws catalog::CatalogError.
// `drawPictures` adds a GIF for each button (needs a QGuiApplication); `known` holds pictures
// drawn before, which are reused.
std::shared_ptr<const Snapshot> loadSnapshot(
    const QString& folder, bool drawPictures, const std::map<std::string, QByteArray>& known = {});

// The catalog folder as the server keeps it: read at start, read again as soon as one of its
// files has changed, so that an edit is served from the next request on. A faulty edit (or a
// file caught half-written) is reported once and the last good reading stays in service.
class ServedCatalog final {
public:
    using Log = std::function<void(const std::string& line)>;

    // Reads the folder now; a faulty catalog throws catalog::CatalogError.
    ServedCatalog(QString folder, bool drawPictures, Log log);

    // The reading to answer the current request from.
    std::shared_ptr<const Snapshot> current();

private:
    struct Stamp {
        bool exists = false;
        long long size = 0;
        long long modified = 0; // nanoseconds
        unsigned long long inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> stamps() const;

    const QString m_folder;
    const bool m_drawPictures;
    const Log m_log;
    std::mutex m_mutex;
    std::shared_ptr<const Snapshot> m_snapshot;
    std::vector<Stamp> m_loaded; // the files as they were when m_snapshot was read
    std::vector<Stamp> m_failed; // the files as they were when a reading last failed
};

} // namespace quivandra::server
