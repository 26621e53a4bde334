/*
 * Tests for StoreReviewManager: when it decides to ask for a store review, what it reads back as
 * the last prompt date, and how a delayed request presents through a fake store review and records
 * the version and date in user defaults. Each test runs against a fresh ScopedUserDefaults made in
 * init and dropped in cleanup, a clock held in m_now, and a FakeStoreReview whose request count
 * and window flag the tests read and set. The manager helper wires these into an Environment
 * through lambdas, so changing m_now or m_version after construction changes what the manager
 * sees. The time zone is set once so the calendar-day helper can be checked across a
 * daylight-saving change.
 */
#include "platform/bundleinfo.h"
#include "platform/calendar.h"
#include "services/storereviewmanager.h"
#include "support/fakestorereview.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <ctime>

namespace {

// A fixed "now" in the middle of a day, so calendar arithmetic never meets a time that
// a daylight-saving change skips.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 6, 15), QTime(12, 0));
}

// Short delay in seconds, so the delayed presentation finishes well inside the tests' five-second
// waits.
constexpr double kPresentationDelay = 0.2;

} // namespace

class TestStoreReviewManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shouldRequestReview_data();
    void shouldRequestReview();
    void lastReviewPromptDate_data();
    void lastReviewPromptDate();
    void requestPresentsLaterWithTheVersionOfTheRequest();
    void theLiveRequestComesTwoSecondsLater();
    void withoutAWindowNothingIsStored();
    void currentAppVersionJoinsVersionAndBuild();
    void addingDaysKeepsTheWallClockAcrossDaylightSaving();
    void desktopStoreReviewNeedsAWindow();

private:
    // Builds a manager over the test's fake and clock; the lambdas read m_now and m_version at
    // call time, and a non-empty m_version overrides the version given here.
    StoreReviewManager manager(const QString& version = QStringLiteral("1.4.27"))
    {
        StoreReviewManager::Environment environment;
        environment.storeReview = &m_storeReview;
        environment.now = [this] { return m_now; };
        environment.appVersion = [this, version] { return m_version.isEmpty() ? version : m_version; };
        environment.presentationDelaySeconds = kPresentationDelay;
        return StoreReviewManager(environment);
    }

    std::unique_ptr<ScopedUserDefaults> m_defaults;
    FakeStoreReview m_storeReview;
    QDateTime m_now;
    QString m_version;
};

void TestStoreReviewManager::initTestCase()
{
    // A zone with daylight saving, so that calendar days and 24-hour steps differ.
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C runtime pick up the new TZ value for local-time conversions.
    tzset();
}

void TestStoreReviewManager::init()
{
    // A fresh defaults scope per test function, so keys written by one test do not reach the next.
    m_defaults = std::make_unique<ScopedUserDefaults>();
    // Resetting the fake makes request counts start again from zero.
    m_storeReview = FakeStoreReview();
    m_now = fixedNow();
    m_version.clear();
}

void TestStoreReviewManager::cleanup()
{
    m_defaults.reset();
}

void TestStoreReviewManager::shouldRequestReview_data()
{
    QTest::addColumn<QVariant>("storedVersion"); // invalid: nothing stored
    QTest::addColumn<QVariant>("storedDate");    // an int: the request that many days before now
    QTest::addColumn<QString>("currentVersion");
    QTest::addColumn<bool>("expected");

    // Nothing stored: no stored version matches the current one and the fallback date is old
    // enough, so the manager asks.
    QTest::newRow("fresh install") << QVariant() << QVariant() << "1.4.27" << true;
    QTest::newRow("right after a request") << QVariant("1.4.27") << QVariant(0) << "1.4.27" << false;
    QTest::newRow("new version 10 days later") << QVariant("1.4.27") << QVariant(10) << "1.5.30" << false;
    QTest::newRow("same version 200 days later") << QVariant("1.4.27") << QVariant(200) << "1.4.27" << false;
    // The minimum is 122 days: a new version 122 days after the last prompt asks again, while 121
    // days does not.
    QTest::newRow("new version exactly 122 days later")
        << QVariant("1.4.27") << QVariant(122) << "1.5.30" << true;
    QTest::newRow("new version 121 days later") << QVariant("1.4.27") << QVariant(121) << "1.5.30" << false;
    // The stored version carries a trailing space, so it differs from the current one, and 200
    // days is long enough.
    QTest::newRow("version compared exactly") << QVariant("1.4.27 ") << QVariant(200) << "1.4.27" << true;
    // A count of -5 stores a date five days after now; that negative gap is below the minimum, so
    // no request.
    QTest::newRow("last request in the future") << QVariant("1.4.27") << QVariant(-5) << "1.5.30" << false;
    // A text value is not read as a date; the manager falls back to 123 days before now, which
    // passes the 122-day minimum.
    QTest::newRow("date stored as text reads as long ago")
        << QVariant("1.4.27") << QVariant("2026-06-14T12:00:00") << "1.5.30" << true;
    QTest::newRow("only a version stored") << QVariant("1.4.27") << QVariant() << "1.5.30" << true;
}

void TestStoreReviewManager::shouldRequestReview()
{
    QFETCH(QVariant, storedVersion);
    QFETCH(QVariant, storedDate);
    QFETCH(QString, currentVersion);
    QFETCH(bool, expected);

    UserDefaults& defaults = m_defaults->defaults();
    if (storedVersion.isValid())
        defaults.setObject(storedVersion, QStringLiteral("lastVersionPromptedForReviewKey"));
    // An Int row is a day count turned into a calendar date before now; any other valid value is
    // stored as it is, to check how the manager reads unexpected types.
    if (storedDate.typeId() == QMetaType::Int)
        defaults.setDate(Calendar::adding(m_now, -storedDate.toInt()),
                         QStringLiteral("lastDateReviewPromptedKey"));
    else if (storedDate.isValid())
        defaults.setObject(storedDate, QStringLiteral("lastDateReviewPromptedKey"));
    defaults.synchronize();

    QCOMPARE(manager(currentVersion).shouldRequestReview(), expected);
}

void TestStoreReviewManager::lastReviewPromptDate_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime earlier = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));
    // The fallback is 123 calendar days before now, one more than the 122-day minimum, so a
    // missing or unreadable date alone does not block a request.
    const QDateTime fallback = Calendar::adding(fixedNow(), -123);
    QTest::newRow("nothing stored") << QVariant() << fallback;
    QTest::newRow("a date") << QVariant(earlier) << earlier;
    QTest::newRow("a text") << QVariant("yesterday") << fallback;
    // Only a stored date counts; text, numbers and Booleans all read as the fallback.
    QTest::newRow("a number") << QVariant(1234567) << fallback;
    QTest::newRow("a Boolean") << QVariant(true) << fallback;
}

void TestStoreReviewManager::lastReviewPromptDate()
{
    QFETCH(QVariant, stored);
    QFETCH(QDateTime, expected);
    if (stored.isValid())
        m_defaults->defaults().setObject(stored, QStringLiteral("lastDateReviewPromptedKey"));
    QCOMPARE(manager().lastReviewPromptDate(), expected);
}

// The prompt comes after the delay and records the version of the moment of asking,
// even when the app was updated in between; two requests within the delay each present
// and store, the later one's version last.
void TestStoreReviewManager::requestPresentsLaterWithTheVersionOfTheRequest()
{
    UserDefaults& defaults = m_defaults->defaults();
    // The manager exists before m_version is set; its appVersion lambda reads m_version at request
    // time.
    StoreReviewManager reviews = manager();
    m_version = QStringLiteral("1.4.27");
    // requestReview only schedules the prompt; nothing is requested or stored until the delay has
    // passed.
    reviews.requestReview();
    m_version = QStringLiteral("1.5.30"); // an update between request and presentation
    QCOMPARE(m_storeReview.requestCount, 0);
    QVERIFY(!defaults.contains(QStringLiteral("lastVersionPromptedForReviewKey")));
    // The clock moves two seconds on, so the stored date below shows it is read at presentation,
    // while the version is the one captured at request.
    m_now = fixedNow().addSecs(2);
    QTRY_COMPARE_WITH_TIMEOUT(m_storeReview.requestCount, 1, 5000);
    QCOMPARE(defaults.string(QStringLiteral("lastVersionPromptedForReviewKey")), QString("1.4.27"));
    QCOMPARE(defaults.date(QStringLiteral("lastDateReviewPromptedKey")), m_now);
    // The new version differs, but the date just stored is zero days old.
    QVERIFY(!reviews.shouldRequestReview()); // too recent, even for the new version

    // Two requests inside one delay: each presents on its own, and the stored version ends as the
    // second request's 1.6.0, not the 1.7.2 current when they present.
    reviews.requestReview();
    m_version = QStringLiteral("1.6.0");
    reviews.requestReview();
    m_version = QStringLiteral("1.7.2");
    QTRY_COMPARE_WITH_TIMEOUT(m_storeReview.requestCount, 3, 5000);
    QCOMPARE(defaults.string(QStringLiteral("lastVersionPromptedForReviewKey")), QString("1.6.0"));
}

// With the app's own delay, the system's request comes two seconds after the request and
// not sooner.
void TestStoreReviewManager::theLiveRequestComesTwoSecondsLater()
{
    // No appVersion or presentationDelaySeconds is set, so the manager uses its own defaults,
    // which this test measures as a two-second delay.
    StoreReviewManager::Environment environment;
    environment.storeReview = &m_storeReview;
    environment.now = [this] { return m_now; };
    StoreReviewManager reviews(environment);
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    reviews.requestReview();
    // qWaitFor returns false when nothing arrives within 1.5 s, showing the request does not come
    // early.
    QVERIFY(!QTest::qWaitFor([this] { return m_storeReview.requestCount > 0; }, 1500));
    QTRY_COMPARE_WITH_TIMEOUT(m_storeReview.requestCount, 1, 5000);
    // 1990 ms leaves a 10 ms margin below two seconds; the message shows the measured time.
    QVERIFY2(sinceRequest.elapsed() >= 1990, qPrintable(QString::number(sinceRequest.elapsed())));
    // Without an injected version, the stored one is the manager's own currentAppVersion.
    QCOMPARE(m_defaults->defaults().string(QStringLiteral("lastVersionPromptedForReviewKey")),
             reviews.currentAppVersion());
}

void TestStoreReviewManager::withoutAWindowNothingIsStored()
{
    m_storeReview.hasWindow = false;
    StoreReviewManager reviews = manager();
    // presentReviewPrompt skips the delay; with no window the fake gets no request and neither key
    // is written, so a later check still asks.
    reviews.presentReviewPrompt(QStringLiteral("1.4.27"));
    QCOMPARE(m_storeReview.requestCount, 0);
    QVERIFY(!m_defaults->defaults().contains(QStringLiteral("lastVersionPromptedForReviewKey")));
    QVERIFY(!m_defaults->defaults().contains(QStringLiteral("lastDateReviewPromptedKey")));
    QVERIFY(reviews.shouldRequestReview());

    m_storeReview.hasWindow = true;
    // Once a window exists the same call presents at once and stores, so the manager stops asking.
    reviews.presentReviewPrompt(QStringLiteral("1.4.27"));
    QCOMPARE(m_storeReview.requestCount, 1);
    QVERIFY(!reviews.shouldRequestReview());
}

void TestStoreReviewManager::currentAppVersionJoinsVersionAndBuild()
{
    // The test bundle's short version is 1.0.0; the app version appends the build number after a
    // dot.
    QCOMPARE(BundleInfo::shortVersion(), QString("1.0.0"));
    QCOMPARE(StoreReviewManager().currentAppVersion(),
             BundleInfo::shortVersion() + "." + BundleInfo::buildNumber());
    // A default-constructed manager uses the 122-day minimum that the shouldRequestReview rows
    // rely on.
    QCOMPARE(StoreReviewManager().minimumDaysSinceLastReview, 122);
}

void TestStoreReviewManager::addingDaysKeepsTheWallClockAcrossDaylightSaving()
{
    // Clocks go forward in Berlin on 29 March 2026: that calendar day has 23 hours.
    const QDateTime before(QDate(2026, 3, 28), QTime(12, 0));
    // adding moves by calendar days in local time and keeps the time of day at noon.
    const QDateTime after = Calendar::adding(before, 1);
    QCOMPARE(after, QDateTime(QDate(2026, 3, 29), QTime(12, 0)));
    // Across the change that calendar day lasts only 23 hours; a plain 24-hour step from noon
    // would land at 13:00.
    QCOMPARE(before.secsTo(after), 23 * 3600);
    QCOMPARE(Calendar::adding(after, -1), before);
    // A UTC moment is moved on the local calendar too, and stays the same instant type.
    const QDateTime utc = before.toUTC();
    // The UTC input is shifted on the local calendar, giving the same instant as the local result.
    QCOMPARE(Calendar::adding(utc, 1), after);
    // Going 122 days back crosses the other clock change and still lands at noon local time.
    QCOMPARE(Calendar::adding(before, -122), QDateTime(QDate(2025, 11, 26), QTime(12, 0)));
}

void TestStoreReviewManager::desktopStoreReviewNeedsAWindow()
{
    DesktopStoreReview storeReview;
    QSignalSpy requested(&storeReview, &DesktopStoreReview::reviewRequested);
    // hasWindowScene follows whether a QWindow exists: true while the window below lives, false
    // again once its scope ends.
    QVERIFY(!storeReview.hasWindowScene());
    {
        QWindow window;
        QVERIFY(storeReview.hasWindowScene());
        // While the window exists, a request emits reviewRequested once.
        storeReview.requestReview();
        QCOMPARE(requested.size(), 1);
    }
    QVERIFY(!storeReview.hasWindowScene());
}

LUMIVEX_TEST_MAIN(TestStoreReviewManager)
#include "tst_storereviewmanager.moc"
