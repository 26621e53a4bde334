/*
 * Validates an attribution configuration and records a desktop client's single start under a
 * mutex. An invalid configuration or a second start is logged and leaves the recorded one
 * unchanged. The readers take the same mutex, so isStarted and startedConfig agree with the last
 * accepted start.
 */
#include "installattribution.h"

#include "logcategories.h"

#include <QMutexLocker>
#include <QRegularExpression>

QString AttributionConfig::validationError() const
{
    // Anchored at both ends: exactly 12 characters, and uppercase letters fail.
    static const QRegularExpression tokenPattern(QStringLiteral("^[a-z0-9]{12}$"));
    if (!tokenPattern.match(appToken).hasMatch())
        return QStringLiteral("The attribution app token must be 12 lowercase letters or digits.");
    // Compared exactly, so "Production" is rejected.
    if (environment != productionEnvironment() && environment != sandboxEnvironment())
        return QStringLiteral(
                   "The attribution environment must be \"production\" or \"sandbox\", not \"%1\".")
            .arg(environment);
    return {};
}

void DesktopInstallAttribution::start(const AttributionConfig& config)
{
    // Checked before locking; a rejected configuration never counts as started, so a later valid
    // start still goes through.
    const QString error = config.validationError();
    if (!error.isEmpty()) {
        qCWarning(lcAttribution).noquote() << "Install attribution not started:" << error;
        return;
    }
    QMutexLocker lock(&m_mutex);
    if (m_started) {
        qCWarning(lcAttribution) << "Install attribution is already started; the second start is ignored";
        return;
    }
    m_started = config;
    // The token names the app to the service; it stays out of the log.
    qCInfo(lcAttribution).noquote() << "Install attribution started in the" << config.environment
                                    << "environment";
}

bool DesktopInstallAttribution::isStarted() const
{
    QMutexLocker lock(&m_mutex);
    return m_started.has_value();
}

std::optional<AttributionConfig> DesktopInstallAttribution::startedConfig() const
{
    QMutexLocker lock(&m_mutex);
    return m_started;
}
