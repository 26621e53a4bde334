#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The outcome of reading one keychain item.
struct KeychainReadResult {
    enum class Outcome { Found, NotFound, Failed };
    Outcome outcome = Outcome::NotFound;
    QString value; // the text, when found
    QString error; // what went wrong, when failed

    static KeychainReadResult found(const QString& text) { return {Outcome::Found, text, {}}; }
    static KeychainReadResult notFound() { return {Outcome::NotFound, {}, {}}; }
    static KeychainReadResult failed(const QString& why) { return {Outcome::Failed, {}, why}; }
    [[nodiscard]] bool isFound() const { return outcome == Outcome::Found; }
};

// The outcome of writing one keychain item.
struct KeychainWriteResult {
    bool ok = false;
    QString error;

    static KeychainWriteResult success() { return {true, {}}; }
    static KeychainWriteResult failed(const QString& why) { return {false, why}; }
};

// Where keychain items are actually kept. Items are bytes; the store above turns them
// into texts.
class KeychainBackend {
public:
    enum class ReadStatus { Found, NotFound, Failed };
    struct Read {
        ReadStatus status = ReadStatus::NotFound;
        QByteArray data;
        QString error;
    };

    virtual ~KeychainBackend() = default;
    virtual Read read(const QString& service, const QString& key) = 0;
    // Replaces any value there.
    virtual KeychainWriteResult write(const QString& service, const QString& key, const QByteArray& data) = 0;
    // Removes the item (tests and resets); a missing item is success.
    virtual KeychainWriteResult remove(const QString& service, const QString& key) = 0;
};

// A secure store of texts by key under a service name, synchronous to its callers.
// On a desktop it talks to the Secret Service over D-Bus; where none is reachable it
// falls back to an owner-only file in the app's private data folder.
class KeychainStore {
public:
    explicit KeychainStore(QString service);

    [[nodiscard]] const QString& service() const { return m_service; }

    // A text, nothing, or a failure (bytes that are not UTF-8 are a failure).
    [[nodiscard]] KeychainReadResult get(const QString& key) const;
    // Stores `value` under `key`, replacing any value there.
    KeychainWriteResult set(const QString& value, const QString& key);
    KeychainWriteResult remove(const QString& key);

    // The backend every store uses. The default is picked on first use.
    static std::shared_ptr<KeychainBackend> backend();
    // Tests install a double (or a real backend of their choice); nullptr restores the default.
    static void setBackendForTesting(std::shared_ptr<KeychainBackend> backend);

private:
    QString m_service;
};

// Backends, exposed for tests.
std::shared_ptr<KeychainBackend> makeSecretServiceKeychainBackend();
std::shared_ptr<KeychainBackend> makeFileKeychainBackend(const QString& filePath);
// True when a Secret Service answers (or can be started) on the session bus.
bool secretServiceReachable();
