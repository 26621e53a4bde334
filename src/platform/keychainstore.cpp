#include "keychainstore.h"

#include "bundleinfo.h"
#include "console.h"
#include "core/sharedinstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <functional>

#include <qt6keychain/keychain.h>

#include <sys/stat.h>

namespace {

// QtKeychain's jobs are asynchronous and need an event loop. They run on one private
// thread of ours so that callers can wait for them without spinning a nested event loop
// on their own thread (which would let unrelated events run in the middle of a read).
class KeychainThread {
public:
    static KeychainThread& instance()
    {
        static KeychainThread thread;
        return thread;
    }

    template <typename Job, typename Setup, typename Finish>
    void run(const QString& service, Setup setup, Finish finish)
    {
        QSemaphore done;
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                auto* job = new Job(service);
                job->setAutoDelete(true);
                job->setInsecureFallback(false); // never QSettings in the clear
                setup(*job);
                QObject::connect(job, &QKeychain::Job::finished, job, [&](QKeychain::Job* finished) {
                    finish(*static_cast<Job*>(finished));
                    done.release();
                });
                job->start();
            },
            Qt::QueuedConnection);
        done.acquire();
    }

private:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("keychain"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    ~KeychainThread()
    {
        QMetaObject::invokeMethod(
            m_context, [ctx = m_context] { delete ctx; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QThread m_thread;
    QObject* m_context = nullptr;
};

class SecretServiceBackend final : public KeychainBackend {
public:
    Read read(const QString& service, const QString& key) override
    {
        Read result;
        KeychainThread::instance().run<QKeychain::ReadPasswordJob>(
            service, [&](QKeychain::ReadPasswordJob& job) { job.setKey(key); },
            [&](QKeychain::ReadPasswordJob& job) {
                switch (job.error()) {
                case QKeychain::NoError:
                    result.status = ReadStatus::Found;
                    result.data = job.binaryData();
                    break;
                case QKeychain::EntryNotFound:
                    result.status = ReadStatus::NotFound;
                    break;
                default:
                    result.status = ReadStatus::Failed;
                    result.error = job.errorString();
                    break;
                }
            });
        return result;
    }

    KeychainWriteResult write(const QString& service, const QString& key, const QByteArray& data) override
    {
        KeychainWriteResult result;
        KeychainThread::instance().run<QKeychain::WritePasswordJob>(
            service,
            [&](QKeychain::WritePasswordJob& job) {
                job.setKey(key);
                job.setBinaryData(data);
            },
            [&](QKeychain::WritePasswordJob& job) {
                result = job.error() == QKeychain::NoError ? KeychainWriteResult::success()
                                                           : KeychainWriteResult::failed(job.errorString());
            });
        return result;
    }

    KeychainWriteResult remove(const QString& service, const QString& key) override
    {
        KeychainWriteResult result;
        KeychainThread::instance().run<QKeychain::DeletePasswordJob>(
            service, [&](QKeychain::DeletePasswordJob& job) { job.setKey(key); },
            [&](QKeychain::DeletePasswordJob& job) {
                const bool ok = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
                result = ok ? KeychainWriteResult::success() : KeychainWriteResult::failed(job.errorString());
            });
        return result;
    }
};

// The fallback for machines without a Secret Service: one JSON file, readable and
// writable by the owner only, replaced atomically on every write.
class FileBackend final : public KeychainBackend {
public:
    explicit FileBackend(QString path)
        : m_path(std::move(path))
    {}

    Read read(const QString& service, const QString& key) override
    {
        QMutexLocker lock(&m_mutex);
        QJsonObject all;
        QString error;
        if (!load(all, error))
            return {ReadStatus::Failed, {}, error};
        const QJsonValue value = all.value(service).toObject().value(key);
        if (!value.isString())
            return {ReadStatus::NotFound, {}, {}};
        return {ReadStatus::Found, QByteArray::fromBase64(value.toString().toLatin1()), {}};
    }

    KeychainWriteResult write(const QString& service, const QString& key, const QByteArray& data) override
    {
        return update(service,
                      [&](QJsonObject& items) { items.insert(key, QString::fromLatin1(data.toBase64())); });
    }

    KeychainWriteResult remove(const QString& service, const QString& key) override
    {
        return update(service, [&](QJsonObject& items) { items.remove(key); });
    }

private:
    // Reads the file, changes the items of one service and writes the file back whole.
    KeychainWriteResult update(const QString& service, const std::function<void(QJsonObject&)>& change)
    {
        QMutexLocker lock(&m_mutex);
        QJsonObject all;
        QString error;
        if (!load(all, error))
            return KeychainWriteResult::failed(error);
        QJsonObject items = all.value(service).toObject();
        change(items);
        all.insert(service, items);
        return save(all);
    }

    bool load(QJsonObject& all, QString& error) const
    {
        QFile file(m_path);
        if (!file.exists())
            return true;
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString());
            return false;
        }
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            error = QStringLiteral("%1 is damaged: %2").arg(m_path, parseError.errorString());
            return false;
        }
        all = document.object();
        return true;
    }

    KeychainWriteResult save(const QJsonObject& all) const
    {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder))
            return KeychainWriteResult::failed(QStringLiteral("Cannot create %1").arg(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return KeychainWriteResult::failed(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
        if (!file.commit())
            return KeychainWriteResult::failed(file.errorString());
        return KeychainWriteResult::success();
    }

    QString m_path;
    QMutex m_mutex;
};

QString defaultFallbackPath()
{
    return BundleInfo::dataFolder() + QStringLiteral("/private/keychain.json");
}

} // namespace

bool secretServiceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString name = QStringLiteral("org.freedesktop.secrets");
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    const QDBusReply<QStringList> activatable = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.isValid() && activatable.value().contains(name);
}

std::shared_ptr<KeychainBackend> makeSecretServiceKeychainBackend()
{
    return std::make_shared<SecretServiceBackend>();
}

std::shared_ptr<KeychainBackend> makeFileKeychainBackend(const QString& filePath)
{
    return std::make_shared<FileBackend>(filePath);
}

namespace {
SharedInstance<KeychainBackend>& instance()
{
    static SharedInstance<KeychainBackend> shared([]() -> std::shared_ptr<KeychainBackend> {
        if (secretServiceReachable())
            return makeSecretServiceKeychainBackend();
        const QString path = defaultFallbackPath();
        Console::print(
            QStringLiteral("Warning: no Secret Service on the session bus; keeping keychain items in %1")
                .arg(path));
        return makeFileKeychainBackend(path);
    });
    return shared;
}
} // namespace

std::shared_ptr<KeychainBackend> KeychainStore::backend()
{
    return instance().get();
}

void KeychainStore::setBackendForTesting(std::shared_ptr<KeychainBackend> backend)
{
    instance().set(std::move(backend));
}

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{}

KeychainReadResult KeychainStore::get(const QString& key) const
{
    const KeychainBackend::Read read = backend()->read(m_service, key);
    switch (read.status) {
    case KeychainBackend::ReadStatus::NotFound:
        return KeychainReadResult::notFound();
    case KeychainBackend::ReadStatus::Failed:
        return KeychainReadResult::failed(read.error);
    case KeychainBackend::ReadStatus::Found:
        break;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(read.data);
    if (decoder.hasError())
        return KeychainReadResult::failed(
            QStringLiteral("The stored value of %1 is not UTF-8 text").arg(key));
    return KeychainReadResult::found(text);
}

KeychainWriteResult KeychainStore::set(const QString& value, const QString& key)
{
    return backend()->write(m_service, key, value.toUtf8());
}

KeychainWriteResult KeychainStore::remove(const QString& key)
{
    return backend()->remove(m_service, key);
}
