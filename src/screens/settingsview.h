#pragma once

#include "core/appconfig.h"
#include "screens/appinfo.h"
#include "services/screenrecords.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the settings screen needs from the rest of the app; `live()` uses the shared
// instances, tests pass doubles.
struct SettingsServices {
    ScreenRecords records;
    // Hands a link to the system.
    std::function<void(const QUrl&)> openUrl;
    // Shows the share sheet with `text`; false when there is no window to show it in.
    std::function<bool(const QString& text, bool asPopover, QPointF anchor)> presentShareSheet;
    // The configuration file the links are made from (an empty one when none is loaded).
    std::function<const AppConfig&()> config;
    // Hands the device identifier and the push registration token of the support mail to
    // `ready`, on the main thread once the keychain has given them (or has not in time).
    std::function<void(std::function<void(const QString& deviceId, const QString& pushToken)> ready)>
        identity;

    static SettingsServices live();
};

// The settings screen: a menu of actions in three sections (support, the publisher's
// other apps, legal). It keeps no setting of its own; SettingsView.qml draws it.
class SettingsView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsViewState)
    Q_PROPERTY(QVariantList myApps READ myAppsForQml CONSTANT)
    Q_PROPERTY(QVariantList sections READ sectionsForQml CONSTANT)

public:
    // The live app's services; this is how QML makes one.
    explicit SettingsView(QObject* parent = nullptr);
    explicit SettingsView(SettingsServices services, QObject* parent = nullptr);

    [[nodiscard]] const QList<AppInfo>& myApps() const { return m_myApps; }

    // One action row: its title key, its system symbol and the action it runs.
    struct Row {
        QString title;
        QString iconName;
        QString action;
    };
    struct Section {
        QString header;  // a localisation key
        QList<Row> rows; // action rows; the other-apps section lists myApps instead
    };
    static QList<Section> sectionList();

    // Row actions.
    Q_INVOKABLE void shareApp();
    Q_INVOKABLE void rateApp();
    Q_INVOKABLE void composeSupportMail();
    Q_INVOKABLE void openOtherApp(int index);
    void openOtherApp(const AppInfo& app);
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openTerms();
    // Runs an action by its row name ("shareApp", "rateApp", …).
    Q_INVOKABLE void perform(const QString& action);

    void presentShareSheet(const QUrl& storePage);
    void logEventAndOpenURL(const QString& event, const QString& link);

    // The links, from the configuration.
    [[nodiscard]] QString storePageLink() const;
    [[nodiscard]] QString writeReviewLink() const;
    [[nodiscard]] QString privacyPolicyLink() const;
    [[nodiscard]] QString termsLink() const;
    // The support mail to `mailbox` with `body`.
    static QString supportMailLink(const QString& mailbox, const QString& body);

    // The support mail's body lines; `region` empty when the locale has none.
    static QString supportMailBody(const QString& deviceId, const QString& pushToken,
                                   const QString& systemVersion, const std::optional<QString>& appVersion,
                                   const std::optional<QString>& region);
    // Percent-encoding with the characters a URL query may hold left as they are.
    static QString percentEncodeQuery(const QString& text);

    // Where a tablet's share popover is anchored: the middle of the window.
    Q_INVOKABLE void setWindowCentre(QPointF centre) { m_windowCentre = centre; }
    Q_INVOKABLE void setIsTablet(bool tablet) { m_isTablet = tablet; }

private:
    [[nodiscard]] QVariantList myAppsForQml() const;
    [[nodiscard]] QVariantList sectionsForQml() const;

    SettingsServices m_services;
    QList<AppInfo> m_myApps;
    QPointF m_windowCentre;
    bool m_isTablet = false;
};
