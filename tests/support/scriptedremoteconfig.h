#pragma once

#include "platform/remoteconfigclient.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

// A remote-configuration transport that answers each request with the next scripted
// response after its delay, on the main thread's event loop. With nothing scripted a
// request never answers (a server that keeps the app waiting).
class ScriptedRemoteConfigTransport final : public RemoteConfigTransport {
public:
    ScriptedRemoteConfigTransport();
    ~ScriptedRemoteConfigTransport() override;

    void answerAfter(double seconds, int httpStatus, const QByteArray& body);
    void failAfter(double seconds, const QString& error);
    // Shorthand: HTTP 200 with `values` as the document.
    void succeedAfter(double seconds, const QHash<QString, QString>& values);

    void get(std::function<void(Response)> done) override;
    [[nodiscard]] int requestCount() const { return m_requests; }

private:
    struct Step {
        double seconds;
        Response response;
    };
    QList<Step> m_script;
    int m_requests = 0;
    std::unique_ptr<QObject> m_context; // cancels pending answers when the transport goes
};

// A client over a scripted transport, with its values kept in a file of the caller's choice.
struct ScriptedRemoteConfig {
    explicit ScriptedRemoteConfig(const QString& storagePath = {});
    std::shared_ptr<ScriptedRemoteConfigTransport> transport;
    std::shared_ptr<RemoteConfigClient> client;
};

// What a fetch answered; `done` is false when no answer came within the wait.
struct FetchOutcome {
    bool done = false;
    RemoteConfigFetchStatus status = RemoteConfigFetchStatus::NoFetchYet;
    std::optional<QString> error;
    bool onMainThread = false;
};

// Fetches and runs the event loop until the completion arrives or `timeoutMs` pass.
FetchOutcome fetchAndWait(RemoteConfigClient& client, double cacheExpiration = 0, int timeoutMs = 15000);
