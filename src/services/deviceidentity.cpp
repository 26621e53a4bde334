#include "deviceidentity.h"

#include "appkeys.h"
#include "userhelper.h"
#include "uuidhelper.h"

#include "platform/keychainstore.h"

#include <QTimer>

#include <atomic>

namespace {

std::atomic<qint64>& answerWaitMs()
{
    // Long enough for a Secret Service that D-Bus has to start first.
    static std::atomic<qint64> wait{5'000};
    return wait;
}

} // namespace

DeviceIdentity& DeviceIdentity::shared()
{
    static DeviceIdentity identity;
    return identity;
}

DeviceIdentity::DeviceIdentity()
    : m_keychainGeneration(KeychainStore::backendGeneration())
{
    // The worker that answers through m_context must outlive it.
    KeychainStore::prepareWorker();
}

DeviceIdentity::~DeviceIdentity()
{
    // The worker's answers are addressed to m_context: no worker may outlive it.
    KeychainStore::shutdown(std::chrono::milliseconds(0));
}

std::chrono::milliseconds DeviceIdentity::answerWait()
{
    return std::chrono::milliseconds(answerWaitMs().load());
}

void DeviceIdentity::setAnswerWaitForTesting(std::chrono::milliseconds wait)
{
    answerWaitMs().store(wait.count());
}

void DeviceIdentity::forgetIfKeychainChanged()
{
    const quint64 generation = KeychainStore::backendGeneration();
    if (generation == m_keychainGeneration)
        return;
    // Another keychain (tests): nothing remembered holds for it, and answers still on
    // their way from the old one count as none.
    m_keychainGeneration = generation;
    m_deviceId.reset();
    m_pushToken.reset();
    m_idAnswered = m_idAsked;
    m_tokenDone = m_tokenQueued;
    m_keychainSilent = false;
}

void DeviceIdentity::values(bool withPushToken, Ready ready)
{
    forgetIfKeychainChanged();
    Pending pending;
    pending.number = ++m_nextNumber;
    pending.withPushToken = withPushToken;
    pending.ready = std::move(ready);
    if (!m_deviceId) {
        askForDeviceId();
        pending.idTicket = m_idAsked;
    }
    // A known token with no store of a new one under way is the keychain's.
    if (withPushToken && !(m_pushToken && m_tokenDone == m_tokenQueued))
        pending.tokenTicket = askForPushToken();

    if (isSettled(pending) || m_keychainSilent) {
        pending.ready(valuesFor(pending));
        return;
    }
    const quint64 number = pending.number;
    m_pending.push_back(std::move(pending));
    QTimer::singleShot(answerWait(), &m_context, [this, number] { finish(number); });
}

template <typename Result>
void DeviceIdentity::askKeychain(std::function<Result()> work, std::function<void(const Result&)> answer)
{
    const quint64 generation = m_keychainGeneration;
    QObject* context = &m_context;
    KeychainStore::runOnWorker(
        [this, context, generation, work = std::move(work), answer = std::move(answer)] {
            const Result result = work();
            QMetaObject::invokeMethod(
                context,
                [this, generation, answer, result] {
                    if (generation != m_keychainGeneration)
                        return;
                    m_keychainSilent = false;
                    answer(result);
                    answered();
                },
                Qt::QueuedConnection);
        });
}

void DeviceIdentity::storePushToken(const QString& token)
{
    forgetIfKeychainChanged();
    const quint64 ticket = ++m_tokenQueued;
    askKeychain<bool>(
        [token] { return KeychainStore(UserHelper::keychainService()).set(token, KeychainKey::fcmToken).ok; },
        [this, token, ticket](const bool& stored) {
            m_tokenDone = std::max(m_tokenDone, ticket);
            if (stored)
                m_pushToken = token;
        });
}

void DeviceIdentity::askForDeviceId()
{
    if (m_idAnswered < m_idAsked)
        return; // one question at a time: a keychain that hangs is not asked again and again
    const quint64 ticket = ++m_idAsked;
    askKeychain<std::optional<QString>>([] { return UUIDHelper().deviceIdentifier(); },
                                        [this, ticket](const std::optional<QString>& id) {
                                            m_idAnswered = std::max(m_idAnswered, ticket);
                                            if (id)
                                                m_deviceId = id;
                                        });
}

quint64 DeviceIdentity::askForPushToken()
{
    // A read already queued after the last store gives the same answer.
    if (m_lastTokenRead == m_tokenQueued && m_tokenDone < m_tokenQueued)
        return m_lastTokenRead;
    const quint64 ticket = ++m_tokenQueued;
    m_lastTokenRead = ticket;
    askKeychain<KeychainReadResult>(
        [] { return KeychainStore(UserHelper::keychainService()).get(KeychainKey::fcmToken); },
        [this, ticket](const KeychainReadResult& read) {
            m_tokenDone = std::max(m_tokenDone, ticket);
            // Nothing, or no text: the empty text. No answer: what was known stays.
            if (read.isAnswer())
                m_pushToken = read.isFound() ? read.value : QString();
        });
    return ticket;
}

bool DeviceIdentity::isSettled(const Pending& pending) const
{
    const bool idSettled = m_deviceId || m_idAnswered >= pending.idTicket;
    const bool tokenSettled = !pending.withPushToken || m_tokenDone >= pending.tokenTicket;
    return idSettled && tokenSettled;
}

DeviceIdentity::Values DeviceIdentity::valuesFor(const Pending& pending) const
{
    return {m_deviceId.value_or(QString()),
            pending.withPushToken ? m_pushToken.value_or(QString()) : QString()};
}

void DeviceIdentity::answered()
{
    // Taken out first: a caller's `ready` may ask again.
    std::vector<Pending> settled;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (isSettled(*it)) {
            settled.push_back(std::move(*it));
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& pending : settled)
        pending.ready(valuesFor(pending));
}

void DeviceIdentity::finish(quint64 number)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->number == number) {
            Pending late = std::move(*it);
            m_pending.erase(it);
            m_keychainSilent = true;
            late.ready(valuesFor(late));
            return;
        }
    }
}
