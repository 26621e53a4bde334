#pragma once

#include "services/screenrecords.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the splash screen needs from the rest of the app; `live()` uses the shared
// instances, tests pass doubles.
struct SplashServices {
    // Starts a remote-configuration fetch; the completion runs once on the main thread.
    std::function<void(std::function<void(bool success)>)> fetchConfig;
    std::function<bool(const QString& key)> remoteFlag;
    // The handler may run on a worker thread.
    std::function<void(std::function<void(int status)>)> requestTrackingAuthorization;
    std::function<void(int)> setBadgeNumber;
    std::function<bool()> isOnboardingComplete;
    ScreenRecords records;

    static SplashServices live();
};

// The root of the window for the whole run: the logo while the remote configuration is
// fetched, then the maintenance notice or the app proper (onboarding until it has been
// completed, then the main screen frame). SplashView.qml draws it.
class SplashView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SplashViewState)
    QML_UNCREATABLE("The app makes the one splash screen of the run.")
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool showMaintenanceView READ showMaintenanceView NOTIFY showMaintenanceViewChanged)
    // "logo", "maintenance", "onboarding" or "content".
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
    // Whether the latest change of route brings the new screen in with the one-second
    // ease-out, and whether the old screen goes out with it or at once.
    Q_PROPERTY(bool routeChangeAnimated READ routeChangeAnimated NOTIFY routeChanged)
    Q_PROPERTY(bool routeRemovalAnimated READ routeRemovalAnimated NOTIFY routeChanged)

public:
    explicit SplashView(SplashServices services = SplashServices::live(), QObject* parent = nullptr);

    [[nodiscard]] bool isActive() const { return m_isActive; }
    [[nodiscard]] bool showMaintenanceView() const { return m_showMaintenanceView; }
    [[nodiscard]] QString route() const { return m_route; }
    [[nodiscard]] bool routeChangeAnimated() const { return m_routeChangeAnimated; }
    [[nodiscard]] bool routeRemovalAnimated() const { return m_routeRemovalAnimated; }

    // The routing decision for the current flags.
    [[nodiscard]] QString routedContent() const;

    Q_INVOKABLE void onLaunchAppear();
    void applyLaunchConfig();
    Q_INVOKABLE void onDidBecomeActive();
    Q_INVOKABLE void onWillEnterForeground();
    void reapplyLaunchConfig();

    static QString trackingStatusLine(int status);
    static void printTrackingAuthorizationStatus(int status);

signals:
    void isActiveChanged();
    void showMaintenanceViewChanged();
    void routeChanged();

private:
    void setIsActive(bool value, bool animated);
    void setShowMaintenanceView(bool value, bool animated);
    void updateRoute(bool animated);
    // Runs the flag changes of one decision and publishes the route once at its end, so
    // no screen in between (the logo) is ever drawn.
    void decide(const std::function<void()>& changes);
    void publishRoute(const QString& route, bool insertionAnimated, bool removalAnimated);
    [[nodiscard]] bool maintenanceFlag() const;

    SplashServices m_services;
    bool m_isActive = false;
    bool m_showMaintenanceView = false;
    QString m_route = QStringLiteral("logo");
    bool m_routeChangeAnimated = false;
    bool m_routeRemovalAnimated = false;
    // While a decision runs: the route it is heading for, whether the change that took the
    // old screen away was animated and whether the one that brought the newest was.
    bool m_deciding = false;
    QString m_pendingRoute;
    std::optional<bool> m_pendingRemovalAnimated;
    bool m_pendingInsertionAnimated = false;
};
