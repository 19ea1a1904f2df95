#include "platform/update_lock.h"
#include "platform/folders.h"

#include <QFile>

#include <cerrno>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quivandra::platform {

UpdateLock::UpdateLock(const QString& lockFile, std::chrono::milliseconds patience)
{
    const QByteArray path = QFile::encodeName(lockFile);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return;
    // Every user's program takes the same lock: the file must stay open to them all.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
        ::fchmod(fd, 0666);
    // An update elsewhere ends within minutes (every request has its time-outs); a lock held
    // longer than the patience is not waited for, and the update goes ahead unguarded.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
