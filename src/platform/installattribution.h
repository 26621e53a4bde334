#pragma once

#include <QMutex>
#include <QString>

#include <optional>

// The configuration the install-attribution client starts with.
struct AttributionConfig {
    QString appToken;    // 12 lowercase letters or digits naming the app to the service
    QString environment; // "production" or "sandbox"

    static QString productionEnvironment() { return QStringLiteral("production"); }
    static QString sandboxEnvironment() { return QStringLiteral("sandbox"); }

    // Empty when usable; otherwise why not.
    [[nodiscard]] QString validationError() const;
    bool operator==(const AttributionConfig&) const = default;
};

// The install-attribution client, started once at launch.
class InstallAttribution {
public:
    virtual ~InstallAttribution() = default;
    virtual void start(const AttributionConfig& config) = 0;
};

// On a desktop there is no attribution service: the client checks the configuration,
// records that it started and says so in the log. It sends nothing.
class DesktopInstallAttribution final : public InstallAttribution {
public:
    void start(const AttributionConfig& config) override;

    [[nodiscard]] bool isStarted() const;
    [[nodiscard]] std::optional<AttributionConfig> startedConfig() const;

private:
    mutable QMutex m_mutex;
    std::optional<AttributionConfig> m_started;
};
