/*
 * Tests for the settings screen: its sections and app records, the order in which link actions log
 * and open, the support mail link and its body, the region it reports, query encoding, and the
 * device identifier kept in the keychain. Each test gets a recording analytics sink, a recording
 * link opener and a scoped keychain from init. The opener's hook writes "opened <url>" into the
 * same analytics record, so one list shows whether an event came before or after its link. cleanup
 * removes these and resets the shared share sheet. The program's own main sets a regionless locale
 * before the application exists.
 */
#include "components/localization.h"
#include "platform/bundleinfo.h"
#include "platform/sharesheet.h"
#include "platform/userlocale.h"
#include "screens/settingsview.h"
#include "services/networkmanager.h"
#include "services/userhelper.h"
#include "support/recordingurlopener.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QLocale>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

// Each slot builds its own SettingsView; only the recorders, the keychain and the shared share
// sheet carry state between the calls of one test.
class TestSettingsView : public QObject {
    Q_OBJECT

private:
    // Holds both the events the screen logs and, through the opener's hook, one "opened <url>"
    // entry for each link, in the order they happened.
    std::shared_ptr<RecordingAnalytics> m_analytics;
    // Keeps every URL handed to the opener in `opened`; tests read the first one to check the
    // exact encoded link.
    std::shared_ptr<RecordingUrlOpener> m_opener;
    // Replaced in every init, so an identifier stored by one test is not seen by the next.
    std::unique_ptr<ScopedKeychain> m_keychain;

private slots:
    void init()
    {
        // Installed again before each test so any configuration a test reads starts from the test
        // values.
        TestConfig::install();
        m_analytics = RecordingAnalytics::install();
        m_opener = RecordingUrlOpener::install();
        m_keychain = std::make_unique<ScopedKeychain>();
        // Tie the order of events and opened links together.
        m_opener->onOpen = [this](const QUrl& url) { m_analytics->logEvent("opened " + url.toString()); };
    }
    void cleanup()
    {
        RecordingAnalytics::uninstall();
        RecordingUrlOpener::uninstall();
        // The keychain is reset after the recorders are removed, while no recorder hook still
        // refers to it.
        m_keychain.reset();
        // The share sheet is shared across tests; left presented or with a window, it would let
        // sharingShowsTheStoreLinkInTheText see a sheet before its first shareApp call.
        ShareSheet::shared().dismiss();
        ShareSheet::shared().setHasWindow(false);
    }

    // sectionList gives section keys, not shown titles; the middle section's row count is not
    // checked here because its rows are the view's three app records, whose icon name must equal
    // their event name.
    void threeSectionsWithTheirRows()
    {
        const auto sections = SettingsView::sectionList();
        QCOMPARE(sections.size(), 3);
        QStringList headers;
        for (const auto& section : sections)
            headers << section.header;
        QCOMPARE(headers, (QStringList{"support", "other_apps", "legal"}));
        QCOMPARE(sections[0].rows.size(), 3);
        QCOMPARE(sections[2].rows.size(), 2);
        const SettingsView view;
        QCOMPARE(view.myApps().size(), 3);
        for (const AppInfo& app : view.myApps())
            QCOMPARE(app.iconName, app.eventName);
    }

    // Equality covers every field plus a per-record id: two records built from the same values
    // differ, while a copy keeps the id and so compares and hashes (with seed 7) the same.
    void appInfoIdentityCoversEveryField()
    {
        const AppInfo a("Voxa", "voxa", "Voices", "https://x.example/1", "voxa");
        const AppInfo b("Voxa", "voxa", "Voices", "https://x.example/1", "voxa");
        QVERIFY(a != b); // a new id per record
        AppInfo copy = a;
        QCOMPARE(copy, a);
        QCOMPARE(qHash(copy, 7), qHash(a, 7));
        // Changing one field of the copy breaks equality even though the id is shared, so the id
        // alone does not decide it.
        copy.description = "Other";
        QVERIFY(copy != a);
        // a appears twice, so the set keeps a and b only: size 2.
        QSet<AppInfo> set{a, b, a};
        QCOMPARE(set.size(), 2);
        // Each new settings screen makes new rows.
        const SettingsView first;
        const SettingsView second;
        QVERIFY(first.myApps().first() != second.myApps().first());
    }

    // One row per action name that perform accepts, with the event it must log and the exact link
    // it must open.
    void linkActionsLogThenOpen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("link");
        QTest::newRow("rate") << "rateApp"
                              << "rate_app_click"
                              << "itms-apps://itunes.example.com/app/id1000000001?mt=8&action=write-review";
        QTest::newRow("privacy") << "openPrivacyPolicy"
                                 << "privacy_policy_click"
                                 << "https://docs.example.com/docs/lumivex/privacy_policy";
        QTest::newRow("terms") << "openTerms"
                               << "terms_conditions_click"
                               << "https://docs.example.com/docs/lumivex/terms_and_conditions";
    }
    // The names list reads {event, "opened <link>"}: the event is logged before the link opens.
    // Comparing the FullyEncoded form checks that the link reaches the opener unchanged.
    void linkActionsLogThenOpen()
    {
        QFETCH(QString, action);
        QFETCH(QString, event);
        QFETCH(QString, link);
        SettingsView view;
        view.perform(action);
        QCOMPARE(m_analytics->names(), (QStringList{event, "opened " + link}));
        QCOMPARE(m_opener->opened.first().toString(QUrl::FullyEncoded), link);
    }

    // The screen reaches the configuration and the link opener only through its services.
    void linksComeFromTheServicesGiven()
    {
        AppConfig config = TestConfig::make();
        // A different documents host shows that the terms link is built from the config service on
        // each call, not from a value fixed earlier.
        config.documentsHost = QStringLiteral("docs.other.example");
        QList<QUrl> opened;
        SettingsServices services = SettingsServices::live();
        services.config = [&config]() -> const AppConfig& { return config; };
        services.openUrl = [&opened](const QUrl& url) { opened.append(url); };
        SettingsView view(services);
        view.openTerms();
        QCOMPARE(opened, QList<QUrl>{QUrl("https://docs.other.example/docs/lumivex/terms_and_conditions")});
        // The installed opener sees nothing, so the screen never falls back to it once openUrl is
        // given.
        QVERIFY(m_opener->opened.isEmpty());
        QCOMPARE(m_analytics->names(), QStringList{"terms_conditions_click"});
    }

    // The address handed to the mail program is the link as the screen wrote it, byte for
    // byte, whatever the push token and the device identifier hold: characters a query may
    // keep stay as they are, others stay percent-encoded.
    void theSupportMailIsHandedOverByteForByte_data()
    {
        // Rows cover an empty token, a typical one, every character a query may keep, and
        // characters that must be encoded, including a non-ASCII one.
        QTest::addColumn<QString>("pushToken");
        QTest::newRow("no token") << "";
        QTest::newRow("a registration token") << "dGVzdA:APA91bH-x_y.z~1";
        QTest::newRow("every character a query keeps") << "!$&'()*+,-./:;=?@_~";
        QTest::newRow("characters it encodes") << "a b#c%d[e]f\"{g}|h^i`j<k>l\u00e9";
    }
    void theSupportMailIsHandedOverByteForByte()
    {
        QFETCH(QString, pushToken);
        QList<QUrl> opened;
        SettingsServices services = SettingsServices::live();
        services.openUrl = [&opened](const QUrl& url) { opened.append(url); };
        const QString deviceId = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        // The identity service answers at once with a fixed identifier and the row's token, so the
        // mail opens synchronously and no keychain or wait is involved.
        services.identity = [&](const std::function<void(const QString&, const QString&)>& ready) {
            ready(deviceId, pushToken);
        };
        SettingsView view(services);
        view.composeSupportMail();
        QCOMPARE(opened.size(), 1);
        // The expected link is built by the same static helpers from the same inputs, so the test
        // checks that handing it to the opener changes nothing, not the body's wording.
        const QString made = SettingsView::supportMailLink(
            services.config().supportEmail,
            SettingsView::supportMailBody(deviceId, pushToken, BundleInfo::systemVersion(),
                                          BundleInfo::shortVersion(), UserLocale::regionCode()));
        QCOMPARE(opened.first().toString(QUrl::FullyEncoded), made);
        // Comparing the raw encoded bytes as well catches any character that QUrl decodes or
        // re-encodes on the way.
        QCOMPARE(opened.first().toEncoded(), made.toLatin1());
    }

    // "not a link" does not open, yet the event is still logged: logging does not depend on the
    // URL being valid.
    void anInvalidLinkStillLogsItsEvent()
    {
        SettingsView view;
        view.logEventAndOpenURL("rate_app_click", "not a link");
        QCOMPARE(m_analytics->names(), QStringList{"rate_app_click"});
        QVERIFY(m_opener->opened.isEmpty());
    }

    // Another app's row runs in the opposite order to the link actions: the link opens first, then
    // "<eventName>_app_click" is logged.
    void anotherAppOpensFirstThenLogs()
    {
        SettingsView view;
        const AppInfo& app = view.myApps().at(1);
        view.openOtherApp(1);
        QCOMPARE(m_analytics->names(), (QStringList{"opened " + app.url, app.eventName + "_app_click"}));

        m_analytics->clear();
        // A URL with a space in its host is not opened, but the app's event is still logged.
        view.openOtherApp(AppInfo("Broken", "broken", "", "https://exa mple.com", "broken"));
        QCOMPARE(m_analytics->names(), QStringList{"broken_app_click"});
    }

    void sharingShowsTheStoreLinkInTheText()
    {
        SettingsView view;
        // Without a window the click is still logged, but no sheet is presented.
        view.shareApp();
        QCOMPARE(m_analytics->names(), QStringList{"share_app_click"});
        QVERIFY(!ShareSheet::shared().isPresented()); // no window: nothing shown

        ShareSheet::shared().setHasWindow(true);
        // As a tablet with a window, the sheet opens as a popover anchored at the centre the view
        // was given, (410, 590).
        view.setIsTablet(true);
        view.setWindowCentre(QPointF(410, 590));
        view.shareApp();
        QVERIFY(ShareSheet::shared().isPresented());
        QCOMPARE(ShareSheet::shared().text(),
                 Localization::text("share_text", {"https://apps.example.com/us/app/id1000000001"}));
        QVERIFY(ShareSheet::shared().asPopover());
        QCOMPARE(ShareSheet::shared().anchor(), QPointF(410, 590));
    }

    void aKeyWithoutEntryShowsItself()
    {
        // A key missing from the string table comes back as itself, with its %@ filled by the
        // argument.
        QCOMPARE(Localization::text("Error saving image: %@", {"No space"}),
                 QStringLiteral("Error saving image: No space"));
    }

    void theSupportMailBody_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QVariant>("region");
        QTest::addColumn<QString>("expected");
        // The body starts with three newlines, leaving room for the user's message above the
        // device details.
        QTest::newRow("everything")
            << "tok:1" << QVariant("1.2.0") << QVariant("DE")
            << "\n\n\nDevice Id: DEV\nApp Token: tok:1\nIOS Version: 17.1.0\nApp Version: 1.2.0\nRegion: DE";
        // A missing version or region is written as "Unknown App Version" or "Unknown Region"; an
        // empty token leaves "App Token: " with nothing after it.
        QTest::newRow("nothing known")
            << "" << QVariant() << QVariant()
            << "\n\n\nDevice Id: DEV\nApp Token: \nIOS Version: 17.1.0\nApp Version: Unknown "
               "App Version\nRegion: Unknown Region";
    }
    void theSupportMailBody()
    {
        QFETCH(QString, token);
        QFETCH(QVariant, version);
        QFETCH(QVariant, region);
        QFETCH(QString, expected);
        // An invalid QVariant stands for a missing value and becomes std::nullopt; any other value
        // is passed on as its string.
        auto optional = [](const QVariant& v) {
            return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        QCOMPARE(SettingsView::supportMailBody("DEV", token, "17.1.0", optional(version), optional(region)),
                 expected);
    }

    // The region is the one the user set, read from the locale's name: a language alone
    // names none, whatever region Qt would guess for it. The generation service is told
    // the same region.
    void theSupportMailNamesTheRegionTheUserSet_data()
    {
        // An empty lcAll keeps the "en" that main set; an empty appLocale keeps the system locale
        // as the default.
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QString>("appLocale");
        QTest::addColumn<QString>("region");
        QTest::newRow("a language only, as the app was started") << QByteArray() << ""
                                                                 << "Unknown Region";
        QTest::newRow("a language and a region") << QByteArray("de_CH.UTF-8") << ""
                                                 << "CH";
        // A numeric UN region such as 419 is passed through as written.
        QTest::newRow("a language and a UN region") << QByteArray("es_419.UTF-8") << ""
                                                    << "419";
        // The "C" locale names no region, so the body reads "Unknown Region" and the country code
        // "Unknown".
        QTest::newRow("no locale") << QByteArray("C") << ""
                                   << "Unknown Region";
        QTest::newRow("the locale the app set") << QByteArray() << "fr_FR"
                                                << "FR";
    }
    void theSupportMailNamesTheRegionTheUserSet()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QString, appLocale);
        QFETCH(QString, region);
        // The starting LC_ALL is saved so it can be put back before any check that might end the
        // test early.
        const QByteArray started = qgetenv("LC_ALL");
        if (!lcAll.isEmpty())
            qputenv("LC_ALL", lcAll);
        QLocale::setDefault(appLocale.isEmpty() ? QLocale::system() : QLocale(appLocale));
        SettingsView view;
        view.composeSupportMail();
        // The country code is read while the row's locale is still in force, right after the mail
        // is composed.
        const QByteArray country = NetworkManager::countryCode();
        // Environment and default locale are restored before the first QTRY or QCOMPARE, so a
        // failure cannot leave the next row with this row's locale.
        qputenv("LC_ALL", started);
        QLocale::setDefault(QLocale::system());

        QTRY_COMPARE(m_opener->opened.size(), 1);
        // The body is read back fully decoded from the query, so the check is on text, not on
        // escapes.
        const QString body = QUrlQuery(m_opener->opened.first()).queryItemValue("body", QUrl::FullyDecoded);
        QVERIFY2(body.endsWith("\nRegion: " + region), qPrintable(body));
        QCOMPARE(country, region == "Unknown Region" ? QByteArray("Unknown") : region.toLatin1());
    }

    void queryEncodingKeepsQueryCharacters()
    {
        // Spaces become %20 while the hyphen stays as it is.
        QCOMPARE(SettingsView::percentEncodeQuery("AI Lumivex - Support Request"),
                 QStringLiteral("AI%20Lumivex%20-%20Support%20Request"));
        QCOMPARE(SettingsView::percentEncodeQuery("\n\n\nx"), QStringLiteral("%0A%0A%0Ax"));
        // The characters a query may keep pass through unchanged.
        QCOMPARE(SettingsView::percentEncodeQuery("!$&'()*+,-./:;=?@_~"),
                 QStringLiteral("!$&'()*+,-./:;=?@_~"));
        // Non-ASCII text is encoded as its UTF-8 bytes (é gives %C3%A9), and #, %, [ and ] are
        // escaped because they would change how the URL is read.
        QCOMPARE(SettingsView::percentEncodeQuery("é#%[]"), QStringLiteral("%C3%A9%23%25%5B%5D"));
    }

    // The keychain is asked on its own worker; the mail opens once it has answered, also
    // when the settings screen has been closed meanwhile.
    void theSupportMailOpensAndStoresTheDeviceIdentifier()
    {
        // The view is destroyed right after composing, so the mail must still open once the
        // keychain answers without the view being alive.
        auto view = std::make_unique<SettingsView>();
        view->composeSupportMail();
        view.reset();
        QTRY_COMPARE(m_opener->opened.size(), 1);
        // No keychain call may run on the main thread.
        QCOMPARE(m_keychain->memory()->mainThreadCalls.load(), 0);
        const QString link = m_opener->opened.first().toString(QUrl::FullyEncoded);
        // No event of its own: the link opened is all there is.
        QCOMPARE(m_analytics->names(), QStringList{"opened " + m_opener->opened.first().toString()});
        QVERIFY2(
            link.startsWith(
                "mailto:support@example.com?subject=AI%20Lumivex%20-%20Support%20Request&body=%0A%0A%0A"),
            qPrintable(link));
        const QString deviceId =
            QString::fromUtf8(m_keychain->memory()->stored("co.brimwell.lumivex", "uniqueDeviceIdentifier"));
        // The stored identifier is 36 characters long, and the link carries the same value after
        // "Device Id: ", with spaces as %20.
        QCOMPARE(deviceId.size(), 36);
        QVERIFY(link.contains("Device%20Id:%20" + deviceId));
        // With no push token stored, the token line is empty and the newline follows at once.
        QVERIFY(link.contains("App%20Token:%20%0A")); // no push token stored
    }
};

// A custom main so the locale environment is set before QCoreApplication reads it; the region
// tests with an empty lcAll rely on it.
static int settingsViewMain(int argc, char** argv)
{
    // The user has set a language without a region, as the platform names it, from the
    // start, so that whatever Qt reads of the system locale has no region of the user's.
    qputenv("LC_ALL", "en");
    // LANGUAGE is cleared so it cannot add a region of its own to the locale Qt picks.
    qunsetenv("LANGUAGE");
    QCoreApplication app(argc, argv);
    TestSettingsView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

// settingsViewMain is used as the entry point so its environment setup runs before any test.
LUMIVEX_TEST_PROGRAM(settingsViewMain)

#include "tst_settingsview.moc"
