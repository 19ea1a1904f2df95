#include "platform/instance_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace quivandra::platform {

namespace {

const QByteArray activateMessage = QByteArrayLiteral("quivandra:activate\n");
constexpr int ioTimeoutMs = 2000;

QString defaultRuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString keyOf(const QString& programPath)
{
    const QByteArray hash = QCryptographicHash::hash(programPath.toLower().toUtf8(),
                                                     QCryptographicHash::Sha256);
    // Short enough that the socket path stays well inside the 108 bytes a Unix socket allows.
    return QStringLiteral("quivandra-") + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace

InstanceGuard::InstanceGuard(const QString& programPath, const QString& runtimeFolder,
                             QObject* parent)
    : QObject(parent),
      m_basePath((runtimeFolder.isEmpty() ? defaultRuntimeFolder() : runtimeFolder)
                 + QLatin1Char('/') + keyOf(programPath)),
      m_lock(std::make_unique<QLockFile>(lockFilePath()))
{
    // Age alone must never make a live copy's lock stale; a dead owner's lock still is.
    m_lock->setStaleLockTime(0);
}

InstanceGuard::~InstanceGuard()
{
    if (m_server)
        m_server->close();
    if (m_acquired)
        m_lock->unlock();
}

QString InstanceGuard::lockFilePath() const
{
    return m_basePath + QStringLiteral(".lock");
}

QString InstanceGuard::serverPath() const
{
    return m_basePath + QStringLiteral(".socket");
}

bool InstanceGuard::isAcquired() const
{
    return m_acquired;
}

bool InstanceGuard::tryAcquire()
{
    if (m_acquired)
        return true;
    QDir().mkpath(QFileInfo(m_basePath).absolutePath());
    if (m_lock->tryLock(0)) {
        m_acquired = true;
        listen();
        return true;
    }
    // Only a copy holding the lock refuses this one; a folder where no lock can be made must
    // not keep the program from starting.
    m_acquired = m_lock->error() != QLockFile::LockFailedError;
    return m_acquired;
}

void InstanceGuard::listen()
{
    // The lock is ours, so a socket file still there belongs to a copy that died.
    QLocalServer::removeServer(serverPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverPath()))
        return; // the guard still holds; only the bring-to-front notice is lost
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() < activateMessage.size())
                    return;
                const bool isActivation = socket->read(activateMessage.size()) == activateMessage;
                socket->disconnectFromServer();
                if (isActivation)
                    emit activationRequested();
            });
        }
    });
}

bool InstanceGuard::activateRunningCopy() const
{
    // The holder may have taken the lock a moment ago and not be listening yet.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        if (socket.waitForConnected(ioTimeoutMs)) {
            socket.write(activateMessage);
            const bool sent = socket.waitForBytesWritten(ioTimeoutMs);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace quivandra::platform
