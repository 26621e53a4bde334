// The delays and time-outs the running app uses, read from the instances and services it
// builds (every other test gives its own, shorter ones), against the values the app must
// keep.

#include "creation/customratingview.h"
#include "creation/homeview.h"
#include "services/networkmanager.h"
#include "services/remoteconfigmanager.h"
#include "services/storereviewmanager.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QTest>

#include <chrono>

namespace {

double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

} // namespace

class TestLiveTimings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestConfig::install(); }

    void liveValues_data()
    {
        QTest::addColumn<double>("live");
        QTest::addColumn<double>("expected");

        QTest::newRow("remote configuration: fallback of a fetch, s")
            << RemoteConfigManager::shared().fetchTimeoutSeconds() << 8.0;
        QTest::newRow("remote configuration: cache expiration of a fetch, s")
            << RemoteConfigManager::fetchCacheExpirationSeconds << 0.0;
        QTest::newRow("generation service: upload time-out, s")
            << seconds(NetworkManager::shared().uploadTimeout()) << 60.0;
        QTest::newRow("generation service: job status time-out, s")
            << seconds(NetworkManager::shared().statusTimeout()) << 60.0;

        const HomeViewServices home = HomeViewServices::live();
        QTest::newRow("home screen: editing screen presented after a pick, s")
            << home.editPresentationDelaySeconds << 0.6;
        QTest::newRow("editing screen: next status request after a pending answer, s")
            << home.editServices.repollDelaySeconds << 5.0;

        // The editing screen's rating schedule makes its pacing with the defaults; the
        // rating card with the environment of its live services.
        QTest::newRow("store review: presented after the request, s")
            << StoreReviewManager().presentationDelaySeconds() << 2.0;
        QTest::newRow("store review from the rating card: presented after the request, s")
            << StoreReviewManager(CustomRatingServices::live().review).presentationDelaySeconds() << 2.0;
        QTest::newRow("store review: least time between two requests, days")
            << double(StoreReviewManager().minimumDaysSinceLastReview) << 122.0;
    }
    void liveValues()
    {
        QFETCH(double, live);
        QFETCH(double, expected);
        QCOMPARE(live, expected);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestLiveTimings)
#include "tst_livetimings.moc"
