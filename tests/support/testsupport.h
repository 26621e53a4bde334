#pragma once

// Shared fixtures for the tests: isolated user defaults, a captured console, a recording
// analytics client, keychain doubles and a ready configuration.

#include "core/appconfig.h"
#include "platform/analytics.h"
#include "platform/console.h"
#include "platform/keychainstore.h"
#include "platform/userdefaults.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPair>
#include <QPalette>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <atomic>
#include <memory>

// A fresh, empty user-defaults store installed as the standard one for the fixture's life.
class ScopedUserDefaults {
public:
    ScopedUserDefaults();
    ~ScopedUserDefaults();
    UserDefaults& defaults() { return *m_defaults; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
};

// Collects console lines instead of printing them.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    [[nodiscard]] QStringList lines() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Keeps every worker of Qt's global thread pool busy for the fixture's life or until
// release(), so a test sees work wait for a worker where it must not run on the main
// thread. The workers are freed, and waited for, however the test ends.
class BusyWorkers {
public:
    BusyWorkers();
    ~BusyWorkers();
    void release();

private:
    QSemaphore m_busy;
    int m_count;
};

// Records every event, in order, and installs itself as the shared client.
class RecordingAnalytics final : public Analytics {
public:
    struct Event {
        QString name;
        Parameters parameters;
        bool operator==(const Event&) const = default;
    };

    static std::shared_ptr<RecordingAnalytics> install();
    static void uninstall();

    void logEvent(const QString& name, const Parameters& parameters = {}) override;
    [[nodiscard]] QList<Event> events() const;
    [[nodiscard]] QStringList names() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Event> m_events;
};

// An in-memory keychain; `refuseReads` / `refuseWrites` turn it into a failing one, and
// stall() into one that does not answer until resume(). It counts the calls that came on
// the main thread, where the app must never wait for a keychain.
class MemoryKeychainBackend final : public KeychainBackend {
public:
    Read read(const QString& service, const QString& key) override;
    KeychainWriteResult write(const QString& service, const QString& key, const QByteArray& data) override;
    KeychainWriteResult remove(const QString& service, const QString& key) override;

    void plant(const QString& service, const QString& key, const QByteArray& data);
    [[nodiscard]] bool contains(const QString& service, const QString& key) const;
    [[nodiscard]] QByteArray stored(const QString& service, const QString& key) const;

    // Until resume() (or for 30 seconds at the most), calls wait, and then fail as a store
    // that did not answer in time.
    void stall();
    void resume();
    // Calls that have reached the store and wait there.
    [[nodiscard]] int waitingCalls() const;

    std::atomic<bool> refuseReads = false;
    std::atomic<bool> refuseWrites = false;
    std::atomic<int> readCount = 0;
    std::atomic<int> writeCount = 0;
    std::atomic<int> mainThreadCalls = 0;
    std::atomic<int> calls = 0; // reads, writes and removals, answered or not

private:
    // False when the call is to fail for want of an answer.
    bool answer();

    mutable QMutex m_mutex;
    QWaitCondition m_resumed;
    bool m_stalled = false;
    int m_waiting = 0;
    QHash<QPair<QString, QString>, QByteArray> m_items;
};

// Waits (on the event loop) until the keychain's worker has done every piece of work
// given to it so far, and their answers have reached the main thread.
void flushKeychainWorker();

// Installs a keychain backend for the fixture's life.
class ScopedKeychain {
public:
    explicit ScopedKeychain(
        std::shared_ptr<KeychainBackend> backend = std::make_shared<MemoryKeychainBackend>());
    ~ScopedKeychain();
    [[nodiscard]] std::shared_ptr<MemoryKeychainBackend> memory() const;
    [[nodiscard]] std::shared_ptr<KeychainBackend> backend() const { return m_backend; }

private:
    std::shared_ptr<KeychainBackend> m_backend;
};

// A folder on a tiny file system of its own (a tmpfs of `bytes`, rounded up to whole
// pages), to see what the app does when the disk is full. Mounting needs root (as CI
// runs); without it the fixture is not valid and the test skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes = 64 * 1024);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    [[nodiscard]] bool isValid() const { return m_mounted; }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Takes every free byte (with a filler file), or gives them back.
    void fill();
    void makeRoom();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

namespace TestConfig {
// The signing key the tests use (64 lowercase hexadecimal characters).
QString signingKey();
// A complete configuration for tests; the service address and pin are for callers to set.
AppConfig make();
// Makes `make()` (with optional changes) the current configuration.
void install(const AppConfig& config = make());
} // namespace TestConfig

// The picture as the generation service sends it: a JPEG of quality 90, in Base64.
QString base64Jpeg(const QImage& image);

// What a desktop in its dark appearance hands an app: every colour of every group dark
// (darkDesktopFill), the texts white.
inline constexpr QRgb darkDesktopFill = 0xFF1C1C1E;
QPalette darkDesktopPalette();

// Picture files made by the tests.
namespace PictureFiles {
// `image` encoded by Qt as `format` ("JPEG", "PNG"; quality -1 is Qt's default).
QByteArray encoded(const QImage& image, const char* format, int quality = -1);
// A JPEG with an EXIF block (APP1, big-endian TIFF) whose only entry is `orientation`,
// placed right after the start marker.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation);
// `value` as `bytes` big-endian bytes, as PNG and JPEG store numbers.
QByteArray bigEndian(quint32 value, int bytes);
// A PNG chunk: length, type, data and CRC.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data);
// A well-formed PNG header announcing `width` × `height` pixels of RGBA, with no pixel data.
QByteArray pngHeader(quint32 width, quint32 height);
// The quantisation tables of a JPEG, in the order its DQT segments give them, each as its
// precision-and-slot byte followed by its entries: what the encoder's quality chose.
// Empty when the bytes are no JPEG.
QList<QByteArray> jpegQuantizationTables(const QByteArray& jpeg);
} // namespace PictureFiles

// JSON written with single quotes for readable test tables: every ' becomes ".
QByteArray jsonText(const char* singleQuoted);
