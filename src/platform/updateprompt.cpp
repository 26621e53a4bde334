/*
 * Decides whether to offer an app update and drives the alert. compareVersions orders dotted
 * numeric versions, StoreVersionInfo::parse reads the store lookup's JSON, and UpdateRules::decide
 * applies the newer-version, release-age, skip and interval rules in that order. StoreUpdatePrompt
 * ties them together: start hooks activation to checkNow, the lookup's answer reaches
 * handleLookup, which records the alert date in UserDefaults and presents the alert, and
 * handleChoice acts on the chosen button.
 */
#include "updateprompt.h"

#include "applifecycle.h"
#include "bundleinfo.h"
#include "logcategories.h"
#include "userdefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace {

std::optional<QList<qulonglong>> versionComponents(const QString& version)
{
    const QStringList parts = version.trimmed().split(QLatin1Char('.'));
    QList<qulonglong> numbers;
    for (const QString& part : parts) {
        // Digits only: "1.2b" or "-1" are not versions we can order.
        if (part.isEmpty() || part.size() > 18 || !std::all_of(part.cbegin(), part.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            }))
            return std::nullopt;
        numbers.append(part.toULongLong());
    }
    return numbers;
}
} // namespace

std::optional<int> compareVersions(const QString& left, const QString& right)
{
    const auto a = versionComponents(left);
    const auto b = versionComponents(right);
    if (!a || !b)
        return std::nullopt;
    // The shorter list is padded with zeros: "1.2" against "1.2.1" compares 1 with 1, 2 with 2,
    // then 0 with 1, giving -1.
    const qsizetype count = std::max(a->size(), b->size());
    for (qsizetype i = 0; i < count; ++i) {
        const qulonglong x = i < a->size() ? a->at(i) : 0;
        const qulonglong y = i < b->size() ? b->at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<StoreVersionInfo> StoreVersionInfo::parse(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonArray results = document.object().value(QStringLiteral("results")).toArray();
    if (results.isEmpty() || !results.first().isObject())
        return std::nullopt;
    const QJsonObject result = results.first().toObject();

    const QJsonValue version = result.value(QStringLiteral("version"));
    const QJsonValue released = result.value(QStringLiteral("currentVersionReleaseDate"));
    const QJsonValue page = result.value(QStringLiteral("trackViewUrl"));
    if (!version.isString() || !released.isString() || !page.isString())
        return std::nullopt;

    StoreVersionInfo info;
    info.version = version.toString().trimmed();
    info.releaseDate = QDateTime::fromString(released.toString(), Qt::ISODate);
    info.storeUrl = QUrl(page.toString(), QUrl::StrictMode);
    // Comparing the version with itself only checks that it is dotted digits; the result is
    // nothing otherwise.
    if (!compareVersions(info.version, info.version) || !info.releaseDate.isValid() ||
        !info.storeUrl.isValid() || info.storeUrl.scheme() != QLatin1String("https") ||
        info.storeUrl.host().isEmpty())
        return std::nullopt;
    return info;
}

UpdateAlert UpdateAlert::make(const QString& appName, const StoreVersionInfo& info)
{
    UpdateAlert alert;
    alert.title = QStringLiteral("Update Available");
    alert.message = QStringLiteral("A new version of %1 is available. Please update to version %2 now.")
                        .arg(appName, info.version);
    alert.updateButton = QStringLiteral("Update");
    alert.nextTimeButton = QStringLiteral("Next time");
    alert.skipButton = QStringLiteral("Skip this version");
    alert.storeVersion = info.version;
    alert.storeUrl = info.storeUrl;
    return alert;
}

UpdateRules::Decision UpdateRules::decide(const QString& installedVersion, const StoreVersionInfo& store,
                                          const QDateTime& now, const std::optional<QString>& skippedVersion,
                                          const std::optional<QDateTime>& lastAlertDate) const
{
    // Store version first, so the order is 1 exactly when the store's version is newer than the
    // installed one.
    const std::optional<int> order = compareVersions(store.version, installedVersion);
    if (!order || !store.releaseDate.isValid())
        return Decision::LookupFailed;
    if (*order <= 0)
        return Decision::NotNewer;
    constexpr qint64 secondsPerDay = 24 * 60 * 60;
    // A release date after now gives a negative age and always counts as too recent. With
    // releasedForDays 1, a release 23 hours old gives 82800 < 86400 and waits.
    if (store.releaseDate.secsTo(now) < releasedForDays * secondsPerDay)
        return Decision::ReleasedTooRecently;
    // Compared as versions, so a skipped "2.0" also matches a store version "2.0.0".
    if (skippedVersion && compareVersions(*skippedVersion, store.version) == 0)
        return Decision::Skipped;
    // A date after now cannot be a past alert (the clock was moved back); it does not
    // hold the alert back.
    if (lastAlertDate && lastAlertDate->isValid() && *lastAlertDate <= now &&
        lastAlertDate->secsTo(now) < alertIntervalDays * secondsPerDay)
        return Decision::AlertedRecently;
    return Decision::ShowAlert;
}

StoreUpdatePrompt::StoreUpdatePrompt(AppLifecycle& lifecycle, Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_lifecycle(lifecycle)
    , m_deps(std::move(dependencies))
{
    // Empty text in Dependencies falls back to the bundle's values.
    if (m_deps.installedVersion.isEmpty())
        m_deps.installedVersion = BundleInfo::shortVersion();
    if (m_deps.appName.isEmpty())
        m_deps.appName = BundleInfo::displayName();
}

void StoreUpdatePrompt::start(CheckMode mode)
{
    if (m_started) {
        qCWarning(lcUpdate) << "The update prompt is already started; the second start is ignored";
        return;
    }
    m_started = true;
    if (mode != CheckMode::OnActivation)
        return;
    // The connection covers later activations; the direct call covers an app that is already
    // active, which would otherwise wait for the next activation.
    connect(&m_lifecycle, &AppLifecycle::didBecomeActive, this, &StoreUpdatePrompt::checkNow);
    if (m_lifecycle.state() == AppLifecycle::State::Active)
        checkNow();
}

void StoreUpdatePrompt::checkNow()
{
    // m_checking drops overlapping calls; with no lookup function, checks never run.
    if (m_checking || !m_deps.lookup)
        return;
    m_checking = true;
    // The guard makes an answer arriving after this object is destroyed do nothing.
    QPointer<StoreUpdatePrompt> self(this);
    m_deps.lookup([self](std::optional<QByteArray> body) {
        if (self)
            self->handleLookup(body);
    });
}

void StoreUpdatePrompt::handleLookup(const std::optional<QByteArray>& body)
{
    // Cleared first, so every outcome, a failed parse included, allows the next check.
    m_checking = false;
    const std::optional<StoreVersionInfo> info = body ? StoreVersionInfo::parse(*body) : std::nullopt;
    if (!info) {
        qCInfo(lcUpdate) << "Store lookup failed or could not be read; asking again at the next activation";
        emit checked(UpdateRules::Decision::LookupFailed);
        return;
    }
    UserDefaults& store = defaults();
    const QDateTime current = now();
    UpdateRules::Decision decision =
        m_deps.rules.decide(m_deps.installedVersion, *info, current, store.string(storedSkippedVersionKey()),
                            store.date(storedVersionCheckDateKey()));
    // One alert at a time, however often the app is activated meanwhile.
    if (decision == UpdateRules::Decision::ShowAlert && m_alertShown)
        decision = UpdateRules::Decision::AlertedRecently;
    // The date is stored and the flag set only with a presenter, so without one a due alert is
    // retried at the next check, though ShowAlert is still emitted.
    if (decision == UpdateRules::Decision::ShowAlert && m_deps.presenter) {
        store.setDate(current, storedVersionCheckDateKey());
        m_alertShown = true;
        const UpdateAlert alert = UpdateAlert::make(m_deps.appName, *info);
        QPointer<StoreUpdatePrompt> self(this);
        // The alert is captured by value so the store URL and version outlive this call.
        m_deps.presenter->present(alert, [self, alert](UpdateAlertChoice choice) {
            if (self)
                self->handleChoice(choice, alert);
        });
    }
    emit checked(decision);
}

void StoreUpdatePrompt::handleChoice(UpdateAlertChoice choice, const UpdateAlert& alert)
{
    // Any choice ends the current alert and lets a later check show another; the stored alert date
    // still limits how soon.
    m_alertShown = false;
    switch (choice) {
    case UpdateAlertChoice::Update:
        if (m_deps.openUrl)
            m_deps.openUrl(alert.storeUrl);
        break;
    case UpdateAlertChoice::NextTime:
        break;
    case UpdateAlertChoice::SkipThisVersion:
        // Records the version the alert named, so a later, newer store version is offered again.
        defaults().setString(alert.storeVersion, storedSkippedVersionKey());
        break;
    }
}

UserDefaults& StoreUpdatePrompt::defaults() const
{
    // Injected defaults and clock take precedence over the standard store and the current UTC
    // time.
    return m_deps.defaults ? *m_deps.defaults : UserDefaults::standard();
}

QDateTime StoreUpdatePrompt::now() const
{
    return m_deps.clock ? m_deps.clock() : QDateTime::currentDateTimeUtc();
}
