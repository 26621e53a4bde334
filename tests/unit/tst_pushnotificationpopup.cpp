/*
 * Tests the popup that sends the user to the app's notification settings. Before each test, init
 * installs recording doubles for analytics and system settings, builds a popup from the live
 * services, and attaches a spy to its closed signal; cleanup removes the doubles. Enabling opens
 * the settings page, logs a click and closes the popup. Cancelling logs and closes without opening
 * anything.
 */
#include "creation/pushnotificationpopup.h"
#include "support/recordingsystemsettings.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

class TestPushNotificationPopup : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::shared_ptr<RecordingSystemSettings> m_settings;
    std::unique_ptr<PushNotificationPopup> m_popup;
    std::unique_ptr<QSignalSpy> m_closed;

private slots:
    void init()
    {
        m_analytics = RecordingAnalytics::install();
        m_settings = RecordingSystemSettings::install();
        m_popup = std::make_unique<PushNotificationPopup>(PushNotificationPopupServices::live());
        // The spy is made after the popup so that it watches this test's instance; init runs
        // before every test, so each test gets fresh counts.
        m_closed = std::make_unique<QSignalSpy>(m_popup.get(), &PushNotificationPopup::closed);
    }

    void cleanup()
    {
        RecordingSystemSettings::uninstall();
        RecordingAnalytics::uninstall();
    }

    void enableOpensTheAppsSettingsThenLogsThenCloses()
    {
        QStringList order;
        // Runs at the moment the settings URL is opened and snapshots what has been logged and
        // whether the popup has closed yet, which proves the order: open, then log, then close.
        m_settings->onOpen = [&](const QUrl&) {
            order << QStringLiteral("open");
            order << m_analytics->names();
            order << (m_closed->isEmpty() ? QStringLiteral("shown") : QStringLiteral("closed"));
        };
        m_popup->openNotificationSettings();
        // At open time nothing has been logged and the popup has not closed, so only "open" and
        // "shown" are recorded.
        QCOMPARE(order, (QStringList{QStringLiteral("open"), QStringLiteral("shown")}));
        QCOMPARE(m_settings->opened, QList<QUrl>{*m_settings->openSettingsUrl()});
        QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("notification_popup_enable_click")});
        QCOMPARE(m_closed->count(), 1);
    }

    void enableWithoutASettingsPageDoesNothing()
    {
        // With no settings page to open, nothing is opened or logged and the popup stays open.
        m_settings->hasPage = false;
        m_popup->openNotificationSettings();
        QVERIFY(m_settings->opened.isEmpty());
        QVERIFY(m_analytics->names().isEmpty());
        QCOMPARE(m_closed->count(), 0);
    }

    void cancelLogsAndCloses()
    {
        m_popup->cancel();
        QVERIFY(m_settings->opened.isEmpty());
        QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("notification_popup_cancel_click")});
        QCOMPARE(m_closed->count(), 1);
    }
};

LUMIVEX_TEST_MAIN(TestPushNotificationPopup)
#include "tst_pushnotificationpopup.moc"
