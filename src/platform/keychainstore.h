#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The outcome of reading one keychain item.
struct KeychainReadResult {
    enum class Outcome {
        Found,      // the store gave the item's text
        NotFound,   // the store answered that it has no such item
        Unreadable, // the store answered with a value that is no text (not UTF-8, malformed)
        Failed,     // the store did not answer about the item: no answer in time, locked,
                    // access refused, no store reachable
    };
    Outcome outcome = Outcome::NotFound;
    QString value; // the text, when found
    QString error; // what went wrong, when unreadable or failed

    static KeychainReadResult found(const QString& text) { return {Outcome::Found, text, {}}; }
    static KeychainReadResult notFound() { return {Outcome::NotFound, {}, {}}; }
    static KeychainReadResult unreadable(const QString& why) { return {Outcome::Unreadable, {}, why}; }
    static KeychainReadResult failed(const QString& why) { return {Outcome::Failed, {}, why}; }
    [[nodiscard]] bool isFound() const { return outcome == Outcome::Found; }
    // The store said what it holds under the key (a text, nothing, or no readable text).
    [[nodiscard]] bool isAnswer() const { return outcome != Outcome::Failed; }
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
    enum class ReadStatus { Found, NotFound, Unreadable, Failed }; // as KeychainReadResult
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

// A secure store of texts by key under a service name. On a desktop it talks to the
// Secret Service over D-Bus; where none is reachable it falls back to an owner-only file
// in the app's private data folder.
//
// get(), set() and remove() wait for the store's answer (at most answerTimeout() for the
// Secret Service, which may hang or wait for the user at a prompt). The main thread never
// calls them: keychain work goes to runOnWorker(), and its results back to the main queue.
class KeychainStore {
public:
    explicit KeychainStore(QString service);

    [[nodiscard]] const QString& service() const { return m_service; }

    // A text, nothing, a value that is no text, or no answer.
    [[nodiscard]] KeychainReadResult get(const QString& key) const;
    // Stores `value` under `key`, replacing any value there.
    KeychainWriteResult set(const QString& value, const QString& key);
    KeychainWriteResult remove(const QString& key);

    // Runs `work` on the keychain's own worker thread, after the work given before it.
    // Callable from any thread; never waits.
    static void runOnWorker(std::function<void()> work);
    // Makes the worker. Whatever the worker's work answers to calls this before it is made
    // itself, so that the worker (a static) outlives it.
    static void prepareWorker();
    // Ends the worker (at quit; also when the process ends): work already given still runs,
    // but a store that has not answered within `grace` is given up on, and every later
    // wait for it fails at once. Then joins the worker thread.
    static void shutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(300));

    // How long one Secret Service request may go unanswered before it counts as failed.
    static std::chrono::milliseconds answerTimeout();
    static void setAnswerTimeoutForTesting(std::chrono::milliseconds timeout);

    // The backend every store uses. The default is picked on first use (on the worker).
    static std::shared_ptr<KeychainBackend> backend();
    // Tests install a double (or a real backend of their choice); nullptr restores the default.
    static void setBackendForTesting(std::shared_ptr<KeychainBackend> backend);
    // Changes whenever a backend is installed: values remembered from the keychain belong
    // to the generation they were read in.
    static quint64 backendGeneration();

private:
    QString m_service;
};

// Backends, exposed for tests.
std::shared_ptr<KeychainBackend> makeSecretServiceKeychainBackend();
std::shared_ptr<KeychainBackend> makeFileKeychainBackend(const QString& filePath);
// True when a Secret Service answers (or can be started) on the session bus.
bool secretServiceReachable();
