#pragma once

#include <QString>

namespace quivandra::platform {

// The machine's common application-data folder, without a trailing separator. Asked anew on
// every call. On Linux the QUIVANDRA_COMMON_APPDATA variable relocates it (default /var/lib).
QString commonAppDataFolder();

// commonAppDataFolder() + "/Quivandra2.1".
QString dataFolder();

// A file of the data folder; relativeName uses "/" between folders ("dat/s1.wav").
QString dataFile(const QString& relativeName);

} // namespace quivandra::platform
