#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// One value of the remote configuration: a text (the empty text when the key has none).
class RemoteConfigValue {
public:
    RemoteConfigValue() = default;
    explicit RemoteConfigValue(QString text)
        : m_text(std::move(text))
    {}

    [[nodiscard]] const QString& stringValue() const { return m_text; }
    [[nodiscard]] QByteArray dataValue() const { return m_text.toUtf8(); }
    [[nodiscard]] bool boolValue() const { return textToBool(m_text); }

    // The platform's text-to-Boolean rule: skip leading white space, then an optional "+"
    // or "-" and any zeros; true when the next character is Y, y, T, t or a digit 1 to 9.
    static bool textToBool(QStringView text);

private:
    QString m_text;
};

// Gets the configuration document from the server. Separate from the client so tests can
// answer without a network.
class RemoteConfigTransport {
public:
    struct Response {
        std::optional<QString> error; // the request failed before an HTTP answer (connection, TLS, time-out)
        int httpStatus = 0;
        QByteArray body;
    };

    virtual ~RemoteConfigTransport() = default;
    // Asks once; `done` runs exactly once, on the main thread. Called on the main thread.
    virtual void get(std::function<void(Response)> done) = 0;
};

// GET of the document over HTTPS, on the app's HTTP session. The server is trusted by
// normal certificate verification against the system's authorities, unless a key pin is
// given: then the pin alone decides, inside every TLS handshake, and only the document's
// host is reached (for development against the local stand-in, whose key is self-signed).
// The session ends when the application is about to quit; nothing is asked after that.
class HttpsRemoteConfigTransport final : public RemoteConfigTransport {
public:
    // Larger answers fail the fetch (the document is a handful of short texts).
    static constexpr qint64 maximumAnswerBytes = 1024 * 1024;

    explicit HttpsRemoteConfigTransport(QUrl url, QString pinnedKeyHash = {},
                                        int timeoutMilliseconds = 60000);
    ~HttpsRemoteConfigTransport() override;

    void get(std::function<void(Response)> done) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

enum class RemoteConfigFetchStatus { NoFetchYet, Success, Failure };

// The remote-configuration client: fetched values wait until activate() makes them the
// active ones, which every read sees from then on. Active values are kept in a file, so
// they survive a restart; a fetch that fails never touches them. Reads and activate() are
// safe from any thread and happen in the order they are called.
class RemoteConfigClient {
public:
    using FetchCompletion = std::function<void(RemoteConfigFetchStatus, std::optional<QString> error)>;

    // `storagePath`: where the active values are kept (empty: in memory only).
    RemoteConfigClient(std::shared_ptr<RemoteConfigTransport> transport, QString storagePath);
    ~RemoteConfigClient();
    RemoteConfigClient(const RemoteConfigClient&) = delete;
    RemoteConfigClient& operator=(const RemoteConfigClient&) = delete;

    // The client the app uses: the configured address and pin, values in the data folder.
    static RemoteConfigClient& shared();
    // Tests install their own; nullptr restores the default on the next use.
    static void setSharedForTesting(std::shared_ptr<RemoteConfigClient> client);
    static QString defaultStoragePath();

    // Asks the server unless values were fetched successfully less than
    // `cacheExpirationSeconds` ago (0: always ask). The completion runs once, on the main
    // thread, never inside this call; on failure it gets a readable description.
    void fetch(double cacheExpirationSeconds, FetchCompletion completion);
    // Makes the last fetched values the active ones; nothing to do when none are waiting.
    void activate();

    [[nodiscard]] RemoteConfigValue value(const QString& key) const;
    RemoteConfigValue operator[](const QString& key) const { return value(key); }
    [[nodiscard]] RemoteConfigFetchStatus lastFetchStatus() const;

    // The document's form: a JSON object whose members are all texts. Returns the values,
    // or nothing with `error` describing what is wrong.
    static std::optional<QHash<QString, QString>> parseDocument(const QByteArray& body, QString* error);

private:
    struct State;
    std::shared_ptr<State> m_state;
};
