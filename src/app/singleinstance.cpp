#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {

const QByteArray kComeForward = QByteArrayLiteral("come-forward\n");
const QByteArray kCameForward = QByteArrayLiteral("came-forward\n");

QString runtimeFolder()
{
    // Read here rather than through QStandardPaths, which warns on standard error when
    // the variable is not set.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() || !QFileInfo(runtime).isDir() ? QDir::tempPath() : runtime;
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder)
{
    QDir().mkpath(dataFolder);
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    const QByteArray key = QCryptographicHash::hash((canonical.isEmpty() ? dataFolder : canonical).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    m_base = runtimeFolder() + QStringLiteral("/lumivex-") + QString::fromLatin1(key);
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError)
            return Outcome::Unknown;
        m_cameForward = askRunningAppToComeForward();
        return Outcome::Running;
    }
    // A socket left by a killed run would refuse the listen; the lock says it is unused.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine() == kComeForward && m_bringToFront)
                    m_bringToFront();
                socket->write(kCameForward);
                socket->disconnectFromServer();
            });
        }
    });
    m_server->listen(socketPath());
    return Outcome::First;
}

void SingleInstance::onLaterLaunch(std::function<void()> bringToFront)
{
    m_bringToFront = std::move(bringToFront);
}

bool SingleInstance::askRunningAppToComeForward()
{
    // The running app may have taken the lock a moment ago and not be listening yet. This
    // runs before any window of this launch exists, so waiting here holds nothing up.
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(500)) {
            socket.write(kComeForward);
            socket.flush();
            while (!socket.canReadLine() &&
                   socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            }
            return socket.readLine() == kCameForward;
        }
        QThread::msleep(50);
    }
    return false;
}
