// The desktop's settings page for the app: a switch for each permission over what the
// platform's own objects remember in platform.ini, and the app's trip to the background
// while the page is shown.

#include "platform/applifecycle.h"
#include "platform/desktopnotificationcenter.h"
#include "platform/photolibrary.h"
#include "platform/settingsfile.h"
#include "platform/systemsettings.h"
#include "platform/trackingauthorization.h"
#include "support/lifecycleeventlog.h"
#include "support/testprogram.h"

#include <QFile>
#include <QSettings>

#include <QTemporaryDir>
#include <QTest>
#include <atomic>

namespace {

using State = PermissionSetting::State;

// Where each permission's answer lies in the platform's file.
QString keyOf(const QString& permission)
{
    // For example "photos" becomes "photos/authorizationStatus", which QSettings in INI format
    // keeps as key authorizationStatus in section [photos].
    return permission + QStringLiteral("/authorizationStatus");
}

// A photo library and tracking authorisation other than the desktop's own.
class OtherPhotoLibrary final : public PhotoLibrary {
public:
    // Answers Authorized at once; the page is expected to report a library of this kind as
    // Unavailable, whatever it answers.
    void requestAuthorization(std::function<void(AuthorizationStatus)> handler) override
    {
        handler(AuthorizationStatus::Authorized);
    }
    [[nodiscard]] AuthorizationStatus authorizationStatus() const override
    {
        return AuthorizationStatus::Authorized;
    }
    void performChanges(QImage, std::function<void(bool, std::optional<QString>)> completion) override
    {
        completion(true, std::nullopt);
    }
};

class OtherTracking final : public TrackingAuthorization {
public:
    void requestTrackingAuthorization(std::function<void(int)> handler) override { handler(Authorized); }
};

} // namespace

class TestDesktopSystemSettings : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the whole test object; each test and data row gets its own file
    // inside it.
    QTemporaryDir m_dir;
    QString m_stateFile;
    // Owned here and registered as the current centre in init; cleanup unregisters it before
    // destroying it, so the global is not left pointing at a freed centre.
    std::unique_ptr<DesktopNotificationCenter> m_center;

    void store(const QString& permission, int status)
    {
        // The QSettings is destroyed on return, which writes the value to the file before the
        // caller goes on.
        QSettings state(m_stateFile, QSettings::IniFormat);
        state.setValue(keyOf(permission), status);
    }

    // Read from the file as it is now: QSettings would take a file written since it last
    // read it, of the same size and within the same millisecond, as unchanged.
    int stored(const QString& permission) const
    {
        // Gives -1 when the file cannot be opened, as before anything was stored, or when the key
        // is absent.
        QFile file(m_stateFile);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return SettingsFile::parseIniText(file.readAll()).value(keyOf(permission), -1).toInt();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Named after the data tag, so each row has its own file; tests without data share the
        // name with an empty tag, which is why the file is removed next.
        m_stateFile = m_dir.filePath(QStringLiteral("platform-%1.ini").arg(QTest::currentDataTag()));
        QFile::remove(m_stateFile);
        // The centre, the photo library and the tracking authorisation all use this one state
        // file, so what the page writes is what each owner reads, and store() and stored() see the
        // same file.
        m_center =
            std::make_unique<DesktopNotificationCenter>(DesktopNotificationCenter::Asker{}, m_stateFile);
        NotificationCenter::setCurrent(m_center.get());
        PhotoLibrary::setSharedForTesting(
            std::make_shared<DesktopPhotoLibrary>(m_dir.filePath(QStringLiteral("Pictures")), m_stateFile));
        TrackingAuthorization::setSharedForTesting(
            std::make_shared<DesktopTrackingAuthorization>(m_stateFile));
    }

    void cleanup()
    {
        NotificationCenter::setCurrent(nullptr);
        m_center.reset();
        PhotoLibrary::setSharedForTesting(nullptr);
        TrackingAuthorization::setSharedForTesting(nullptr);
    }

    void everyPermissionHasASwitchInOrder()
    {
        AppLifecycle lifecycle;
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        QStringList names;
        for (const PermissionSetting* permission : page.permissions())
            names << permission->name();
        QCOMPARE(names, (QStringList{"notifications", "photos", "tracking"}));
    }

    // What the page shows for each answer the platform may have remembered.
    void statesAsStored_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<int>("status"); // -1: nothing stored
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("changeable");
        // Each owner has its own numbering: for notifications 1 is denied and 2 authorized, while
        // for photos and tracking 1 is restricted, 2 denied and 3 authorized.
        QTest::newRow("notifications never asked")
            << "notifications" << -1 << State::NotDetermined << false << true;
        QTest::newRow("notifications denied") << "notifications" << 1 << State::Denied << false << true;
        QTest::newRow("notifications authorized")
            << "notifications" << 2 << State::Authorized << true << true;
        // A provisional notification answer, 3, shows as plainly authorized.
        QTest::newRow("notifications provisional")
            << "notifications" << 3 << State::Authorized << true << true;
        QTest::newRow("photos not determined") << "photos" << 0 << State::NotDetermined << false << true;
        // In these rows only restricted is not changeable, for photos and tracking alike.
        QTest::newRow("photos restricted") << "photos" << 1 << State::Restricted << false << false;
        QTest::newRow("photos denied") << "photos" << 2 << State::Denied << false << true;
        QTest::newRow("photos authorized") << "photos" << 3 << State::Authorized << true << true;
        // Limited access shows as not allowed, yet it can still be changed.
        QTest::newRow("photos limited") << "photos" << 4 << State::Limited << false << true;
        // A number the photo library does not know, here 9, reads as not determined.
        QTest::newRow("photos unknown number") << "photos" << 9 << State::NotDetermined << false << true;
        QTest::newRow("tracking never asked") << "tracking" << -1 << State::NotDetermined << false << true;
        QTest::newRow("tracking restricted") << "tracking" << 1 << State::Restricted << false << false;
        QTest::newRow("tracking denied") << "tracking" << 2 << State::Denied << false << true;
        QTest::newRow("tracking authorized") << "tracking" << 3 << State::Authorized << true << true;
    }
    void statesAsStored()
    {
        QFETCH(QString, permission);
        QFETCH(int, status);
        QFETCH(State, state);
        QFETCH(bool, allowed);
        QFETCH(bool, changeable);
        // A status of -1 leaves the file untouched, so the owner starts with nothing remembered.
        if (status >= 0)
            store(permission, status);
        AppLifecycle lifecycle;
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        const PermissionSetting* setting = page.permission(permission);
        // Stops the row before a null pointer would be used.
        QVERIFY(setting);
        QCOMPARE(setting->state(), state);
        QCOMPARE(setting->allowed(), allowed);
        QCOMPARE(setting->changeable(), changeable);
    }

    // A switch turned on grants the permission and off refuses it, from whatever state it
    // was in; where the device restricts it nothing changes.
    void switchStoresTheAnswer_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("turnOn");
        QTest::addColumn<int>("expected");
        QTest::addColumn<State>("state");
        // expected is the number written to the file in the owner's numbering: on gives 2 for
        // notifications and 3 for photos and tracking; off gives 1 and 2.
        QTest::newRow("notifications never asked, on")
            << "notifications" << -1 << true << 2 << State::Authorized;
        QTest::newRow("notifications never asked, off")
            << "notifications" << -1 << false << 1 << State::Denied;
        QTest::newRow("notifications denied, on") << "notifications" << 1 << true << 2 << State::Authorized;
        QTest::newRow("notifications authorized, off") << "notifications" << 2 << false << 1 << State::Denied;
        QTest::newRow("photos not determined, on") << "photos" << 0 << true << 3 << State::Authorized;
        QTest::newRow("photos denied, on") << "photos" << 2 << true << 3 << State::Authorized;
        QTest::newRow("photos authorized, off") << "photos" << 3 << false << 2 << State::Denied;
        QTest::newRow("photos limited, on") << "photos" << 4 << true << 3 << State::Authorized;
        // Restricted stays 1 whichever way the switch is turned.
        QTest::newRow("photos restricted, on") << "photos" << 1 << true << 1 << State::Restricted;
        // Turning off a never-asked tracking permission stores a denial, 2, rather than leaving it
        // undecided.
        QTest::newRow("tracking never asked, off") << "tracking" << -1 << false << 2 << State::Denied;
        QTest::newRow("tracking denied, on") << "tracking" << 2 << true << 3 << State::Authorized;
        QTest::newRow("tracking authorized, off") << "tracking" << 3 << false << 2 << State::Denied;
        QTest::newRow("tracking restricted, off") << "tracking" << 1 << false << 1 << State::Restricted;
    }
    void switchStoresTheAnswer()
    {
        QFETCH(QString, permission);
        QFETCH(int, status);
        QFETCH(bool, turnOn);
        QFETCH(int, expected);
        QFETCH(State, state);
        if (status >= 0)
            store(permission, status);
        AppLifecycle lifecycle;
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        PermissionSetting* setting = page.permission(permission);
        setting->setAllowed(turnOn);
        QCOMPARE(stored(permission), expected);
        QCOMPARE(setting->state(), state);
    }

    // The owners answer their next request with what the switch stored, without asking.
    void ownersAnswerWithTheNewState()
    {
        // Every permission starts refused, so an owner answering authorized proves it took the
        // switch's new value.
        store("photos", 2);
        store("tracking", 2);
        store("notifications", 1);
        AppLifecycle lifecycle;
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        for (PermissionSetting* setting : page.permissions())
            setting->setAllowed(true);

        // Atomics because the owners may call back on another thread; QTRY_COMPARE polls until
        // each value arrives.
        std::atomic<int> photos{-1};
        PhotoLibrary::shared()->requestAuthorization(
            [&photos](PhotoLibrary::AuthorizationStatus status) { photos = static_cast<int>(status); });
        std::atomic<int> tracking{-1};
        TrackingAuthorization::shared()->requestTrackingAuthorization(
            [&tracking](int status) { tracking = status; });
        std::atomic<int> notifications{-1};
        m_center->getNotificationSettings([&notifications](NotificationSettings settings) {
            notifications = static_cast<int>(settings.authorizationStatus);
        });
        // 3 is authorized in the photo and tracking numbering.
        QTRY_COMPARE(photos.load(), 3);
        QTRY_COMPARE(tracking.load(), 3);
        QTRY_COMPARE(notifications.load(), static_cast<int>(NotificationAuthorizationStatus::Authorized));
    }

    // A permission kept by something else than the desktop's objects cannot be changed here.
    void permissionsOfOtherOwnersAreUnavailable()
    {
        // With no current centre and foreign photo and tracking owners, every switch is expected
        // to show Unavailable.
        NotificationCenter::setCurrent(nullptr);
        PhotoLibrary::setSharedForTesting(std::make_shared<OtherPhotoLibrary>());
        TrackingAuthorization::setSharedForTesting(std::make_shared<OtherTracking>());
        AppLifecycle lifecycle;
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        for (PermissionSetting* setting : page.permissions()) {
            QCOMPARE(setting->state(), State::Unavailable);
            QVERIFY(!setting->changeable());
            // Turning the switch on must do nothing: the state stays Unavailable.
            setting->setAllowed(true);
            QCOMPARE(setting->state(), State::Unavailable);
        }
        // init removed the file and nothing wrote it since, so its absence proves the switches
        // stored nothing.
        QVERIFY(!QFile::exists(m_stateFile));
    }

    void onlyTheAppsOwnLinkOpensThePage()
    {
        AppLifecycle lifecycle;
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        const std::optional<QUrl> url = page.openSettingsUrl();
        QVERIFY(url);
        QCOMPARE(url->scheme(), QStringLiteral("app-settings"));
        // A link with another scheme leaves the page closed; only the page's own URL presents it.
        page.open(QUrl(QStringLiteral("https://example.com/settings")));
        QVERIFY(!page.isPresented());
        page.open(*url);
        QVERIFY(page.isPresented());
    }

    // The page shows what the permissions are when it opens, not when it was made.
    void openingReadsThePermissionsAgain()
    {
        AppLifecycle lifecycle;
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        QCOMPARE(page.permission("photos")->state(), State::NotDetermined);
        store("photos", 2); // the user refused when the app asked
        // The value was stored after the page was built, so only a fresh read on opening can show
        // the refusal.
        page.openPage();
        QCOMPARE(page.permission("photos")->state(), State::Denied);
    }

    // As on a phone while the user is in the system settings: the app is in the background
    // until the page is closed, and closing it is a return to the foreground.
    void thePageSendsTheAppToTheBackgroundUntilDone()
    {
        AppLifecycle lifecycle;
        LifecycleEventLog log(lifecycle);
        DesktopSystemSettings page(lifecycle, DesktopSystemSettings::platformPermissions());
        // Makes the app active first, which logs "active", so opening the page has a foreground
        // state to leave.
        lifecycle.handleApplicationState(Qt::ApplicationActive);
        page.openPage();
        // Opening logs resign, then background; the app stays there until the page is dismissed.
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Background);
        page.openPage(); // already shown
        // Changing a switch while the page is shown logs no lifecycle event.
        page.permission("photos")->setAllowed(true);
        page.dismiss();
        QVERIFY(!page.isPresented());
        // Dismissing logs foreground, then active; the repeated open and dismiss add nothing, as
        // the full log shows.
        QCOMPARE(lifecycle.state(), AppLifecycle::State::Active);
        page.dismiss(); // already closed
        QCOMPARE(log.events, (QStringList{"active", "resign", "background", "foreground", "active"}));
    }
};

LUMIVEX_TEST_MAIN(TestDesktopSystemSettings)
#include "tst_desktopsystemsettings.moc"
