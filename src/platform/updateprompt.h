#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppLifecycle;
class UserDefaults;

// The store's answer about the app: its current version, when that version was released
// and the app's store page.
struct StoreVersionInfo {
    QString version;
    QDateTime releaseDate;
    QUrl storeUrl;

    // {"resultCount": n, "results": [{"version", "currentVersionReleaseDate", "trackViewUrl"}]}
    // with at least one result; nothing when anything needed is missing or malformed (a
    // store page that is not https counts as malformed: it is opened on the user's tap).
    static std::optional<StoreVersionInfo> parse(const QByteArray& json);
};

// Dotted versions compared number by number, missing components counting 0: "1.10" is
// newer than "1.9", "1.0" equals "1.0.0". Nothing when either is not dotted numbers.
std::optional<int> compareVersions(const QString& left, const QString& right);

// The alert the update prompt shows, and the user's choice on it.
struct UpdateAlert {
    QString title;          // "Update Available"
    QString message;        // "A new version of <app> is available. Please update to version <version> now."
    QString updateButton;   // "Update"
    QString nextTimeButton; // "Next time"
    QString skipButton;     // "Skip this version"
    QString storeVersion;
    QUrl storeUrl;

    static UpdateAlert make(const QString& appName, const StoreVersionInfo& info);
};
enum class UpdateAlertChoice { Update, NextTime, SkipThisVersion };

// Shows the alert (a dialog of the app) and reports the button the user chose, once, on
// the main thread; an alert closed without a button counts as "Next time".
class UpdateAlertPresenter {
public:
    virtual ~UpdateAlertPresenter() = default;
    virtual void present(const UpdateAlert& alert, std::function<void(UpdateAlertChoice)> choose) = 0;
};

// The update prompt, started once at launch.
class UpdatePrompt {
public:
    enum class CheckMode {
        OnActivation, // checks each time the app becomes active, the first activation after launch included
        OnDemand,     // checks only when checkNow() is called
    };

    virtual ~UpdatePrompt() = default;
    virtual void start(CheckMode mode) = 0;
};

// The update prompt's rules: an alert only for a store version newer than the installed
// one, in the store for at least `releasedForDays`, not skipped, and no alert shown in the
// last `alertIntervalDays`.
struct UpdateRules {
    int releasedForDays = 1;
    int alertIntervalDays = 1;

    enum class Decision {
        ShowAlert,
        NotNewer,
        ReleasedTooRecently,
        Skipped,
        AlertedRecently,
        LookupFailed, // no answer, or one that cannot be read
    };
    [[nodiscard]] Decision decide(const QString& installedVersion, const StoreVersionInfo& store,
                                  const QDateTime& now, const std::optional<QString>& skippedVersion,
                                  const std::optional<QDateTime>& lastAlertDate) const;
};

// The update prompt with the store lookup, the rules and its state in the user defaults:
// "StoredVersionCheckDate" (when the alert was last shown) and "StoredSkippedVersion".
// A lookup that fails or cannot be read shows nothing; the next activation asks again.
class StoreUpdatePrompt final : public QObject, public UpdatePrompt {
    Q_OBJECT
public:
    // Asks the store; calls `answer` once on the main thread with the answer's body, or
    // nothing when the lookup failed.
    using Lookup = std::function<void(std::function<void(std::optional<QByteArray>)> answer)>;

    struct Dependencies {
        Lookup lookup;
        UpdateAlertPresenter* presenter = nullptr; // not owned
        std::function<void(const QUrl&)> openUrl;  // the "Update" button's store page
        std::function<QDateTime()> clock;          // default: the current time
        UserDefaults* defaults = nullptr;          // default: UserDefaults::standard()
        QString installedVersion;                  // default: BundleInfo::shortVersion()
        QString appName;                           // default: BundleInfo::displayName()
        UpdateRules rules;
    };

    static QString storedVersionCheckDateKey() { return QStringLiteral("StoredVersionCheckDate"); }
    static QString storedSkippedVersionKey() { return QStringLiteral("StoredSkippedVersion"); }

    StoreUpdatePrompt(AppLifecycle& lifecycle, Dependencies dependencies, QObject* parent = nullptr);

    // Once; a second start is ignored. OnActivation checks at once when the app is
    // already active.
    void start(CheckMode mode) override;
    // One lookup at a time: a check while one is running is dropped.
    void checkNow();

    [[nodiscard]] bool isStarted() const { return m_started; }
    // The app's dialog, once its screens exist. Without one a due alert is not shown and
    // not counted as shown.
    void setPresenter(UpdateAlertPresenter* presenter) { m_deps.presenter = presenter; }

signals:
    // Each finished check, for the log and tests.
    void checked(UpdateRules::Decision decision);

private:
    void handleLookup(const std::optional<QByteArray>& body);
    void handleChoice(UpdateAlertChoice choice, const UpdateAlert& alert);
    [[nodiscard]] UserDefaults& defaults() const;
    [[nodiscard]] QDateTime now() const;

    AppLifecycle& m_lifecycle;
    Dependencies m_deps;
    bool m_started = false;
    bool m_checking = false;
    bool m_alertShown = false;
};

Q_DECLARE_METATYPE(UpdateRules::Decision)
