// The desktop's stand-ins for a phone's own system pages, as a user meets them in the
// whole app (against the local stand-in service, in a phone's or a tablet's window:
// LUMIVEX_E2E_IDIOM=phone|pad, from fresh data folders):
// - a user who refused the app access to the Pictures folder changes their mind on the
//   desktop's settings page for the app, comes back, and the picture is saved; tracking,
//   refused at launch, is turned on there too, and the app's next activation hears it;
// - links of the settings screen that no program on the machine can open end in their
//   address, shown with a copy button.
// Leaves pictures in <build>/screenshots/app_<step>_<phone|tablet>.png, among them the
// style strip enlarged.

#include "creation/homeview.h"
#include "creation/imageeditview.h"
#include "platform/applifecycle.h"
#include "platform/desktopnotificationcenter.h"
#include "platform/linksheet.h"
#include "platform/systemsettings.h"
#include "platform/urlopener.h"
#include "platform/userdefaults.h"
#include "services/appkeys.h"
#include "support/apprun.h"
#include "support/quickitems.h"
#include "support/testprogram.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>

using QuickItems::find;
using QuickItems::tap;

class TestDesktopStandIns : public QObject {
    Q_OBJECT

private:
    AppRun m_run;
    QPointer<ImageEditView> m_edit;

    QQuickWindow* window() const { return m_run.window(); }
    SystemAlerts& alerts() { return m_run.app().alerts(); }

    // Answers the system alert shown with the button at `button`.
    void answerAlert(int button)
    {
        QTRY_VERIFY_WITH_TIMEOUT(alerts().isPresented(), AppRun::stepTimeout);
        QVERIFY(tap(find(window(), QStringLiteral("alertButton%1").arg(button))));
    }

    QStringList savedPictures() const
    {
        return QDir(m_run.homePath("Pictures/Lumivex")).entryList({"*.jpg"}, QDir::Files);
    }

    void tapSave() { QVERIFY(tap(find(window(), "saveButton"))); }

    void dismissEditAlert(const QString& title, const QString& message)
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_edit->showAlert(), AppRun::stepTimeout);
        QCOMPARE(m_edit->alertTitle(), title);
        QCOMPARE(m_edit->alertMessage(), message);
        QVERIFY(tap(find(window(), "okButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->showAlert(), AppRun::stepTimeout);
    }

    // Taps the switch of a permission on the settings page.
    void flip(const QString& permission)
    {
        QVERIFY(tap(QuickItems::find(find(window(), "permission_" + permission), "switch")));
    }

    QString stateShown(const QString& permission) const
    {
        return QuickItems::find(find(window(), "permission_" + permission), "state")
            ->property("text")
            .toString();
    }

private slots:
    void initTestCase()
    {
        DevService::Options service;
        service.pendingPolls = 0; // the first status answer completes the job
        QString error;
        // A user who has been through the onboarding before.
        QVERIFY2(m_run.start(
                     service,
                     [] { UserDefaults::standard().setBool(true, DefaultsKey::isOnboardingComplete); },
                     &error),
                 qPrintable(error));
    }

    // Notifications allowed, tracking refused.
    void launchQuestionsAreAnswered()
    {
        answerAlert(1);
        answerAlert(0);
        QTRY_VERIFY_WITH_TIMEOUT(!alerts().isPresented(), AppRun::stepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(m_run.console().lines().contains("ATTStatus: denied"), AppRun::stepTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "contentView"), AppRun::stepTimeout);
    }

    void aPhotoIsPickedAndGenerated()
    {
        auto* home = qobject_cast<HomeView*>(find(window(), "homeView")->property("view").value<QObject*>());
        QVERIFY(home);
        QVERIFY(tap(find(window(), "uploadButton")));
        QTRY_VERIFY_WITH_TIMEOUT(home->picker(), AppRun::stepTimeout);
        const QString photoPath = m_run.homePath("photo.png");
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(QColor(120, 160, 220));
        QVERIFY(photo.save(photoPath));
        home->picker()->finishPicking(QUrl::fromLocalFile(photoPath));
        QTRY_VERIFY_WITH_TIMEOUT(home->editView(), AppRun::stepTimeout);
        m_edit = home->editView();
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "tile_Anime"), AppRun::stepTimeout);
        // The style strip, enlarged, to see the tiles' corners and borders.
        QQuickItem* strip = find(window(), "filterView");
        QVERIFY(strip);
        QVERIFY(!QuickItems::screenshot(strip, QStringLiteral("app_style_strip_%1").arg(m_run.idiomName()), 3)
                     .isEmpty());

        QVERIFY(tap(find(window(), "tile_Anime")));
        QTRY_VERIFY_WITH_TIMEOUT(m_edit->generatedImage().has_value(), 30'000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->isLoading(), AppRun::stepTimeout);
    }

    // Refused once, the save fails every time after, without asking again.
    void refusedAccessStopsEverySave()
    {
        tapSave();
        // The question says where the answer can be changed later.
        QTRY_VERIFY_WITH_TIMEOUT(alerts().isPresented(), AppRun::stepTimeout);
        QVERIFY(alerts().message().contains(QStringLiteral("Ctrl+,")));
        answerAlert(0);
        dismissEditAlert("error", "photo_library_access_denied");
        tapSave();
        dismissEditAlert("error", "photo_library_access_denied");
        QVERIFY(!alerts().isPresented());
        QVERIFY(savedPictures().isEmpty());
    }

    // The desktop's shortcut to the settings page; the app waits in the background.
    void theSettingsPageShowsEveryPermission()
    {
        QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(DesktopSystemSettings::desktop().isPresented(), AppRun::stepTimeout);
        QCOMPARE(AppLifecycle::shared().state(), AppLifecycle::State::Background);
        QCOMPARE(stateShown("photos"), QStringLiteral("Not allowed"));
        QCOMPARE(stateShown("notifications"), QStringLiteral("Allowed"));
        QCOMPARE(stateShown("tracking"), QStringLiteral("Not allowed"));
        QVERIFY(m_run.shoot("system_settings"));
    }

    void allowedThereTheAppSeesItOnItsReturn()
    {
        const int trackingLines = m_run.console().lines().count("ATTStatus: authorized");
        flip("photos");
        flip("tracking");
        QTRY_COMPARE(stateShown("photos"), QStringLiteral("Allowed"));
        QVERIFY(m_run.shoot("system_settings_allowed"));
        QVERIFY(tap(find(window(), "doneButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopSystemSettings::desktop().isPresented(), AppRun::stepTimeout);
        QCOMPARE(AppLifecycle::shared().state(), AppLifecycle::State::Active);
        // The activation on the return asks for tracking again and hears the new answer.
        QTRY_COMPARE_WITH_TIMEOUT(m_run.console().lines().count("ATTStatus: authorized"), trackingLines + 1,
                                  AppRun::stepTimeout);

        tapSave();
        dismissEditAlert("success", "saved_to_gallery");
        QVERIFY(!alerts().isPresented());
        QCOMPARE(savedPictures().size(), 1);
    }

    // Notifications turned off there: the next creation finds them refused and asks for
    // them with the app's prompt, whose button leads back to the same page.
    void notificationsTurnedOffThereAreAskedForAgain()
    {
        QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(DesktopSystemSettings::desktop().isPresented(), AppRun::stepTimeout);
        flip("notifications");
        QTRY_COMPARE(stateShown("notifications"), QStringLiteral("Not allowed"));
        QVERIFY(tap(find(window(), "doneButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopSystemSettings::desktop().isPresented(), AppRun::stepTimeout);

        QVERIFY(tap(find(window(), "tile_Ghibli Vibes")));
        QTRY_VERIFY_WITH_TIMEOUT(m_edit->shouldShowEnableNotificationPopup(), AppRun::stepTimeout);
        QVERIFY(tap(find(window(), "enableButton")));
        QTRY_VERIFY_WITH_TIMEOUT(DesktopSystemSettings::desktop().isPresented(), AppRun::stepTimeout);
        QCOMPARE(stateShown("notifications"), QStringLiteral("Not allowed"));
        flip("notifications");
        QTRY_COMPARE(stateShown("notifications"), QStringLiteral("Allowed"));
        QVERIFY(tap(find(window(), "doneButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!DesktopSystemSettings::desktop().isPresented(), AppRun::stepTimeout);
        auto* center = dynamic_cast<DesktopNotificationCenter*>(NotificationCenter::current());
        QVERIFY(center);
        QCOMPARE(center->authorizationStatus(), NotificationAuthorizationStatus::Authorized);
        QTRY_VERIFY_WITH_TIMEOUT(!m_edit->isLoading(), AppRun::stepTimeout);
    }

    void theSettingsScreenIsOpened()
    {
        QVERIFY(tap(find(window(), "backButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(window(), "saveButton"), AppRun::stepTimeout);
        QVERIFY(tap(find(window(), "settingsButton")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "settingsView"), AppRun::stepTimeout);
        // The push has ended once the navigation takes taps again.
        QTRY_VERIFY_WITH_TIMEOUT(!find(window(), "navigation")->property("busy").toBool(),
                                 AppRun::stepTimeout);
    }

    // The machine has no browser and no mail program: the platform's call fails, and the
    // address is shown instead.
    void linksThatCannotOpenShowTheirAddress_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("shot");
        QTest::newRow("privacy policy") << "row_openPrivacyPolicy"
                                        << "https://docs.example.com/docs/lumivex/privacy_policy"
                                        << "link_sheet_privacy";
        QTest::newRow("terms") << "row_openTerms"
                               << "https://docs.example.com/docs/lumivex/terms_and_conditions"
                               << "link_sheet_terms";
    }
    void linksThatCannotOpenShowTheirAddress()
    {
        QFETCH(QString, row);
        QFETCH(QString, start);
        QFETCH(QString, shot);
        QList<QUrl> handed;
        UrlOpener::setSharedForTesting(
            std::make_shared<DesktopUrlOpener>([&handed](const QUrl& url, std::function<void(bool)> done) {
                handed.append(url);
                done(false);
            }));

        QVERIFY(tap(find(window(), row)));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "linkSheet"), AppRun::stepTimeout);
        QCOMPARE(handed.size(), 1);
        const QString address = find(window(), "linkAddress")->property("text").toString();
        QCOMPARE(address, handed.first().toString(QUrl::FullyEncoded));
        QVERIFY2(address.startsWith(start), qPrintable(address));
        QVERIFY(m_run.shoot(shot));

        QVERIFY(tap(find(window(), "copyLinkButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), address);
        QVERIFY(tap(find(window(), "closeLinkButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!LinkSheet::shared().isPresented(), AppRun::stepTimeout);
        QVERIFY(!find(window(), "linkSheet"));
        // The settings screen takes taps again.
        QVERIFY(find(window(), "settingsView"));
        UrlOpener::setSharedForTesting(m_run.openerShared());
    }

    // With no mail program the support mail shows as a person reads it: recipient, subject
    // and text, decoded, on their own lines, each with its own copy button. The address
    // handed over is the one the screen made.
    void aMailNothingCanSendShowsItsParts()
    {
        QList<QUrl> handed;
        UrlOpener::setSharedForTesting(
            std::make_shared<DesktopUrlOpener>([&handed](const QUrl& url, std::function<void(bool)> done) {
                handed.append(url);
                done(false);
            }));

        QVERIFY(tap(find(window(), "row_composeSupportMail")));
        QTRY_VERIFY_WITH_TIMEOUT(find(window(), "linkSheet"), AppRun::stepTimeout);
        QCOMPARE(handed.size(), 1);
        QVERIFY(
            handed.first().toString(QUrl::FullyEncoded).startsWith("mailto:support@example.com?subject="));
        // Only visible items are found.
        QVERIFY(!find(window(), "linkAddress"));
        QVERIFY(!find(window(), "copyLinkButton"));
        auto shown = [this](const char* part) {
            return find(window(), QString(part) + "Text")->property("text");
        };
        QCOMPARE(shown("mailTo").toString(), QStringLiteral("support@example.com"));
        QCOMPARE(shown("mailSubject").toString(), QStringLiteral("AI Lumivex - Support Request"));
        const QString body = shown("mailBody").toString();
        QVERIFY2(body.startsWith("\n\n\nDevice Id: ") && body.contains("\nApp Token: ") &&
                     body.contains("\nRegion: "),
                 qPrintable(body));
        QVERIFY(!find(window(), "mailCc"));
        QVERIFY(m_run.shoot("link_sheet_mail"));

        for (const char* part : {"mailTo", "mailSubject", "mailBody"}) {
            QVERIFY(tap(find(window(), QString(part) + "Copy")));
            QCOMPARE(QGuiApplication::clipboard()->text(), shown(part).toString());
        }
        QVERIFY(tap(find(window(), "closeLinkButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!LinkSheet::shared().isPresented(), AppRun::stepTimeout);
        QVERIFY(find(window(), "settingsView"));
        UrlOpener::setSharedForTesting(m_run.openerShared());
    }
};

LUMIVEX_TEST_MAIN(TestDesktopStandIns)
#include "tst_desktopstandins.moc"
