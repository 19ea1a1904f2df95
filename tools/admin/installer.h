#pragma once

#include "catalog/catalog.h"
#include "store/settings.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <vector>

namespace quivandra::admin {

// A failure of the tool, with a one-line message for the operator.
class AdminError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pictures and sounds of a data folder: dat/b.gif, dat/intro.wav, dat/s1.wav, dat/s2.wav and
// btns/NAME.gif for every button. `folder` must exist; each file is written whole or not at all.
void writeAssets(const QString& folder, const std::vector<std::string>& buttons);

// Stores the collection into the open database as an update would: names and texts enciphered,
// cheats numbered from 1 in catalog order, texts through the storing conversion.
void storeCatalog(const QString& databasePath, const catalog::Catalog& catalog, const Settings& settings);

struct InstallOptions {
    QString catalogFolder;
    bool force = false;
};

// Lays down the data folder with its database, files and the sample collection. The folder is
// built under a temporary sibling name and renamed into place only when complete; with `force`
// an existing folder is moved aside first and removed only after the new one stands.
void install(const InstallOptions& options, const Settings& settings);

} // namespace quivandra::admin
