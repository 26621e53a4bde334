#pragma once

#include "filteroption.h"
#include "platform/remoteconfigclient.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DispatchWorkItem;

// The app's one wrapper of the remote-configuration client: a fetch that never keeps the
// splash screen waiting longer than the fallback delay, and typed readings of the style
// list and the rating frequency. Boolean switches are read from `remoteConfig` directly.
// Everything here runs on the main thread.
class RemoteConfigManager {
public:
    // The remote keys of the app; every value is a text on the remote side.
    static inline const QString showMaintenanceModeKey = QStringLiteral("show_maintenance_mode");
    static inline const QString filterOptionsKey = QStringLiteral("filter_options");
    static inline const QString appRatingShowFrequencyKey = QStringLiteral("app_rating_show_frequency");
    static inline const QString shouldShowAppRatingPopupKey = QStringLiteral("should_show_app_rating_popup");
    static inline const QString showCreationIssueViewKey = QStringLiteral("show_creation_issue_view");

    static constexpr qint64 defaultAppRatingShowFrequency = 20;

    // Created on first use over the shared client, kept until the process ends.
    static RemoteConfigManager& shared();

    explicit RemoteConfigManager(RemoteConfigClient& client, double fetchTimeoutSeconds = 8.0);
    ~RemoteConfigManager();
    RemoteConfigManager(const RemoteConfigManager&) = delete;
    RemoteConfigManager& operator=(const RemoteConfigManager&) = delete;

    // Fetches fresh values and asks for their activation. `completion` runs exactly once,
    // on the main thread: true when the fetch succeeded within the fallback delay, false
    // on an error or when the delay ran out first. A fetch that succeeds later still
    // activates its values.
    void fetchConfig(std::function<void(bool)> completion);

    // The style list from "filter_options"; the built-in list when it can't be decoded.
    [[nodiscard]] QList<FilterOption> filterOptions() const;
    // "app_rating_show_frequency" as a 64-bit decimal integer; 20 when empty or not one.
    [[nodiscard]] qint64 appRatingShowFrequency() const;

    // The whole text as a decimal integer: an optional single sign, then ASCII digits
    // only, within 64 bits. Nothing otherwise.
    static std::optional<qint64> parseDecimalInteger(QStringView text);

    RemoteConfigClient& remoteConfig;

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
