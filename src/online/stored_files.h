#pragma once

#include "platform/downloads.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace quivandra {

// Writes the whole text under a temporary name and renames it into place, so the file is either
// the old one or the new one. Throws std::runtime_error with the reason when it cannot.
void saveDataFile(const QString& path, std::string_view text);

// A button name from the server that may name a file inside "btns": not empty, and holding no
// "/", "\", "..", ":" or control character.
bool isSafeButtonName(std::string_view name);

// The data folder's file of a button picture: btns/<name>.gif.
QString buttonPicturePath(std::string_view name);

// Empties the button list and reads it again from btns.dat.
void reloadButtons(std::vector<std::string>& buttons);

// For each name of the list, in order, whose picture file is missing, downloads
// imageHost + "imagenes/botones/" + name + ".gif" into it. A failed download leaves no file and
// is tried again next time; unsafe names are skipped.
void downloadMissingButtons(const std::vector<std::string>& buttons, std::string_view imageHost,
    const platform::Downloader& downloader);

} // namespace quivandra
