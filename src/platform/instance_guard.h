#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace quivandra::platform {

// One running copy per program file. Copies are told apart by the program's full path,
// compared without regard to letter case. The first copy takes the lock and listens; a later
// copy fails tryAcquire(), calls activateRunningCopy() and ends.
class InstanceGuard final : public QObject {
    Q_OBJECT
public:
    // runtimeFolder holds the lock file and the socket; empty means the user's runtime folder.
    explicit InstanceGuard(const QString& programPath, const QString& runtimeFolder = {},
                           QObject* parent = nullptr);
    ~InstanceGuard() override;

    // True for the one copy that holds the guard (again true when called twice by it).
    // A lock left by a copy that died is taken over. When no lock file can be made at all
    // the copy runs unguarded (true).
    bool tryAcquire();
    bool isAcquired() const;

    // Asks the copy that holds the guard to come to the front. False when none answered.
    bool activateRunningCopy() const;

    QString lockFilePath() const;
    QString serverPath() const;

signals:
    // A later copy asked this one to come to the front.
    void activationRequested();

private:
    void listen();

    QString m_basePath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_acquired = false;
};

} // namespace quivandra::platform
