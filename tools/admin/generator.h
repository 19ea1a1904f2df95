#pragma once

#include "store/settings.h"

#include <QString>

#include <cstdint>

namespace quivandra::admin {

struct GenerateOptions {
    int cheats = 100000;
    std::uint32_t seed = 2101;
    int textBytes = 600; // rough size of each cheat's markup
};

// Creates a new database at `databasePath` holding a synthetic collection for measurements:
// `cheats` cheats over a few thousand games (about one game per twenty cheats) and 30
// platforms, each game on several platforms, at most one cheat per game and platform, names of
// realistic lengths. Everything is enciphered with the settings' key, as an update stores it.
void generateCollection(const QString& databasePath, const Settings& settings, const GenerateOptions& options);

} // namespace quivandra::admin
