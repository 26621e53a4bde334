/*
 * Wraps the remote-configuration client with a fetch that races a scheduled fallback, plus typed
 * readers of the current values. fetchConfig schedules handleFetchTimeout after the configured
 * delay and starts the client's fetch. Both paths share one heap flag, so the completion runs
 * once. The fetch path reaches the manager only through a weak pointer to Liveness, so a manager
 * destroyed mid-fetch is skipped. filterOptions and appRatingShowFrequency read the client on
 * every call and fall back to built-in values, the latter through parseDecimalInteger.
 */
#include "remoteconfigmanager.h"

#include "core/mainqueue.h"
#include "platform/analytics.h"
#include "platform/console.h"

#include <limits>

RemoteConfigManager& RemoteConfigManager::shared()
{
    // A function-local static built on the first call over RemoteConfigClient::shared(), using the
    // default fetch timeout of 8 seconds.
    static RemoteConfigManager manager(RemoteConfigClient::shared());
    return manager;
}

RemoteConfigManager::RemoteConfigManager(RemoteConfigClient& client, double fetchTimeoutSeconds)
    : remoteConfig(client)
    , m_fetchTimeoutSeconds(fetchTimeoutSeconds)
    , m_liveness(std::make_shared<Liveness>(Liveness{this}))
{}

RemoteConfigManager::~RemoteConfigManager() = default;

void RemoteConfigManager::fetchConfig(std::function<void(bool)> completion)
{
    // The fallback and the fetch both answer on the main thread, so whichever comes first
    // sets the flag and the other finds it set; cancelling the fallback only saves it a run.
    auto done = std::make_shared<bool>(false);
    DispatchWorkItem timeoutItem([done, completion] { handleFetchTimeout(done, completion); });
    timeoutItem.scheduleAfter(m_fetchTimeoutSeconds);

    // Only the member holds the shared Liveness, so once this manager is destroyed the lock in
    // handleFetchResult fails and activation is skipped instead of touching a dead object.
    std::weak_ptr<Liveness> manager = m_liveness;
    remoteConfig.fetch(fetchCacheExpirationSeconds,
                       [done, timeoutItem, completion, manager](RemoteConfigFetchStatus,
                                                                std::optional<QString> error) mutable {
                           // The lambda is mutable because handleFetchResult takes the captured
                           // work item by non-const reference to cancel it.
                           handleFetchResult(error, done, timeoutItem, completion, manager);
                       });
}

void RemoteConfigManager::handleFetchTimeout(const std::shared_ptr<bool>& done, const Completion& completion)
{
    if (*done)
        return;
    // The flag is set before the completion runs, so a fetch result arriving later finds it set
    // and does not answer again.
    Console::print(QStringLiteral("Remote config fetch timed out"));
    *done = true;
    completion(false);
}

void RemoteConfigManager::handleFetchResult(const std::optional<QString>& error,
                                            const std::shared_ptr<bool>& done, DispatchWorkItem& timeoutItem,
                                            const Completion& completion,
                                            const std::weak_ptr<Liveness>& manager)
{
    if (error) {
        // An error after the fallback has already answered leaves no trace.
        if (*done)
            return;
        timeoutItem.cancel();
        *done = true;
        Analytics::shared().logEvent(QStringLiteral("remote_config_timeout"));
        completion(false);
        return;
    }
    Console::print(QStringLiteral("Got the value from Remote Config!"));
    // Late values are still activated, so the next reading sees them.
    if (const auto alive = manager.lock()) {
        alive->manager->remoteConfig.activate();
        emit alive->manager->valuesActivated();
    }
    // Only the completion depends on the flag: if the fallback already answered false, this
    // success activates the values but is not reported.
    if (*done)
        return;
    timeoutItem.cancel();
    *done = true;
    completion(true);
}

QList<FilterOption> RemoteConfigManager::filterOptions() const
{
    // Reads the currently activated value, so the result changes after valuesActivated without any
    // caching here.
    const QByteArray bytes = remoteConfig.value(RemoteKey::filterOptions).dataValue();
    QString error;
    if (auto options = FilterOption::decodeList(bytes, &error))
        return *options;
    Console::print(QStringLiteral("Failed to decode filter_options: ") + error);
    return FilterOption::builtInList();
}

qint64 RemoteConfigManager::appRatingShowFrequency() const
{
    const QString text = remoteConfig.value(RemoteKey::appRatingShowFrequency).stringValue();
    if (text.isEmpty())
        return RemoteDefault::appRatingShowFrequency;
    // Text such as " 30", "3.5" or "1e3" fails parseDecimalInteger and also yields
    // RemoteDefault::appRatingShowFrequency.
    return parseDecimalInteger(text).value_or(RemoteDefault::appRatingShowFrequency);
}

std::optional<qint64> RemoteConfigManager::parseDecimalInteger(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text, or a lone "+" or "-", has no digits and gives nothing.
    if (i >= text.size())
        return std::nullopt;
    // Accumulate towards the sign's side so that the most negative value fits too.
    qint64 value = 0;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Checks the raw UTF-16 code unit, so spaces, decimal points and non-ASCII digits all
        // reject the whole text.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (negative) {
            // For "-9223372036854775808", at the last digit value is -922337203685477580 and (min
            // + 8) / 10 equals it, so it passes and the result is exactly min.
            if (value < (min + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            // For "9223372036854775808", at the last digit value is 922337203685477580 but (max -
            // 8) / 10 truncates to 922337203685477579, so the text is rejected.
            if (value > (max - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}
