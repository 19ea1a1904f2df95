#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quivandra::catalog {

// Every text below is Windows-1252 bytes, as the update server sends them.
struct Game {
    std::int64_t id = 0;
    std::string name;
};

struct Platform {
    std::int64_t id = 0;
    std::string name;
};

struct Cheat {
    std::int64_t game = 0;
    std::int64_t platform = 0;
    QDate date; // when the cheat was published: a server answers u_act with the newer ones
    std::string html; // the server's form; the lines of its block joined with CR LF
};

struct Catalog {
    std::vector<Game> games; // in file order
    std::vector<Platform> platforms; // in file order
    std::vector<Cheat> cheats; // in file order: the order an update applies them in
    std::vector<std::string> buttons; // botones.txt, one name a line
};

// A fault in the catalog files; what() reads "file:line: what is wrong".
class CatalogError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kGamesFile = "juegos.txt";
inline constexpr const char* kPlatformsFile = "plataformas.txt";
inline constexpr const char* kButtonsFile = "botones.txt";
inline constexpr const char* kCheatsFile = "trucos.txt";

// Reads the four files of `folder` and checks them against each other.
Catalog readCatalog(const QString& folder);

// The same from texts already in memory (UTF-8); `folder` only names the files in errors.
Catalog parseCatalog(const QByteArray& games, const QByteArray& platforms, const QByteArray& buttons,
    const QByteArray& cheats, const QString& folder = QString());

// Button names that would collide with tags the cheat markup or plain HTML already uses.
bool isReservedButtonName(const std::string& name);

} // namespace quivandra::catalog
