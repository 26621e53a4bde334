/*
 * Tests RemoteConfigManager against a scripted remote config whose transport answers with success
 * or failure after set delays, or never. Each test checks what the console printed, which
 * analytics events were recorded, what got activated and when the completion ran. A Trace installs
 * a console sink and builds completion callbacks, so both kinds of entry land in one ordered list.
 * clientWith builds a client that has already been fetched and activated, for the tests that only
 * read values. The fetch tests run the real event loop with qWait or QTRY, using delays of
 * fractions of a second; init and cleanup install and remove recording analytics around every
 * test.
 */
#include "platform/console.h"
#include "services/remoteconfigmanager.h"
#include "support/scriptedremoteconfig.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

// The fallback and the moments of the fetch's answer, scaled down from 8 s (fallback),
// 1 s / 2 s (early) and 9 s / 10 s (late) with wide gaps between them.
constexpr double kFallback = 0.6;
// kEarly lands 0.5 s before kFallback and kLate 0.6 s after it, so timer jitter of a few
// milliseconds cannot move an answer to the other side of the fallback.
constexpr double kEarly = 0.1;
constexpr double kLate = 1.2;
// A marker that fetchWithFallback compares against: with it no answer is scripted at all, so only
// the fallback can end the fetch.
constexpr double kNever = -1;

// These are the exact lines the manager prints, with the "console: " prefix that Trace adds; the
// tests compare whole lists, so any change of wording fails them.
const QString kTimedOut = QStringLiteral("console: Remote config fetch timed out");
const QString kGotValue = QStringLiteral("console: Got the value from Remote Config!");

// Console lines and completions in the order they happened.
class Trace {
public:
    Trace()
    {
        // The sink captures this, so a Trace must not outlive its test body; the destructor clears
        // the sink so later console output cannot write into a destroyed list.
        Console::setSinkForTesting([this](const QString& line) { m_entries.append("console: " + line); });
    }
    ~Trace() { Console::setSinkForTesting({}); }

    std::function<void(bool)> completion(QElapsedTimer* timer = nullptr)
    {
        // Each callback records whether the result was fresh and, when a timer is given, the
        // seconds since that timer started; every call overwrites the time, so after several
        // completions only the last one's time is kept.
        return [this, timer](bool fresh) {
            m_entries.append(fresh ? QStringLiteral("completion: true")
                                   : QStringLiteral("completion: false"));
            if (timer)
                m_completionSeconds = timer->elapsed() / 1000.0;
        };
    }
    [[nodiscard]] const QStringList& entries() const { return m_entries; }
    [[nodiscard]] double completionSeconds() const { return m_completionSeconds; }

private:
    QStringList m_entries;
    // -1 means no timed completion has run yet; fetchWithFallback reads it only when the timed-out
    // line was printed.
    double m_completionSeconds = -1;
};

// A client whose active values are `values`.
std::shared_ptr<RemoteConfigClient> clientWith(const QHash<QString, QString>& values)
{
    // The scripted transport answers at once with `values`; fetchAndWait returns once the fetch
    // has ended, and Q_ASSERT stops debug builds if the fetch did not succeed.
    ScriptedRemoteConfig remote;
    remote.transport->succeedAfter(0, values);
    const bool fetched = fetchAndWait(*remote.client).status == RemoteConfigFetchStatus::Success;
    Q_ASSERT(fetched);
    // In release builds Q_ASSERT expands to nothing, and this keeps `fetched` from being reported
    // as unused.
    Q_UNUSED(fetched);
    // Activation makes the fetched values the ones value() returns, and those are what the tests
    // that build a manager over this client read.
    remote.client->activate();
    return remote.client;
}

} // namespace

class TestRemoteConfigManager : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh recording analytics, so names() holds only the events of that test.
    void init() { m_analytics = RecordingAnalytics::install(); }
    void cleanup() { RecordingAnalytics::uninstall(); }

    void fetchWithFallback_data();
    void fetchWithFallback();
    void callsInFlightDoNotShareTheirFlag();
    void everyFetchAsksTheServer();
    void lateSuccessAfterTheManagerIsGone();
    void appRatingShowFrequency_data();
    void appRatingShowFrequency();
    void filterOptionsFallBackWithAConsoleLine_data();
    void filterOptionsFallBackWithAConsoleLine();
    void switchesReadFromTheClient();
    void sharedManagerUsesTheSharedClient();

private:
    std::shared_ptr<RecordingAnalytics> m_analytics;
};

void TestRemoteConfigManager::fetchWithFallback_data()
{
    QTest::addColumn<double>("answerAfter"); // kNever: the server never answers
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("activated");

    // A success before the fallback activates the values and completes as fresh. After the
    // fallback, the completion has already reported false, yet the late values are still logged
    // and activated.
    QTest::newRow("success before the fallback")
        << kEarly << false << QStringList{kGotValue, "completion: true"} << QStringList{} << true;
    QTest::newRow("success after the fallback")
        << kLate << false << QStringList{kTimedOut, "completion: false", kGotValue} << QStringList{} << true;
    // Only a failure that comes before the fallback records remote_config_timeout, and it
    // completes at once without the timed-out line; a failure after the fallback adds nothing,
    // because the completion has already run.
    QTest::newRow("failure before the fallback") << kEarly << true << QStringList{"completion: false"}
                                                 << QStringList{"remote_config_timeout"} << false;
    QTest::newRow("failure after the fallback")
        << kLate << true << QStringList{kTimedOut, "completion: false"} << QStringList{} << false;
    QTest::newRow("no answer") << kNever << false << QStringList{kTimedOut, "completion: false"}
                               << QStringList{} << false;
}

// Runs the real event loop well past both the answer and the fallback, then checks the
// order of what happened: one completion only, the right console lines and events.
void TestRemoteConfigManager::fetchWithFallback()
{
    QFETCH(double, answerAfter);
    QFETCH(bool, fails);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, events);
    QFETCH(bool, activated);

    ScriptedRemoteConfig remote;
    // With kNever nothing is scripted, so the transport never answers and the fallback alone ends
    // the fetch.
    if (answerAfter != kNever) {
        if (fails)
            remote.transport->failAfter(answerAfter, "connection refused");
        else
            remote.transport->succeedAfter(answerAfter, {{"show_maintenance_mode", "true"}});
    }
    RemoteConfigManager manager(*remote.client, kFallback);
    // What readers see when they hear of an activation.
    QList<bool> heard;
    // The slot reads the value at the moment valuesActivated is emitted, which shows the values
    // are already active when readers hear of them; on rows that never activate, heard stays
    // empty.
    connect(&manager, &RemoteConfigManager::valuesActivated, this,
            [&] { heard.append(manager.remoteConfig.value("show_maintenance_mode").boolValue()); });
    Trace trace;
    QElapsedTimer timer;
    timer.start();
    manager.fetchConfig(trace.completion(&timer));
    // The completion has to wait for the event loop; an answer delivered inside fetchConfig would
    // leave entries non-empty here.
    QVERIFY(trace.entries().isEmpty()); // never answered inside the call

    // Waiting 0.6 s past the later of the answer and the fallback lets both fire. For example, the
    // late row waits max(1.2, 0.6) + 0.6 = 1.8 s and the no-answer row waits max(-1, 0.6) + 0.6 =
    // 1.2 s.
    QTest::qWait(static_cast<int>((std::max(answerAfter, kFallback) + 0.6) * 1000));
    QCOMPARE(trace.entries(), expected);
    QCOMPARE(m_analytics->names(), events);
    QCOMPARE(manager.remoteConfig.value("show_maintenance_mode").boolValue(), activated);
    QCOMPARE(heard, activated ? QList<bool>{true} : QList<bool>{});
    // Exactly one request per fetch, whatever the outcome.
    QCOMPARE(remote.transport->requestCount(), 1);
    // The fallback answers no sooner than its delay (timers never fire early; a little
    // slack for rounding to milliseconds).
    if (expected.contains(kTimedOut))
        QVERIFY2(trace.completionSeconds() >= kFallback - 0.02,
                 qPrintable(QString::number(trace.completionSeconds())));
}

// Two fetches are in flight at once: the first request fails at 0.1 s and the second succeeds at
// 0.2 s. Each completion reports its own result rather than a shared one, and only the failure
// records the timeout event. Both answers come before the fallback, so no timed-out line appears.
void TestRemoteConfigManager::callsInFlightDoNotShareTheirFlag()
{
    ScriptedRemoteConfig remote;
    remote.transport->failAfter(kEarly, "offline");
    remote.transport->succeedAfter(kEarly * 2, {{"a", "b"}});
    RemoteConfigManager manager(*remote.client, kFallback);
    Trace trace;
    manager.fetchConfig(trace.completion());
    manager.fetchConfig(trace.completion());
    // Waiting 1.0 s runs past both answers and the 0.6 s fallback, so a fallback firing for either
    // call would show up as an extra entry.
    QTest::qWait(static_cast<int>((kFallback + 0.4) * 1000));
    QCOMPARE(trace.entries(), (QStringList{"completion: false", kGotValue, "completion: true"}));
    QCOMPARE(m_analytics->names(), QStringList{"remote_config_timeout"});
}

// Fetched values are never reused: a fetch right after another asks the server again and
// activates what it answers.
void TestRemoteConfigManager::everyFetchAsksTheServer()
{
    ScriptedRemoteConfig remote;
    // The two scripted answers are consumed in order, one per request, each with no delay.
    remote.transport->succeedAfter(0, {{"show_maintenance_mode", "false"}});
    remote.transport->succeedAfter(0, {{"show_maintenance_mode", "true"}});
    RemoteConfigManager manager(*remote.client, kFallback);
    Trace trace;
    manager.fetchConfig(trace.completion());
    // QTRY_COMPARE spins the event loop until the first fetch has logged and completed, so the
    // second fetch starts only after the first has ended.
    QTRY_COMPARE(trace.entries().size(), 2);
    manager.fetchConfig(trace.completion());
    QTRY_COMPARE(trace.entries().size(), 4);
    QCOMPARE(trace.entries(), (QStringList{kGotValue, "completion: true", kGotValue, "completion: true"}));
    QCOMPARE(remote.transport->requestCount(), 2);
    // True here shows that the second answer, not the first, is the one active.
    QVERIFY(manager.remoteConfig.value("show_maintenance_mode").boolValue());
}

// The completion still runs once; with no manager left there is nothing to activate.
void TestRemoteConfigManager::lateSuccessAfterTheManagerIsGone()
{
    ScriptedRemoteConfig remote;
    remote.transport->succeedAfter(kEarly, {{"a", "b"}});
    Trace trace;
    {
        // The manager is destroyed at the end of this block while its fetch is still pending.
        RemoteConfigManager manager(*remote.client, kFallback);
        manager.fetchConfig(trace.completion());
    }
    QTest::qWait(static_cast<int>((kFallback + 0.4) * 1000));
    QCOMPARE(trace.entries(), (QStringList{kGotValue, "completion: true"}));
    // "a" still reads empty on the client, so nothing was activated after the manager was gone.
    QCOMPARE(remote.client->value("a").stringValue(), QString());
}

void TestRemoteConfigManager::appRatingShowFrequency_data()
{
    // The rows accept only an optional sign followed by ASCII digits that fit in qint64. Anything
    // else gives 20, including whitespace, decimals, hex, exponents, non-ASCII digits and
    // overflow.
    QTest::addColumn<std::optional<QString>>("text"); // nothing: key absent
    QTest::addColumn<qint64>("expected");
    auto row = [](const char* name, std::optional<QString> text, qint64 expected) {
        QTest::newRow(name) << text << expected;
    };
    row("absent", std::nullopt, 20);
    // Empty text behaves like an absent key and gives 20.
    row("empty", QString(), 20);
    row("5", "5", 5);
    row("plus sign", "+5", 5);
    row("negative", "-3", -3);
    row("leading zeros", "007", 7);
    row("zero", "0", 0);
    row("leading space", " 5", 20);
    row("trailing space", "5 ", 20);
    row("trailing newline", "5\n", 20);
    row("decimal", "5.0", 20);
    row("letters", "five", 20);
    row("digits then letters", "5x", 20);
    row("sign only", "-", 20);
    row("two signs", "+-5", 20);
    row("hexadecimal", "0x10", 20);
    row("exponent", "1e3", 20);
    row("full-width digit", QStringLiteral("\uFF15"), 20);
    row("Arabic-Indic digit", QStringLiteral("\u0665"), 20);
    // Twenty nines overflow qint64, so the row gives 20 rather than a wrapped or clamped number.
    row("twenty nines", QString(20, '9'), 20);
    // Both bounds of qint64 parse exactly, while one past either bound gives 20.
    row("largest", "9223372036854775807", std::numeric_limits<qint64>::max());
    row("one past largest", "9223372036854775808", 20);
    row("smallest", "-9223372036854775808", std::numeric_limits<qint64>::min());
    row("one past smallest", "-9223372036854775809", 20);
    // One hundred leading zeros still read as 42, so the parse does not reject a long run of
    // digits as overflow.
    row("many leading zeros", QString(100, '0') + "42", 42);
}

void TestRemoteConfigManager::appRatingShowFrequency()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(qint64, expected);
    // The absent row still holds another key, so its 20 comes from the missing key and not from an
    // empty config.
    QHash<QString, QString> values{{"other", "1"}};
    if (text)
        values.insert(QStringLiteral("app_rating_show_frequency"), *text);
    const auto client = clientWith(values);
    RemoteConfigManager manager(*client);
    QCOMPARE(manager.appRatingShowFrequency(), expected);
}

void TestRemoteConfigManager::filterOptionsFallBackWithAConsoleLine_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<int>("count");
    auto row = [](const char* name, std::optional<QString> text, bool builtIn, int count) {
        QTest::newRow(name) << text << builtIn << count;
    };
    // Text that is not a JSON array of complete elements falls back to the built-in list of 18
    // options and prints one console line. A single bad element rejects the whole array. An empty
    // array is kept as zero options, with no line printed.
    row("absent", std::nullopt, true, 18);
    row("empty text", QString(), true, 18);
    row("an object", R"({"name": "Anime", "mode": 1, "image_name": "anime"})", true, 18);
    row("one bad element", R"([{"name": "A", "mode": 1, "image_name": "a"}, {"name": "B", "mode": 2}])", true,
        18);
    row("empty array", "[]", false, 0);
    // The first element's mode of 9 is kept as given, so the decoder places no limit on mode
    // values here.
    row("two styles",
        R"([{"name": "A", "mode": 9, "image_name": "a"}, {"name": "B", "mode": 2, "image_name": "b"}])",
        false, 2);
}

void TestRemoteConfigManager::filterOptionsFallBackWithAConsoleLine()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(bool, builtIn);
    QFETCH(int, count);
    QHash<QString, QString> values;
    if (text)
        values.insert(QStringLiteral("filter_options"), *text);
    const auto client = clientWith(values);
    RemoteConfigManager manager(*client);
    ConsoleCapture console;

    const QList<FilterOption> options = manager.filterOptions();
    QCOMPARE(options.size(), count);
    if (builtIn) {
        QCOMPARE(options, FilterOption::builtInList());
        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines().first().startsWith("Failed to decode filter_options: "),
                 qPrintable(console.lines().first()));
        // The line must carry text after the prefix, which is the reason the decode failed.
        QVERIFY(console.lines().first().size() > QString("Failed to decode filter_options: ").size());
    } else {
        QVERIFY(console.lines().isEmpty());
    }
    // Only the two-styles row has two options; it checks that their order and fields are decoded
    // as written.
    if (count == 2)
        QCOMPARE(options, (QList<FilterOption>{{"A", 9, "a"}, {"B", 2, "b"}}));
}

void TestRemoteConfigManager::switchesReadFromTheClient()
{
    // "YES" reads as true and "0" as false, and show_creation_issue_view, which this client lacks,
    // reads as false.
    const auto client = clientWith({{QStringLiteral("show_maintenance_mode"), "YES"},
                                    {QStringLiteral("should_show_app_rating_popup"), "0"}});
    RemoteConfigManager manager(*client);
    QVERIFY(manager.remoteConfig.value(QStringLiteral("show_maintenance_mode")).boolValue());
    QVERIFY(!manager.remoteConfig.value(QStringLiteral("should_show_app_rating_popup")).boolValue());
    QVERIFY(!manager.remoteConfig.value(QStringLiteral("show_creation_issue_view")).boolValue());
    // remoteConfig refers to the very client passed in, not a copy of it.
    QCOMPARE(&manager.remoteConfig, client.get());
}

void TestRemoteConfigManager::sharedManagerUsesTheSharedClient()
{
    TestConfig::install();
    const auto client = clientWith({});
    RemoteConfigClient::setSharedForTesting(client);
    // The shared client is set before shared() is called here; a second call returns the same
    // manager, built over that client.
    RemoteConfigManager& shared = RemoteConfigManager::shared();
    QCOMPARE(&RemoteConfigManager::shared(), &shared);
    QCOMPARE(&shared.remoteConfig, client.get());
}

LUMIVEX_TEST_GUILESS_MAIN(TestRemoteConfigManager)
#include "tst_remoteconfigmanager.moc"
