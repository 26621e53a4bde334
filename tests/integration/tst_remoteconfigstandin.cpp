// The remote configuration fetched from the local stand-in over TLS, as ./run uses it:
// the document is a file the test rewrites between fetches.

#include "platform/remoteconfigclient.h"
#include "services/remoteconfigmanager.h"
#include "support/devservice.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Each test rewrites the file that DevService serves over HTTPS and then fetches through a
// RemoteConfigManager, so a test's results depend only on the documents it writes itself.
class TestRemoteConfigStandIn : public QObject {
    Q_OBJECT

private:
    DevService m_service;

    // Truncate makes sure a shorter document fully replaces a longer one. A failing QVERIFY here
    // returns from this helper only, not from the calling test.
    void writeDocument(const QByteArray& json)
    {
        QFile file(m_service.remoteConfigPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

    // Each test gets a new client, pinned to the key the service reports, so no values carry over
    // between tests.
    std::shared_ptr<RemoteConfigClient> makeClient()
    {
        auto transport =
            std::make_shared<HttpsRemoteConfigTransport>(m_service.config().remoteConfigUrl, m_service.pin());
        return std::make_shared<RemoteConfigClient>(transport, QString());
    }

    // A timeout after 10000 ms returns false, the same as a failed fetch, so callers cannot tell
    // the two apart.
    static bool fetchOnce(RemoteConfigManager& manager)
    {
        std::optional<bool> outcome;
        manager.fetchConfig([&](bool success) { outcome = success; });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
            return false;
        return *outcome;
    }

private slots:
    void initTestCase()
    {
        // A fetch that outlasts its fallback delay logs an analytics event.
        RecordingAnalytics::install();
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    }
    void cleanupTestCase() { RecordingAnalytics::uninstall(); }

    void switchesAndStylesFollowTheDocument()
    {
        ConsoleCapture console;
        auto client = makeClient();
        RemoteConfigManager manager(*client, 5.0);

        // filter_options is sent as a string holding a compact JSON array, not as a nested array.
        const QJsonArray styles{QJsonObject{{"name", "Noir"}, {"mode", 31}, {"image_name", "noir"}}};
        const QJsonObject document{
            {"show_maintenance_mode", "true"},
            {"app_rating_show_frequency", "7"},
            {"filter_options", QString::fromUtf8(QJsonDocument(styles).toJson(QJsonDocument::Compact))}};
        writeDocument(QJsonDocument(document).toJson());
        QVERIFY(fetchOnce(manager));
        QVERIFY(manager.remoteConfig.value("show_maintenance_mode").boolValue());
        QCOMPARE(manager.appRatingShowFrequency(), 7);
        QCOMPARE(manager.filterOptions(), (QList<FilterOption>{{"Noir", 31, "noir"}}));

        // This document omits the frequency and the styles. The manager then reports 20 and 18
        // options, which shows that nothing from the earlier document is carried over.
        writeDocument(jsonText("{'show_maintenance_mode':'false'}"));
        QVERIFY(fetchOnce(manager));
        QVERIFY(!manager.remoteConfig.value("show_maintenance_mode").boolValue());
        QCOMPARE(manager.appRatingShowFrequency(), 20);
        QCOMPARE(manager.filterOptions().size(), 18);
    }

    void aBrokenDocumentKeepsTheActiveValues()
    {
        ConsoleCapture console;
        auto client = makeClient();
        RemoteConfigManager manager(*client, 5.0);
        writeDocument(jsonText("{'show_creation_issue_view':'yes'}"));
        QVERIFY(fetchOnce(manager));

        // Truncated JSON makes the fetch fail, and the value from the previous good fetch stays
        // active.
        writeDocument(jsonText("{'show_creation_issue_view': "));
        QVERIFY(!fetchOnce(manager));
        QVERIFY(manager.remoteConfig.value("show_creation_issue_view").boolValue());
    }

    void aServerUnderAnotherKeyIsRefused()
    {
        ConsoleCapture console;
        auto client = makeClient();
        RemoteConfigManager manager(*client, 5.0);
        writeDocument(jsonText("{'show_maintenance_mode':'true'}"));
        // The second_key switch makes the service present a different key, so the pinned client
        // refuses it; the switch is cleared right after the fetch.
        m_service.setSwitches({{"second_key", true}});
        QVERIFY(!fetchOnce(manager));
        m_service.setSwitches({});
        // False because the client is new and its only fetch was refused.
        QVERIFY(!manager.remoteConfig.value("show_maintenance_mode").boolValue());
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestRemoteConfigStandIn)
#include "tst_remoteconfigstandin.moc"
