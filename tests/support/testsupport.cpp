/*
 * Swaps the app's process-wide services for test doubles for as long as a fixture object lives.
 * Each constructor installs its double through a setter made for tests, and each destructor puts
 * back null or an empty sink. The doubles guard what they record with a mutex, because the app may
 * reach them from other threads while the test reads them on the main thread.
 * MemoryKeychainBackend can also refuse, count and hold back calls, and flushKeychainWorker waits
 * for the keychain worker's queued answers. The remaining functions build test data: a ready
 * AppConfig, a dark palette, JSON from single-quoted text, and hand-made PNG and JPEG bytes.
 */
#include "testsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutexLocker>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <sys/mount.h>

// m_dir is declared before m_defaults, so the temporary folder already exists when the store is
// given a file inside it, and the store starts empty because the folder is new.
ScopedUserDefaults::ScopedUserDefaults()
    : m_defaults(std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.ini"))))
{
    UserDefaults::setStandardForTesting(m_defaults.get());
}

// The store is unset before m_defaults is destroyed, so the standard store is never left pointing
// at the object about to be freed.
ScopedUserDefaults::~ScopedUserDefaults()
{
    UserDefaults::setStandardForTesting(nullptr);
}

// Starts one task for each thread the pool may run. Each task blocks on a semaphore that starts
// with no permits, so the workers stay occupied until release().
BusyWorkers::BusyWorkers()
    : m_count(QThreadPool::globalInstance()->maxThreadCount())
{
    for (int i = 0; i < m_count; ++i)
        QThreadPool::globalInstance()->start([this] { m_busy.acquire(); });
}

// The workers are freed before waitForDone(), which would otherwise wait forever. Waiting also
// keeps the tasks, which capture this, from running past the object's end.
BusyWorkers::~BusyWorkers()
{
    release();
    QThreadPool::globalInstance()->waitForDone();
}

// Each blocked task takes exactly one of the m_count permits.
void BusyWorkers::release()
{
    // Once is enough; permits left over are never taken.
    m_busy.release(m_count);
}

ConsoleCapture::ConsoleCapture()
{
    // The sink may be called from other threads, so appends take the same mutex that lines() and
    // clear() take.
    Console::setSinkForTesting([this](const QString& line) {
        QMutexLocker lock(&m_mutex);
        m_lines.append(line);
    });
}

ConsoleCapture::~ConsoleCapture()
{
    // An empty function removes the capture again, before m_lines and m_mutex are destroyed.
    Console::setSinkForTesting({});
}

// Returns a copy made under the lock, so the caller can keep reading it while new lines arrive.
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

// The registry and the caller share ownership, so the test keeps reading events through the
// returned pointer. uninstall() drops only the registry's share.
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
    // Events are kept in call order. events() and names() return copies taken under the same lock.
    m_events.append({name, parameters});
}

QList<RecordingAnalytics::Event> RecordingAnalytics::events() const
{
    QMutexLocker lock(&m_mutex);
    return m_events;
}

// Returns only the names, in logging order, so a sequence can be compared with a plain
// QStringList.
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

// Counts every call first, answered or not, then holds the call while the backend is stalled. It
// returns true at once when not stalled. A call that had to wait returns false even if resume()
// freed it, so a stalled call always ends as a failure.
bool MemoryKeychainBackend::answer()
{
    ++calls;
    // Compares with the thread the application object lives on.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        ++mainThreadCalls;
    QMutexLocker lock(&m_mutex);
    if (!m_stalled)
        return true;
    // A caller on the main thread would wait here for good: after a while it is let go,
    // and the test sees it in mainThreadCalls rather than as a test that never ends.
    ++m_waiting;
    // Example: after stall(), a read on a worker waits in this loop and waitingCalls() reads 1.
    // After resume(), or after 30 000 ms, it leaves and the read fails.
    QDeadlineTimer giveUp(30'000);
    while (m_stalled && !giveUp.hasExpired())
        m_resumed.wait(&m_mutex, giveUp);
    --m_waiting;
    return false;
}

void MemoryKeychainBackend::stall()
{
    QMutexLocker lock(&m_mutex);
    m_stalled = true;
}

void MemoryKeychainBackend::resume()
{
    QMutexLocker lock(&m_mutex);
    m_stalled = false;
    m_resumed.wakeAll();
}

int MemoryKeychainBackend::waitingCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

// readCount counts only answered reads, refused ones included, while calls counts every read.
KeychainBackend::Read MemoryKeychainBackend::read(const QString& service, const QString& key)
{
    if (!answer())
        return {ReadStatus::Failed, {}, QStringLiteral("no answer from the test keychain")};
    QMutexLocker lock(&m_mutex);
    ++readCount;
    if (refuseReads)
        return {ReadStatus::Failed, {}, QStringLiteral("refused by the test keychain")};
    // Items are keyed by the (service, key) pair, so the same key under two services is two
    // separate items.
    const auto it = m_items.constFind({service, key});
    if (it == m_items.cend())
        return {ReadStatus::NotFound, {}, {}};
    return {ReadStatus::Found, it.value(), {}};
}

KeychainWriteResult MemoryKeychainBackend::write(const QString& service, const QString& key,
                                                 const QByteArray& data)
{
    if (!answer())
        return KeychainWriteResult::failed(QStringLiteral("no answer from the test keychain"));
    QMutexLocker lock(&m_mutex);
    // Like readCount, writeCount counts answered writes before the refusal check.
    ++writeCount;
    if (refuseWrites)
        return KeychainWriteResult::failed(QStringLiteral("refused by the test keychain"));
    m_items.insert({service, key}, data);
    return KeychainWriteResult::success();
}

// Unlike write(), a removal does not add to writeCount, and removing an absent item still
// succeeds.
KeychainWriteResult MemoryKeychainBackend::remove(const QString& service, const QString& key)
{
    if (!answer())
        return KeychainWriteResult::failed(QStringLiteral("no answer from the test keychain"));
    QMutexLocker lock(&m_mutex);
    if (refuseWrites)
        return KeychainWriteResult::failed(QStringLiteral("refused by the test keychain"));
    m_items.remove({service, key});
    return KeychainWriteResult::success();
}

// Seeds an item directly, so no counting, stall or refusal applies.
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

// An absent item gives an empty QByteArray; contains() tells that apart from a stored empty value.
QByteArray MemoryKeychainBackend::stored(const QString& service, const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_items.value({service, key});
}

// The fixture holds its own share of the backend, so the backend lives at least as long as the
// fixture.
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
    // Returns null when the installed backend is not a MemoryKeychainBackend.
    return std::dynamic_pointer_cast<MemoryKeychainBackend>(m_backend);
}

void flushKeychainWorker()
{
    // The worker runs its work in order, and its answers are queued to the main thread in
    // that order: once this marker's own answer is in, every earlier one is.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The marker's answer is queued to this object, which lives on the calling thread. It
    // therefore runs only when the event loop below is processed.
    QObject context;
    // done is shared, so the worker's copy of the task and this frame point at the same flag.
    KeychainStore::runOnWorker([done, target = &context] {
        QMetaObject::invokeMethod(
            target, [done] { *done = true; }, Qt::QueuedConnection);
    });
    // QTRY_VERIFY_WITH_TIMEOUT processes events while it polls, and fails the test after 10 000
    // ms.
    QTRY_VERIFY_WITH_TIMEOUT(done->load(), 10'000);
}

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    // Example: the default 64 * 1024 bytes gives "size=65536,mode=0700", with the folder open to
    // its owner only.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // m_mounted is true only when the temporary folder exists and mount() returned 0.
    m_mounted = m_dir.isValid() && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                                           options.constData()) == 0;
}

// Runs before m_dir's destructor, so the tmpfs is detached before QTemporaryDir removes the
// folder. MNT_DETACH lets the unmount proceed even while a file there is still open.
SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

// Opened unbuffered, so each write reaches the file system at once and a short write shows the
// moment space runs out. If the filler cannot be opened, nothing is filled.
void SmallFileSystem::fill()
{
    QFile filler(m_dir.filePath(QStringLiteral(".filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(512, 'f');
    // Writes 512-byte blocks until one is cut short, then single bytes for what remains.
    while (filler.write(block) == block.size()) {
    }
    // The last bytes that fit.
    while (filler.write("f", 1) == 1) {
    }
}

void SmallFileSystem::makeRoom()
{
    // Removing the filler gives back all the space fill() took.
    QFile::remove(m_dir.filePath(QStringLiteral(".filler")));
}

namespace TestConfig {

QString signingKey()
{
    return QStringLiteral("3f9a1c7e5b2d4086a1e7c3b5d9f20486e1a3c5b7d9f1e2a4c6b8d0f2e4a6c8b0");
}

// Fills every field with fixed test values: loopback URLs and hosts under example.com.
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

// Example: {'a':'b'} becomes {"a":"b"}. Every single quote is replaced, so a value cannot contain
// an apostrophe.
QByteArray jsonText(const char* singleQuoted)
{
    return QByteArray(singleQuoted).replace('\'', '"');
}

// Sets every role of the three groups to darkDesktopFill first, then the three text roles to
// white. In the other order, the first loop would paint the text dark again.
QPalette darkDesktopPalette()
{
    QPalette dark;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            dark.setColor(group, QPalette::ColorRole(role), QColor::fromRgb(darkDesktopFill));
        for (const QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(group, text, QColor(0xFF, 0xFF, 0xFF));
    }
    return dark;
}

// Base64 output is ASCII, so decoding it as Latin-1 leaves it unchanged.
QString base64Jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return QString::fromLatin1(bytes.toBase64());
}

namespace PictureFiles {

namespace {

// Bitwise CRC-32, as PNG chunks use. The register starts at all ones and is inverted at the end.
// 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
// XORed in only on a set bit.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= static_cast<uchar>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

// Writes the most significant byte first: bigEndian(258, 2) gives 0x01 0x02, and bigEndian(1, 4)
// gives 0x00 0x00 0x00 0x01.
QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    // The CRC covers the type and data but not the length, so an empty chunk is 4 + 4 + 0 + 4 = 12
    // bytes.
    return bigEndian(quint32(data.size()), 4) + type + data + bigEndian(crc32(type + data), 4);
}

// qFatal ends the test program at once, for example when Qt has no writer for the format.
QByteArray encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("cannot encode a test picture as %s", format);
    return bytes;
}

// The EXIF payload built below is 6 + 8 + 2 + 12 + 4 = 32 bytes, so the segment's length field is
// 34, counting itself. The segment goes after the JPEG's first two bytes, its start marker.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation)
{
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("MM\0\x2A\0\0\0\x08", 8); // big-endian TIFF header, first directory at 8
    exif += bigEndian(1, 2);                     // one entry
    exif += bigEndian(0x0112, 2) + bigEndian(3, 2) + bigEndian(1, 4) + bigEndian(orientation, 2) +
            bigEndian(0, 2);
    exif += bigEndian(0, 4); // no next directory
    const QByteArray segment = QByteArray("\xFF\xE1", 2) + bigEndian(quint32(exif.size() + 2), 2) + exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray pngHeader(quint32 width, quint32 height)
{
    const QByteArray ihdr =
        bigEndian(width, 4) + bigEndian(height, 4) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // The IHDR chunk is 25 bytes and each empty chunk is 12, so the whole header is 8 + 25 + 12 +
    // 12 = 57 bytes.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", {}) +
           pngChunk("IEND", {});
}

QList<QByteArray> jpegQuantizationTables(const QByteArray& jpeg)
{
    QList<QByteArray> tables;
    if (!jpeg.startsWith("\xFF\xD8"))
        return tables;
    // Reads past the end as 0, so a cut-off file ends the loop instead of reading out of range.
    auto byteAt = [&jpeg](qsizetype i) { return i < jpeg.size() ? uchar(jpeg.at(i)) : 0u; };
    qsizetype at = 2;
    // Segments up to the start of the scan: a marker, then a two-byte length that counts itself.
    while (at + 4 <= jpeg.size() && byteAt(at) == 0xFF && byteAt(at + 1) != 0xDA) {
        const uchar marker = byteAt(at + 1);
        const qsizetype length = qsizetype(byteAt(at + 2)) << 8 | byteAt(at + 3);
        // A length below 2, or one running past the end, means broken bytes. Then no tables are
        // returned at all, not a partial list.
        if (length < 2 || at + 2 + length > jpeg.size())
            return {};
        if (marker == 0xDB) {
            // A DQT segment can hold several tables back to back. Example: a length of 132 covers
            // the 2 length bytes plus two 65-byte tables.
            for (qsizetype table = at + 4; table < at + 2 + length;) {
                // A nonzero high nibble marks 16-bit entries, giving 1 + 128 bytes; otherwise the
                // table is 1 + 64 bytes.
                const qsizetype size = 1 + ((byteAt(table) >> 4) ? 128 : 64);
                tables.append(jpeg.mid(table, size));
                table += size;
            }
        }
        at += 2 + length;
    }
    return tables;
}

} // namespace PictureFiles
