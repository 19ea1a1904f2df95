#pragma once

#include <QString>

#include <chrono>

namespace quivandra::platform {

// Held while a program updates the shared collection, so that programs of several users of the
// machine update it one after the other instead of at once. The constructor waits for the lock
// up to `patience`; when the lock file cannot be opened or the wait runs out it holds nothing
// and the update goes ahead unguarded.
class UpdateLock final {
public:
    explicit UpdateLock(const QString& lockFile, std::chrono::milliseconds patience = std::chrono::minutes(10));
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The lock file of the data folder's collection.
QString updateLockFile();

} // namespace quivandra::platform
