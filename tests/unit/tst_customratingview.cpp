#include "creation/customratingview.h"
#include "support/fakestorereview.h"
#include "support/recordingurlopener.h"
#include "support/testsupport.h"

#include <QTest>

#include <limits>

namespace {

// The rating card's presenter: the flag the card clears to close itself.
class Presenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showingRatingView MEMBER showingRatingView)
public:
    bool showingRatingView = true;
};

} // namespace

class TestCustomRatingView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::shared_ptr<RecordingUrlOpener> m_opener;
    std::shared_ptr<FakeStoreReview> m_storeReview;
    std::unique_ptr<Presenter> m_presenter;

    std::unique_ptr<CustomRatingView> makeCard()
    {
        auto card = std::make_unique<CustomRatingView>();
        card->setPresenter(m_presenter.get());
        card->setFlagName(QStringLiteral("showingRatingView"));
        return card;
    }

    void markReviewAskedForThisVersion()
    {
        StoreReviewManager manager;
        m_defaults->defaults().setString(manager.currentAppVersion(),
                                         StoreReviewManager::lastVersionPromptedForReviewKey);
    }

private slots:
    void init()
    {
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_analytics = RecordingAnalytics::install();
        m_opener = RecordingUrlOpener::install();
        m_storeReview = std::make_shared<FakeStoreReview>();
        StoreReviewManager::Environment environment;
        // Through the shared facility, so a request still pending when a test ends
        // never reaches a double that is gone.
        StoreReview::setSharedForTesting(m_storeReview);
        environment.presentationDelaySeconds = 0;
        CustomRatingView::setReviewEnvironmentForTesting(environment);
        m_presenter = std::make_unique<Presenter>();
        TestConfig::install();
    }

    void cleanup()
    {
        // Review requests of this test still waiting on the main queue land here, not in
        // the next test's counts.
        QTest::qWait(50);
        CustomRatingView::setReviewEnvironmentForTesting(std::nullopt);
        StoreReview::setSharedForTesting(nullptr);
        RecordingUrlOpener::uninstall();
        RecordingAnalytics::uninstall();
        m_defaults.reset();
    }

    void opensWithFiveStarsAndTheStoredSubmitFlag()
    {
        QCOMPARE(makeCard()->rating(), 5.0);
        QCOMPARE(makeCard()->submitTappedBefore(), false);
        m_defaults->defaults().setBool(true, CustomRatingView::submitTappedBeforeKey);
        // Read again at each showing.
        QCOMPARE(makeCard()->submitTappedBefore(), true);
    }

    void notNowCountsLogsAndCloses()
    {
        auto card = makeCard();
        card->notNowTapped();
        QCOMPARE(m_defaults->defaults().integer(CustomRatingView::notNowTapCountKey), 1);
        QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("app_rating_not_now")});
        QCOMPARE(m_presenter->showingRatingView, false);

        m_presenter->showingRatingView = true;
        makeCard()->notNowTapped();
        QCOMPARE(m_defaults->defaults().integer(CustomRatingView::notNowTapCountKey), 2);
    }

    void notNowCountSaturates()
    {
        const qint64 top = std::numeric_limits<qint64>::max();
        m_defaults->defaults().setInteger(top, CustomRatingView::notNowTapCountKey);
        makeCard()->notNowTapped();
        QCOMPARE(m_defaults->defaults().integer(CustomRatingView::notNowTapCountKey), top);
    }

    void submit_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<bool>("reviewDue");
        QTest::addColumn<QString>("ratingEvent");
        QTest::addColumn<int>("reviewRequests");
        QTest::addColumn<int>("openedLinks");
        QTest::addColumn<bool>("closes");
        QTest::newRow("five stars, review due") << 5.0 << true << "app_rating_5" << 1 << 0 << true;
        QTest::newRow("five stars, review not due") << 5.0 << false << "app_rating_5" << 0 << 1 << true;
        QTest::newRow("exactly two stars") << 2.0 << true << "app_rating_2" << 1 << 0 << true;
        QTest::newRow("one star stays open") << 1.0 << true << "app_rating_1" << 0 << 0 << false;
        QTest::newRow("one star, review not due") << 1.0 << false << "app_rating_1" << 0 << 0 << false;
        QTest::newRow("fraction truncates") << 3.9 << true << "app_rating_3" << 1 << 0 << true;
    }

    void submit()
    {
        QFETCH(double, rating);
        QFETCH(bool, reviewDue);
        QFETCH(QString, ratingEvent);
        QFETCH(int, reviewRequests);
        QFETCH(int, openedLinks);
        QFETCH(bool, closes);
        if (!reviewDue)
            markReviewAskedForThisVersion();

        auto card = makeCard();
        card->setRating(rating);
        card->submitTapped();

        QCOMPARE(m_analytics->names(), (QStringList{QStringLiteral("app_rating_submit"), ratingEvent}));
        QVERIFY(card->submitTappedBefore());
        QVERIFY(m_defaults->defaults().boolean(CustomRatingView::submitTappedBeforeKey));
        QTRY_COMPARE(m_storeReview->requestCount, reviewRequests);
        QCOMPARE(m_opener->opened.size(), openedLinks);
        if (openedLinks)
            QCOMPARE(m_opener->opened.first(),
                     QUrl(QStringLiteral(
                         "itms-apps://itunes.example.com/app/id1000000002?mt=8&action=write-review")));
        QCOMPARE(m_presenter->showingRatingView, !closes);
    }

    void oneStarThenFiveSubmitsTwice()
    {
        auto card = makeCard();
        card->setRating(1);
        card->submitTapped();
        QVERIFY(m_presenter->showingRatingView);
        card->setRating(5);
        card->submitTapped();
        QCOMPARE(m_analytics->names(),
                 (QStringList{QStringLiteral("app_rating_submit"), QStringLiteral("app_rating_1"),
                              QStringLiteral("app_rating_submit"), QStringLiteral("app_rating_5")}));
        QVERIFY(!m_presenter->showingRatingView);
    }

    void linkThatIsNoUrlFallsBackToTheReviewRequest()
    {
        AppConfig config = TestConfig::make();
        config.storeAppHost = QStringLiteral("bad host");
        TestConfig::install(config);
        markReviewAskedForThisVersion();
        auto card = makeCard();
        card->submitTapped();
        QVERIFY(m_opener->opened.isEmpty());
        QTRY_COMPARE(m_storeReview->requestCount, 1);
        QVERIFY(!m_presenter->showingRatingView);
    }
};

QTEST_MAIN(TestCustomRatingView)
#include "tst_customratingview.moc"
