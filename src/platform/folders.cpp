/*
 * Builds the program's data paths from the common folder, taken from QUIVANDRA_COMMON_APPDATA or
 * else /var/lib.
 */
#include "platform/folders.h"

#include <QDir>

namespace quivandra::platform {

QString commonAppDataFolder()
{
    QString folder = qEnvironmentVariable("QUIVANDRA_COMMON_APPDATA");
    if (folder.isEmpty())
        folder = QStringLiteral("/var/lib");
    // Trailing slashes are dropped, but a lone "/" is kept. For example, "/srv//" gives "/srv",
    // and dataFolder then gives "/srv/Quivandra2.1".
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString dataFolder()
{
    return commonAppDataFolder() + QStringLiteral("/Quivandra2.1");
}

QString dataFile(const QString& relativeName)
{
    return dataFolder() + QLatin1Char('/') + relativeName;
}

} // namespace quivandra::platform
