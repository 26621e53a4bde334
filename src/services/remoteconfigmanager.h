#pragma once

#include "appkeys.h"
#include "filteroption.h"
#include "platform/remoteconfigclient.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class DispatchWorkItem;

// The app's one wrapper of the remote-configuration client: a fetch that never keeps the
// splash screen waiting longer than the fallback delay, and typed readings of the style
// list and the rating frequency. Boolean switches are read from `remoteConfig` directly.
// Everything here runs on the main thread. Readers of the typed values follow
// `valuesActivated` to read them again.
class RemoteConfigManager : public QObject {
    Q_OBJECT
public:
    // Created on first use over the shared client, kept until the process ends.
    static RemoteConfigManager& shared();

    explicit RemoteConfigManager(RemoteConfigClient& client, double fetchTimeoutSeconds = 8.0);
    ~RemoteConfigManager() override;

    // Fetches fresh values and asks for their activation. `completion` runs exactly once,
    // on the main thread: true when the fetch succeeded within the fallback delay, false
    // on an error or when the delay ran out first. A fetch that succeeds later still
    // activates its values.
    void fetchConfig(std::function<void(bool)> completion);
    // How long a fetch may take before its completion gets false.
    [[nodiscard]] double fetchTimeoutSeconds() const { return m_fetchTimeoutSeconds; }
    // How old fetched values may be before a fetch asks the server again: never reused.
    static constexpr double fetchCacheExpirationSeconds = 0;

    // The style list from "filter_options"; the built-in list when it can't be decoded.
    [[nodiscard]] QList<FilterOption> filterOptions() const;
    // "app_rating_show_frequency" as a 64-bit decimal integer; 20 when empty or not one.
    [[nodiscard]] qint64 appRatingShowFrequency() const;

    // The whole text as a decimal integer: an optional single sign, then ASCII digits
    // only, within 64 bits. Nothing otherwise.
    static std::optional<qint64> parseDecimalInteger(QStringView text);

    RemoteConfigClient& remoteConfig;

signals:
    // Fetched values were activated: every value may read differently from now on.
    void valuesActivated();

private:
    struct Liveness {
        RemoteConfigManager* manager;
    };
    using Completion = std::function<void(bool)>;

    static void handleFetchTimeout(const std::shared_ptr<bool>& done, const Completion& completion);
    static void handleFetchResult(const std::optional<QString>& error, const std::shared_ptr<bool>& done,
                                  DispatchWorkItem& timeoutItem, const Completion& completion,
                                  const std::weak_ptr<Liveness>& manager);

    const double m_fetchTimeoutSeconds;
    std::shared_ptr<Liveness> m_liveness;
};
