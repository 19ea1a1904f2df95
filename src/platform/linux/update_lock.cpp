#include "platform/update_lock.h"
#include "platform/folders.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quivandra::platform {

UpdateLock::UpdateLock(const QString& lockFile)
{
    const QByteArray path = QFile::encodeName(lockFile);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return;
    // Every user's program takes the same lock: the file must stay open to them all.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
        ::fchmod(fd, 0666);
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
}

UpdateLock::~UpdateLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

QString updateLockFile()
{
    return dataFile(QStringLiteral("bloqueos/actualizacion"));
}

} // namespace quivandra::platform
