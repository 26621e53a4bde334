/*
 * Tests for the store update check: compareVersions, StoreVersionInfo::parse of a store lookup
 * reply, the decisions of UpdateRules, and StoreUpdatePrompt driving the lookup, the presenter and
 * the stored dates. A Fixture wires the prompt to a fake lookup that replies at once with whatever
 * answer the test holds, a recording presenter, a list of opened URLs and a settable clock. The
 * skipped version and the last alert date live in user defaults under StoredSkippedVersion and
 * StoredVersionCheckDate, which tests seed before checking. Checks run on demand through checkNow,
 * or on each activation of the AppLifecycle after start.
 */
#include "platform/applifecycle.h"
#include "platform/updateprompt.h"
#include "platform/userdefaults.h"
#include "support/fakeplatform.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fixed UTC moment; every release and alert time in the tests is set relative to it.
const QDateTime kNow = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
const QUrl kStorePage(QStringLiteral("https://apps.example.com/app/lumivex/id1000000001"));

// Builds a one-result lookup reply in the shape parse accepts, with the release date as ISO text.
QByteArray lookupAnswer(const QString& version, const QDateTime& released,
                        const QString& page = kStorePage.toString())
{
    QJsonObject result{{"version", version},
                       {"currentVersionReleaseDate", released.toString(Qt::ISODate)},
                       {"trackViewUrl", page}};
    return QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{result}}}).toJson();
}

// A prompt over an injected clock, a lookup that answers what the test says, and a
// recording presenter.
struct Fixture {
    // prompt is declared last because members are built in declaration order, so the lifecycle,
    // presenter and captured members exist before the prompt uses them.
    AppLifecycle lifecycle;
    RecordingUpdateAlertPresenter presenter;
    QDateTime now = kNow;
    // The reply the fake lookup sends; nullopt stands for a store that cannot be reached.
    std::optional<QByteArray> answer;
    // Counts lookups so tests can tell whether a check went to the store.
    int lookups = 0;
    QList<QUrl> opened;
    StoreUpdatePrompt prompt;

    explicit Fixture(UserDefaults& defaults, const QString& installed = QStringLiteral("1.0.0"))
        : prompt(lifecycle, StoreUpdatePrompt::Dependencies{
                                .lookup =
                                    [this](auto reply) {
                                        ++lookups;
                                        // The reply is sent synchronously, so checkNow finishes
                                        // its whole decision before returning.
                                        reply(answer);
                                    },
                                .presenter = &presenter,
                                .openUrl = [this](const QUrl& url) { opened.append(url); },
                                .clock = [this] { return now; },
                                .defaults = &defaults,
                                .installedVersion = installed,
                                .appName = QStringLiteral("Lumivex"),
                                .rules = {},
                            })
    {}
};

} // namespace

class TestUpdatePrompt : public QObject {
    Q_OBJECT

private slots:
    void compareVersions_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // nullopt means the versions cannot be compared; otherwise 1 means left is newer, -1
        // older, 0 equal.
        QTest::addColumn<std::optional<int>>("expected");
        // Components compare as numbers, so 10 beats 9 and leading zeros do not matter.
        QTest::newRow("newer minor") << "1.10"
                                     << "1.9" << std::optional(1);
        QTest::newRow("older patch") << "1.2.3"
                                     << "1.2.10" << std::optional(-1);
        // A missing component counts as zero, so 1.0 equals 1.0.0 while 1.0.1 beats 1.0.
        QTest::newRow("missing component is 0") << "1.0"
                                                << "1.0.0" << std::optional(0);
        QTest::newRow("longer is newer") << "1.0.1"
                                         << "1.0" << std::optional(1);
        QTest::newRow("leading zeros") << "1.02"
                                       << "1.2" << std::optional(0);
        QTest::newRow("major wins") << "2.0"
                                    << "1.99.99" << std::optional(1);
        // Any component that is not plain digits, whether letters, empty or with a minus sign,
        // makes the comparison fail.
        QTest::newRow("letters") << "1.2b"
                                 << "1.2" << std::optional<int>();
        QTest::newRow("empty component") << "1..2"
                                         << "1.2" << std::optional<int>();
        QTest::newRow("empty") << ""
                               << "1.0" << std::optional<int>();
        QTest::newRow("negative") << "-1"
                                  << "1" << std::optional<int>();
    }
    void compareVersions()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(::compareVersions(left, right), expected);
    }

    void parseLookup_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        const QDateTime released = kNow.addDays(-3);
        // Only this row parses; every other row breaks one field: its type, the version form, the
        // date, or the store page's scheme or presence.
        QTest::newRow("complete") << lookupAnswer("1.2.0", released) << true;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        QTest::newRow("no results") << jsonText("{'resultCount':0,'results':[]}") << false;
        QTest::newRow("result not object") << jsonText("{'resultCount':1,'results':[3]}") << false;
        QTest::newRow("version a number")
            << jsonText("{'results':[{'version':2,'currentVersionReleaseDate':'2026-06-01T00:00:00Z','"
                        "trackViewUrl':'https://a.example/x'}]}")
            << false;
        QTest::newRow("version not dotted numbers") << lookupAnswer("beta", released) << false;
        QTest::newRow("bad date") << jsonText("{'results':[{'version':'2.0','currentVersionReleaseDate':'"
                                              "yesterday','trackViewUrl':'https://a.example/x'}]}")
                                  << false;
        // The store page must use https; other schemes are rejected.
        QTest::newRow("store page not https")
            << lookupAnswer("1.2.0", released, "file:///etc/passwd") << false;
        QTest::newRow("missing page")
            << jsonText("{'results':[{'version':'2.0','currentVersionReleaseDate':'2026-06-01T00:00:00Z'}]}")
            << false;
    }
    void parseLookup()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        const std::optional<StoreVersionInfo> info = StoreVersionInfo::parse(json);
        QCOMPARE(info.has_value(), readable);
        if (readable) {
            QCOMPARE(info->version, QStringLiteral("1.2.0"));
            // The release date comes back from ISO text as the same instant, three days before
            // kNow.
            QCOMPARE(info->releaseDate, kNow.addDays(-3));
            QCOMPARE(info->storeUrl, kStorePage);
        }
    }

    // Each row: what the store says, what is stored, and whether the alert shows.
    void rules_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("storeVersion");
        QTest::addColumn<int>("releasedHoursAgo");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<int>("alertedHoursAgo"); // 0: never
        QTest::addColumn<UpdateRules::Decision>("decision");
        using D = UpdateRules::Decision;
        QTest::newRow("newer, old enough") << "1.0.0"
                                           << "1.1.0" << 48 << "" << 0 << D::ShowAlert;
        QTest::newRow("numeric components") << "1.9"
                                            << "1.10" << 48 << "" << 0 << D::ShowAlert;
        // 1.1 and 1.1.0 compare equal, so the store is not newer.
        QTest::newRow("same version") << "1.1.0"
                                      << "1.1" << 48 << "" << 0 << D::NotNewer;
        QTest::newRow("store older") << "2.0.0"
                                     << "1.9.9" << 48 << "" << 0 << D::NotNewer;
        QTest::newRow("released 23 hours ago") << "1.0.0"
                                               << "1.1.0" << 23 << "" << 0 << D::ReleasedTooRecently;
        // A release exactly 24 hours old is old enough, while 23 hours is not.
        QTest::newRow("released exactly a day ago") << "1.0.0"
                                                    << "1.1.0" << 24 << "" << 0 << D::ShowAlert;
        QTest::newRow("this version skipped") << "1.0.0"
                                              << "1.1.0" << 48 << "1.1.0" << 0 << D::Skipped;
        // Only the exact skipped version is silenced; an older skipped version does not hide
        // 1.1.0.
        QTest::newRow("older version skipped") << "1.0.0"
                                               << "1.1.0" << 48 << "1.0.5" << 0 << D::ShowAlert;
        QTest::newRow("alerted 23 hours ago") << "1.0.0"
                                              << "1.1.0" << 48 << "" << 23 << D::AlertedRecently;
        QTest::newRow("alerted 25 hours ago") << "1.0.0"
                                              << "1.1.0" << 48 << "" << 25 << D::ShowAlert;
        // A stored alert date 30 hours in the future does not count as recent.
        QTest::newRow("alert date in the future") << "1.0.0"
                                                  << "1.1.0" << 48 << "" << -30 << D::ShowAlert;
    }
    void rules()
    {
        QFETCH(QString, installed);
        QFETCH(QString, storeVersion);
        QFETCH(int, releasedHoursAgo);
        QFETCH(QString, skipped);
        QFETCH(int, alertedHoursAgo);
        QFETCH(UpdateRules::Decision, decision);
        ScopedUserDefaults scoped;
        if (!skipped.isEmpty())
            scoped.defaults().setString(skipped, "StoredSkippedVersion");
        // Zero means no alert date is stored at all.
        if (alertedHoursAgo != 0)
            scoped.defaults().setDate(kNow.addSecs(-3600LL * alertedHoursAgo), "StoredVersionCheckDate");
        Fixture f(scoped.defaults(), installed);
        f.answer = lookupAnswer(storeVersion, kNow.addSecs(-3600LL * releasedHoursAgo));
        // checked fires once per check with the decision, whether or not an alert is shown.
        QSignalSpy checked(&f.prompt, &StoreUpdatePrompt::checked);

        f.prompt.checkNow();
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked.first().first().value<UpdateRules::Decision>(), decision);
        const bool shown = decision == UpdateRules::Decision::ShowAlert;
        QCOMPARE(f.presenter.alerts.size(), shown ? 1 : 0);
        // Showing an alert stores now as the last check date, which the 24-hour rule reads next
        // time.
        if (shown)
            QCOMPARE(scoped.defaults().date("StoredVersionCheckDate"), std::optional(kNow));
    }

    void alertTexts()
    {
        ScopedUserDefaults scoped;
        Fixture f(scoped.defaults());
        f.answer = lookupAnswer("1.4.2", kNow.addDays(-2));
        f.prompt.checkNow();
        QCOMPARE(f.presenter.alerts.size(), 1);
        const UpdateAlert& alert = f.presenter.alerts.first();
        QCOMPARE(alert.title, "Update Available");
        // The message takes the app name from the dependencies and the version from the lookup
        // reply.
        QCOMPARE(alert.message, "A new version of Lumivex is available. Please update to version 1.4.2 now.");
        QCOMPARE(alert.updateButton, "Update");
        QCOMPARE(alert.nextTimeButton, "Next time");
        QCOMPARE(alert.skipButton, "Skip this version");
    }

    void choices()
    {
        ScopedUserDefaults scoped;
        Fixture f(scoped.defaults());
        f.answer = lookupAnswer("1.4.2", kNow.addDays(-2));

        f.prompt.checkNow();
        f.presenter.choose(UpdateAlertChoice::Update);
        // Update opens the store page from the lookup reply.
        QCOMPARE(f.opened, QList<QUrl>{kStorePage});

        // Two days on, 48 hours have passed since the alert, so the same version is shown again.
        f.now = kNow.addDays(2);
        f.prompt.checkNow();
        QCOMPARE(f.presenter.alerts.size(), 2);
        f.presenter.choose(UpdateAlertChoice::NextTime);
        // Next time stores no skipped version.
        QVERIFY(!scoped.defaults().contains("StoredSkippedVersion"));

        f.now = kNow.addDays(4);
        f.prompt.checkNow();
        QCOMPARE(f.presenter.alerts.size(), 3);
        f.presenter.choose(UpdateAlertChoice::SkipThisVersion);
        // Skip stores the version that was shown.
        QCOMPARE(scoped.defaults().string("StoredSkippedVersion"), std::optional<QString>("1.4.2"));

        // The skipped version stays quiet; the next one is announced again.
        f.now = kNow.addDays(10);
        f.prompt.checkNow();
        QCOMPARE(f.presenter.alerts.size(), 3);
        // 1.5.0, released on day 8, is two days old on day 10, newer and not skipped, so it is
        // announced.
        f.answer = lookupAnswer("1.5.0", kNow.addDays(8));
        f.prompt.checkNow();
        QCOMPARE(f.presenter.alerts.size(), 4);
        // Only the Update choice opened a URL.
        QCOMPARE(f.opened.size(), 1);
    }

    // Only one alert stands at a time, even when the day passes while it is open.
    void oneAlertAtATime()
    {
        ScopedUserDefaults scoped;
        Fixture f(scoped.defaults());
        f.answer = lookupAnswer("1.4.2", kNow.addDays(-2));
        f.prompt.checkNow();
        f.now = kNow.addDays(2);
        // The first alert is never answered, so the check two days later shows nothing new.
        f.prompt.checkNow();
        QCOMPARE(f.presenter.alerts.size(), 1);
    }

    void checksAtEveryActivation()
    {
        ScopedUserDefaults scoped;
        Fixture f(scoped.defaults());
        f.answer = std::nullopt; // the store cannot be reached
        // start only subscribes; it does not check while the app is not active.
        f.prompt.start(UpdatePrompt::CheckMode::OnActivation);
        QCOMPARE(f.lookups, 0);

        f.lifecycle.handleApplicationState(Qt::ApplicationActive); // the first activation after launch
        QCOMPARE(f.lookups, 1);
        // A failed lookup shows nothing.
        QCOMPARE(f.presenter.alerts.size(), 0);

        // A failed lookup is asked again at the next activation.
        f.answer = lookupAnswer("1.4.2", kNow.addDays(-2));
        f.lifecycle.handleApplicationState(Qt::ApplicationInactive);
        // Leaving and returning to the active state triggers another lookup; with an answer now,
        // the alert is shown.
        f.lifecycle.handleApplicationState(Qt::ApplicationActive);
        QCOMPARE(f.lookups, 2);
        QCOMPARE(f.presenter.alerts.size(), 1);

        f.lifecycle.handleApplicationState(Qt::ApplicationHidden);
        f.lifecycle.handleApplicationState(Qt::ApplicationActive);
        // Hidden then active counts as a new activation too.
        QCOMPARE(f.lookups, 3);

        f.prompt.start(UpdatePrompt::CheckMode::OnActivation); // a second start adds nothing
        f.lifecycle.handleApplicationState(Qt::ApplicationInactive);
        f.lifecycle.handleApplicationState(Qt::ApplicationActive);
        // One more lookup for this activation shows the second start added no second subscription.
        QCOMPARE(f.lookups, 4);
    }

    void startWhileActiveChecksAtOnce()
    {
        ScopedUserDefaults scoped;
        Fixture f(scoped.defaults());
        f.lifecycle.handleApplicationState(Qt::ApplicationActive);
        // Starting while already active checks at once instead of waiting for the next activation.
        f.prompt.start(UpdatePrompt::CheckMode::OnActivation);
        QCOMPARE(f.lookups, 1);
    }

    void onDemandIgnoresActivation()
    {
        ScopedUserDefaults scoped;
        Fixture f(scoped.defaults());
        // In OnDemand mode activations trigger no lookup; only checkNow does.
        f.prompt.start(UpdatePrompt::CheckMode::OnDemand);
        f.lifecycle.handleApplicationState(Qt::ApplicationActive);
        QCOMPARE(f.lookups, 0);
    }

    // A lookup still running when the app is activated again is not doubled.
    void oneLookupAtATime()
    {
        ScopedUserDefaults scoped;
        AppLifecycle lifecycle;
        RecordingUpdateAlertPresenter presenter;
        QList<std::function<void(std::optional<QByteArray>)>> pending;
        // This lookup keeps the reply instead of answering, so the first check stays in flight.
        StoreUpdatePrompt prompt(lifecycle, {.lookup = [&](auto reply) { pending.append(reply); },
                                             .presenter = &presenter,
                                             .openUrl = {},
                                             .clock = [] { return kNow; },
                                             .defaults = &scoped.defaults(),
                                             .installedVersion = "1.0",
                                             .appName = "Lumivex",
                                             .rules = {}});
        prompt.checkNow();
        // A check while a lookup is in flight starts no new one.
        prompt.checkNow();
        QCOMPARE(pending.size(), 1);
        // Answering the held reply finishes the check and shows the alert.
        pending.takeFirst()(lookupAnswer("2.0", kNow.addDays(-5)));
        QCOMPARE(presenter.alerts.size(), 1);
        // With the first lookup finished, a new check starts a new lookup.
        prompt.checkNow();
        QCOMPARE(pending.size(), 1);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestUpdatePrompt)
#include "tst_updateprompt.moc"
