#include "platform/linux/desktop_shell_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace quivandra::platform {

void DesktopShellOpener::open(const QString& address)
{
    // A bare absolute path is a file, as the Windows shell takes it.
    const QUrl url = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address)
                                                          : QUrl(address, QUrl::TolerantMode);
    QDesktopServices::openUrl(url);
}

} // namespace quivandra::platform
