#include "keychainstore.h"

#include "bundleinfo.h"
#include "console.h"
#include "core/sharedinstance.h"
#include "keptfile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include <qt6keychain/keychain.h>

#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<qint64>& answerTimeoutMs()
{
    // libsecret waits without end for a Secret Service that has stopped, or for the user at
    // an unlock prompt; QtKeychain's own requests stay queued behind such a one.
    static std::atomic<qint64> timeout{30'000};
    return timeout;
}

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// When waits for a store that does not answer end regardless of their own time-out: set
// at quit.
std::atomic<qint64>& giveUpAt()
{
    static std::atomic<qint64> at{std::numeric_limits<qint64>::max()};
    return at;
}

// An answer that another thread hands over; whoever waits may have given up on it.
template <typename Result> struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Result> value;

    void give(Result result)
    {
        std::lock_guard lock(mutex);
        value = std::move(result);
        ready.notify_all();
    }

    // Nothing when the store did not answer in time, or the app is quitting.
    std::optional<Result> wait()
    {
        const qint64 deadline = nowMs() + answerTimeoutMs().load();
        std::unique_lock lock(mutex);
        while (!value) {
            const qint64 now = nowMs();
            if (now >= deadline || now >= giveUpAt().load())
                return std::nullopt;
            // Short slices, so that a give-up at quit is seen at once.
            ready.wait_for(lock, std::chrono::milliseconds(20));
        }
        return value;
    }
};

// QtKeychain's jobs are asynchronous and need an event loop. They run on one private
// thread of ours; the keychain worker waits for their answers, each for a bounded time.
class KeychainThread {
public:
    static KeychainThread& instance()
    {
        static KeychainThread thread;
        return thread;
    }

    template <typename Job, typename Result>
    std::optional<Result> ask(const QString& service, std::function<void(Job&)> setup,
                              std::function<Result(Job&)> finish)
    {
        auto answer = std::make_shared<Answer<Result>>();
        QMetaObject::invokeMethod(
            m_context,
            [context = m_context, service, setup = std::move(setup), finish = std::move(finish), answer] {
                // Owned by the context too: a job the store never answers goes with it.
                auto* job = new Job(service, context);
                job->setAutoDelete(true);
                job->setInsecureFallback(false); // never QSettings in the clear
                setup(*job);
                QObject::connect(job, &QKeychain::Job::finished, job,
                                 [finish, answer](QKeychain::Job* finished) {
                                     answer->give(finish(*static_cast<Job*>(finished)));
                                 });
                job->start();
            },
            Qt::QueuedConnection);
        return answer->wait();
    }

private:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("keychain-dbus"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    ~KeychainThread()
    {
        // Its loop never waits for the store, so this returns at once.
        QMetaObject::invokeMethod(
            m_context, [ctx = m_context] { delete ctx; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QThread m_thread;
    QObject* m_context = nullptr;
};

// Whether the Secret Service holds an item for `key` in a locked collection. libsecret
// reports such an item as missing when it cannot unlock it (no prompt could be shown, or
// the user dismissed it); that is no answer about the item. Asked without unlocking.
bool lockedItemExists(const QString& service, const QString& key)
{
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes QtKeychain stores its items under.
    const QMap<QString, QString> attributes{{QStringLiteral("user"), key},
                                            {QStringLiteral("server"), service}};
    search << QVariant::fromValue(attributes);
    const qint64 timeout = answerTimeoutMs().load();
    QDBusPendingCall call =
        QDBusConnection::sessionBus().asyncCall(search, int(std::min<qint64>(timeout, INT_MAX)));
    const qint64 deadline = nowMs() + timeout;
    while (!call.isFinished()) {
        if (nowMs() >= deadline || nowMs() >= giveUpAt().load())
            return true; // no answer: nothing is known of the item
        QThread::msleep(10);
    }
    const QDBusMessage reply = call.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
}

class SecretServiceBackend final : public KeychainBackend {
public:
    SecretServiceBackend() { qDBusRegisterMetaType<QMap<QString, QString>>(); }

    Read read(const QString& service, const QString& key) override
    {
        const std::optional<Read> answer = KeychainThread::instance().ask<QKeychain::ReadPasswordJob, Read>(
            service, [key](QKeychain::ReadPasswordJob& job) { job.setKey(key); },
            [](QKeychain::ReadPasswordJob& job) -> Read {
                switch (job.error()) {
                case QKeychain::NoError:
                    return {ReadStatus::Found, job.binaryData(), {}};
                case QKeychain::EntryNotFound:
                    return {ReadStatus::NotFound, {}, {}};
                default:
                    return {ReadStatus::Failed, {}, job.errorString()};
                }
            });
        if (!answer)
            return {ReadStatus::Failed, {}, noAnswer()};
        if (answer->status == ReadStatus::NotFound && lockedItemExists(service, key))
            return {ReadStatus::Failed, {}, QStringLiteral("The keychain holding the item is locked.")};
        return *answer;
    }

    KeychainWriteResult write(const QString& service, const QString& key, const QByteArray& data) override
    {
        const auto answer = KeychainThread::instance().ask<QKeychain::WritePasswordJob, KeychainWriteResult>(
            service,
            [key, data](QKeychain::WritePasswordJob& job) {
                job.setKey(key);
                job.setBinaryData(data);
            },
            [](QKeychain::WritePasswordJob& job) {
                return job.error() == QKeychain::NoError ? KeychainWriteResult::success()
                                                         : KeychainWriteResult::failed(job.errorString());
            });
        return answer.value_or(KeychainWriteResult::failed(noAnswer()));
    }

    KeychainWriteResult remove(const QString& service, const QString& key) override
    {
        const auto answer = KeychainThread::instance().ask<QKeychain::DeletePasswordJob, KeychainWriteResult>(
            service, [key](QKeychain::DeletePasswordJob& job) { job.setKey(key); },
            [](QKeychain::DeletePasswordJob& job) {
                const bool ok = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
                return ok ? KeychainWriteResult::success() : KeychainWriteResult::failed(job.errorString());
            });
        return answer.value_or(KeychainWriteResult::failed(noAnswer()));
    }

private:
    static QString noAnswer() { return QStringLiteral("The Secret Service did not answer in time."); }
};

// The fallback for machines without a Secret Service: one JSON file, readable and
// writable by the owner only, replaced whole on every write. A file that is not such a
// document any more (cut short, garbled, empty) is set aside beside it, never deleted,
// and a new one started: its items read as missing.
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
        const QJsonValue items = all.value(service);
        if (items.isUndefined())
            return {ReadStatus::NotFound, {}, {}};
        const QJsonValue value = items.toObject().value(key);
        if (items.isObject() && value.isUndefined())
            return {ReadStatus::NotFound, {}, {}};
        const auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!value.isString() || !decoded)
            return {
                ReadStatus::Unreadable, {}, QStringLiteral("The stored value of %1 is malformed").arg(key)};
        return {ReadStatus::Found, *decoded, {}};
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
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            error = QStringLiteral("Cannot read %1: %2").arg(m_path, file.errorString());
            return false;
        }
        file.close();
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(content, &parseError);
        if (parseError.error == QJsonParseError::NoError && document.isObject()) {
            all = document.object();
            return true;
        }
        return setAside(error);
    }

    // Moves a damaged file out of the way under a name of its own.
    bool setAside(QString& error) const
    {
        QString aside = m_path + QStringLiteral(".damaged");
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = QStringLiteral("%1.%2.damaged").arg(m_path).arg(n);
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
            error = QStringLiteral("%1 is damaged and cannot be set aside: %2")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        Console::print(QStringLiteral("Warning: %1 was damaged; it was kept as %2 and a new one started.")
                           .arg(m_path, aside));
        return true;
    }

    KeychainWriteResult save(const QJsonObject& all) const
    {
        const QString folder = QFileInfo(m_path).absolutePath();
        if (!QDir().mkpath(folder))
            return KeychainWriteResult::failed(QStringLiteral("Cannot create %1").arg(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        if (!KeptFile::replace(m_path, QJsonDocument(all).toJson(QJsonDocument::Compact),
                               AtomicFile::Access::Private))
            return KeychainWriteResult::failed(QStringLiteral("Cannot write %1").arg(m_path));
        return KeychainWriteResult::success();
    }

    QString m_path;
    QMutex m_mutex;
};

// The keychain's own worker: a plain thread with a queue, so that it needs no event loop
// and runs the same before, during and after the application object's life.
class KeychainWorker {
public:
    static KeychainWorker& instance()
    {
        static KeychainWorker worker;
        return worker;
    }

    void run(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        m_wake.notify_one();
    }

    void stop(std::chrono::milliseconds grace)
    {
        std::thread finishing;
        {
            std::lock_guard lock(m_mutex);
            const qint64 at = nowMs() + grace.count();
            if (at < giveUpAt().load())
                giveUpAt().store(at);
            m_stopping = true;
            m_wake.notify_one();
            finishing = std::move(m_thread);
        }
        if (finishing.joinable())
            finishing.join();
        std::lock_guard lock(m_mutex);
        m_stopping = false; // work given after this starts the thread again
    }

private:
    KeychainWorker()
    {
        // Made first, so that it outlives this worker, which waits on it.
        (void)KeychainThread::instance();
        // The worker ends while the application object still exists, when there is one.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            m_quitWatch = std::make_unique<QObject>();
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, m_quitWatch.get(), [] { KeychainStore::shutdown(); },
                Qt::DirectConnection);
        }
    }
    ~KeychainWorker() { stop(std::chrono::milliseconds(300)); }

    void loop()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                return;
            std::function<void()> work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
    std::unique_ptr<QObject> m_quitWatch;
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
std::atomic<quint64>& generation()
{
    static std::atomic<quint64> counter{1};
    return counter;
}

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
    ++generation();
}

quint64 KeychainStore::backendGeneration()
{
    return generation().load();
}

void KeychainStore::runOnWorker(std::function<void()> work)
{
    KeychainWorker::instance().run(std::move(work));
}

void KeychainStore::prepareWorker()
{
    (void)KeychainWorker::instance();
}

void KeychainStore::shutdown(std::chrono::milliseconds grace)
{
    KeychainWorker::instance().stop(grace);
}

std::chrono::milliseconds KeychainStore::answerTimeout()
{
    return std::chrono::milliseconds(answerTimeoutMs().load());
}

void KeychainStore::setAnswerTimeoutForTesting(std::chrono::milliseconds timeout)
{
    answerTimeoutMs().store(timeout.count());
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
    case KeychainBackend::ReadStatus::Unreadable:
        return KeychainReadResult::unreadable(read.error);
    case KeychainBackend::ReadStatus::Failed:
        return KeychainReadResult::failed(read.error);
    case KeychainBackend::ReadStatus::Found:
        break;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(read.data);
    if (decoder.hasError())
        return KeychainReadResult::unreadable(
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
