/*
 * Plays a remote configuration server from a queue of scripted steps. Each get takes the front
 * step and delivers its response later on a timer. fetchAndWait starts a client fetch and spins
 * the event loop until the completion arrives. Steps are used in order, one per request, so a test
 * scripts one answer for each request it expects.
 */
#include "scriptedremoteconfig.h"

#include "core/mainqueue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

ScriptedRemoteConfigTransport::ScriptedRemoteConfigTransport()
    : m_context(std::make_unique<QObject>())
{}

ScriptedRemoteConfigTransport::~ScriptedRemoteConfigTransport() = default;

void ScriptedRemoteConfigTransport::answerAfter(double seconds, int httpStatus, const QByteArray& body)
{
    // A server reply carries no error text, only a status and a body. failAfter instead gives
    // error text, status 0 and an empty body.
    m_script.append({seconds, {std::nullopt, httpStatus, body}});
}

void ScriptedRemoteConfigTransport::failAfter(double seconds, const QString& error)
{
    m_script.append({seconds, {error, 0, {}}});
}

void ScriptedRemoteConfigTransport::succeedAfter(double seconds, const QHash<QString, QString>& values)
{
    QJsonObject object;
    // Every value goes in as a JSON string: {"a": "1"} becomes the compact body {"a":"1"}.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    answerAfter(seconds, 200, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void ScriptedRemoteConfigTransport::get(std::function<void(Response)> done)
{
    // The request is counted before the empty check, so a request left unanswered still shows in
    // requestCount.
    ++m_requests;
    if (m_script.isEmpty())
        return;
    const Step step = m_script.takeFirst();
    // Seconds become milliseconds, truncated: 0.0015 s becomes 1 ms. With m_context as the timer's
    // context, a pending answer is dropped when the transport is destroyed.
    QTimer::singleShot(static_cast<int>(step.seconds * 1000.0), Qt::PreciseTimer, m_context.get(),
                       [done, response = step.response] { done(response); });
}

ScriptedRemoteConfig::ScriptedRemoteConfig(const QString& storagePath)
    : transport(std::make_shared<ScriptedRemoteConfigTransport>())
    , client(std::make_shared<RemoteConfigClient>(transport, storagePath))
{}

FetchOutcome fetchAndWait(RemoteConfigClient& client, double cacheExpiration, int timeoutMs)
{
    // The outcome is shared with the callback, so a completion that arrives after the wait has
    // given up still writes into live memory.
    auto outcome = std::make_shared<FetchOutcome>();
    client.fetch(cacheExpiration, [outcome](RemoteConfigFetchStatus status, std::optional<QString> error) {
        *outcome = {true, status, std::move(error), MainQueue::isMainThread()};
    });
    // qWaitFor returns true once the callback has set done, and false on timeout. That result
    // replaces done, so a late completion cannot change the returned copy.
    outcome->done = QTest::qWaitFor([outcome] { return outcome->done; }, timeoutMs);
    return *outcome;
}
