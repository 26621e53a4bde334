#include "testsupport.h"

#include <QBuffer>

#include <QMutexLocker>

ScopedUserDefaults::ScopedUserDefaults()
    : m_defaults(std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.ini"))))
{
    UserDefaults::setStandardForTesting(m_defaults.get());
}

ScopedUserDefaults::~ScopedUserDefaults()
{
    UserDefaults::setStandardForTesting(nullptr);
}

ConsoleCapture::ConsoleCapture()
{
    Console::setSinkForTesting([this](const QString& line) {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    });
}

ConsoleCapture::~ConsoleCapture()
{
    Console::setSinkForTesting({});
}

QStringList ConsoleCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void ConsoleCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

std::shared_ptr<RecordingAnalytics> RecordingAnalytics::install()
{
    auto recorder = std::make_shared<RecordingAnalytics>();
    Analytics::setSharedForTesting(recorder);
    return recorder;
}

void RecordingAnalytics::uninstall()
{
    Analytics::setSharedForTesting(nullptr);
}

void RecordingAnalytics::logEvent(const QString& name, const Parameters& parameters)
{
    QMutexLocker lock(&m_mutex);
    m_events.append({name, parameters});
}

QList<RecordingAnalytics::Event> RecordingAnalytics::events() const
{
    QMutexLocker lock(&m_mutex);
    return m_events;
}

QStringList RecordingAnalytics::names() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const Event& event : m_events)
        names.append(event.name);
    return names;
}

void RecordingAnalytics::clear()
{
    QMutexLocker lock(&m_mutex);
    m_events.clear();
}

KeychainBackend::Read MemoryKeychainBackend::read(const QString& service, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    ++readCount;
    if (refuseReads)
        return {ReadStatus::Failed, {}, QStringLiteral("refused by the test keychain")};
    const auto it = m_items.constFind({service, key});
    if (it == m_items.cend())
        return {ReadStatus::NotFound, {}, {}};
    return {ReadStatus::Found, it.value(), {}};
}

KeychainWriteResult MemoryKeychainBackend::write(const QString& service, const QString& key,
                                                 const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    ++writeCount;
    if (refuseWrites)
        return KeychainWriteResult::failed(QStringLiteral("refused by the test keychain"));
    m_items.insert({service, key}, data);
    return KeychainWriteResult::success();
}

KeychainWriteResult MemoryKeychainBackend::remove(const QString& service, const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (refuseWrites)
        return KeychainWriteResult::failed(QStringLiteral("refused by the test keychain"));
    m_items.remove({service, key});
    return KeychainWriteResult::success();
}

void MemoryKeychainBackend::plant(const QString& service, const QString& key, const QByteArray& data)
{
    QMutexLocker lock(&m_mutex);
    m_items.insert({service, key}, data);
}

bool MemoryKeychainBackend::contains(const QString& service, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_items.contains({service, key});
}

QByteArray MemoryKeychainBackend::stored(const QString& service, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_items.value({service, key});
}

ScopedKeychain::ScopedKeychain(std::shared_ptr<KeychainBackend> backend)
    : m_backend(std::move(backend))
{
    KeychainStore::setBackendForTesting(m_backend);
}

ScopedKeychain::~ScopedKeychain()
{
    KeychainStore::setBackendForTesting(nullptr);
}

std::shared_ptr<MemoryKeychainBackend> ScopedKeychain::memory() const
{
    return std::dynamic_pointer_cast<MemoryKeychainBackend>(m_backend);
}

namespace TestConfig {

QString signingKey()
{
    return QStringLiteral("3f9a1c7e5b2d4086a1e7c3b5d9f20486e1a3c5b7d9f1e2a4c6b8d0f2e4a6c8b0");
}

AppConfig make()
{
    AppConfig config;
    config.serviceBaseUrl = QUrl(QStringLiteral("https://127.0.0.1:1/api/lumivex/v1"));
    config.pinnedKeyHash = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    config.signingKey = signingKey();
    config.attributionAppToken = QStringLiteral("abcdef123456");
    config.appStoreId = QStringLiteral("1000000001");
    config.ratingStoreId = QStringLiteral("1000000002");
    config.storeWebHost = QStringLiteral("apps.example.com");
    config.storeAppHost = QStringLiteral("itunes.example.com");
    config.documentsHost = QStringLiteral("docs.example.com");
    config.supportEmail = QStringLiteral("support@example.com");
    config.remoteConfigUrl = QUrl(QStringLiteral("https://127.0.0.1:1/remote-config"));
    config.storeLookupUrl = QUrl(QStringLiteral("https://127.0.0.1:1/lookup"));
    return config;
}

void install(const AppConfig& config)
{
    AppConfig::setCurrent(config);
}

} // namespace TestConfig

QByteArray jsonText(const char* singleQuoted)
{
    return QByteArray(singleQuoted).replace('\'', '"');
}

QString base64Jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return QString::fromLatin1(bytes.toBase64());
}
