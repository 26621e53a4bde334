/*
 * Checks CustomRatingView, the rating card that records a star rating and counts and logs taps. On
 * submit it either asks for the store review or opens the store's write-review link. init replaces
 * each service the card touches with a recording double or a scoped store: user defaults,
 * analytics, URL opener, store review and app config. cleanup drains pending requests and removes
 * the doubles. Each makeCard call builds a fresh card, so state carries over between cards only
 * through the defaults.
 */
#include "creation/customratingview.h"
#include "support/fakestorereview.h"
#include "support/recordingurlopener.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

class TestCustomRatingView : public QObject {
    Q_OBJECT

private:
    // The defaults are scoped per test, so values written by one test are gone in the next.
    std::unique_ptr<ScopedUserDefaults> m_defaults;
    std::shared_ptr<RecordingAnalytics> m_analytics;
    std::shared_ptr<RecordingUrlOpener> m_opener;
    std::shared_ptr<FakeStoreReview> m_storeReview;

    CustomRatingServices services()
    {
        CustomRatingServices s = CustomRatingServices::live();
        // Through the shared facility, so a request still pending when a test ends never
        // reaches a double that is gone.
        s.review.presentationDelaySeconds = 0;
        return s;
    }

    std::unique_ptr<CustomRatingView> makeCard() { return std::make_unique<CustomRatingView>(services()); }

    void markReviewAskedForThisVersion()
    {
        StoreReviewManager manager;
        // setString takes the value first and the key second. Storing the current version marks
        // the review as already asked, which makes it not due.
        m_defaults->defaults().setString(manager.currentAppVersion(),
                                         QStringLiteral("lastVersionPromptedForReviewKey"));
    }

private slots:
    void init()
    {
        m_defaults = std::make_unique<ScopedUserDefaults>();
        m_analytics = RecordingAnalytics::install();
        m_opener = RecordingUrlOpener::install();
        m_storeReview = std::make_shared<FakeStoreReview>();
        // The fake counts the review requests posted by the card.
        StoreReview::setSharedForTesting(m_storeReview);
        TestConfig::install();
    }

    void cleanup()
    {
        // Review requests of this test still waiting on the main queue land here, not in
        // the next test's counts.
        QTest::qWait(50);
        // Removal runs in the reverse order of installation, with the defaults last.
        StoreReview::setSharedForTesting(nullptr);
        RecordingUrlOpener::uninstall();
        RecordingAnalytics::uninstall();
        m_defaults.reset();
    }

    void opensWithFiveStarsAndTheStoredSubmitFlag()
    {
        QCOMPARE(makeCard()->rating(), 5.0);
        // Each makeCard call builds a new card, so the flag is read when that card is made.
        QCOMPARE(makeCard()->submitTappedBefore(), false);
        m_defaults->defaults().setBool(true, QStringLiteral("submitTappedBefore"));
        // Read again at each showing.
        QCOMPARE(makeCard()->submitTappedBefore(), true);
    }

    void notNowCountsLogsAndCloses()
    {
        auto card = makeCard();
        QSignalSpy closed(card.get(), &CustomRatingView::closed);
        card->notNowTapped();
        QCOMPARE(m_defaults->defaults().integer(QStringLiteral("notNowTapCount")), 1);
        QCOMPARE(m_analytics->names(), QStringList{QStringLiteral("app_rating_not_now")});
        QCOMPARE(closed.count(), 1);

        makeCard()->notNowTapped();
        // The count lives in the defaults, so a second card continues from 1.
        QCOMPARE(m_defaults->defaults().integer(QStringLiteral("notNowTapCount")), 2);
    }

    void notNowCountSaturates()
    {
        const qint64 top = std::numeric_limits<qint64>::max();
        m_defaults->defaults().setInteger(top, QStringLiteral("notNowTapCount"));
        makeCard()->notNowTapped();
        // At the largest qint64 the count stays where it is instead of wrapping to a negative
        // value.
        QCOMPARE(m_defaults->defaults().integer(QStringLiteral("notNowTapCount")), top);
    }

    void submit_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<bool>("reviewDue");
        QTest::addColumn<QString>("ratingEvent");
        QTest::addColumn<int>("reviewRequests");
        QTest::addColumn<int>("openedLinks");
        QTest::addColumn<bool>("closes");
        // Columns: the rating set, whether a review is due, the event logged after
        // app_rating_submit, the expected review requests, the expected opened links, and whether
        // the card closes.
        QTest::newRow("five stars, review due") << 5.0 << true << "app_rating_5" << 1 << 0 << true;
        QTest::newRow("five stars, review not due") << 5.0 << false << "app_rating_5" << 0 << 1 << true;
        QTest::newRow("exactly two stars") << 2.0 << true << "app_rating_2" << 1 << 0 << true;
        // Below two stars nothing is handed over and the card stays open, whether or not a review
        // is due.
        QTest::newRow("one star stays open") << 1.0 << true << "app_rating_1" << 0 << 0 << false;
        QTest::newRow("one star, review not due") << 1.0 << false << "app_rating_1" << 0 << 0 << false;
        // 3.9 is logged as 3 and still counts as two stars or more.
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
        QSignalSpy closed(card.get(), &CustomRatingView::closed);
        card->setRating(rating);
        card->submitTapped();

        QCOMPARE(m_analytics->names(), (QStringList{QStringLiteral("app_rating_submit"), ratingEvent}));
        // The submit flag is set on the card and saved, even when the card stays open.
        QVERIFY(card->submitTappedBefore());
        QVERIFY(m_defaults->defaults().boolean(QStringLiteral("submitTappedBefore")));
        // The request is posted to the main queue: wait for it, then long enough for one
        // that should not come.
        QTRY_COMPARE(m_storeReview->requestCount, reviewRequests);
        QTest::qWait(100);
        QCOMPARE(m_storeReview->requestCount, reviewRequests);
        QCOMPARE(m_opener->opened.size(), openedLinks);
        // When the review is not due, the card opens the configured write-review link instead of
        // asking for the review.
        if (openedLinks)
            QCOMPARE(m_opener->opened.first(),
                     QUrl(QStringLiteral(
                         "itms-apps://itunes.example.com/app/id1000000002?mt=8&action=write-review")));
        QCOMPARE(closed.count(), closes ? 1 : 0);
    }

    void oneStarThenFiveSubmitsTwice()
    {
        auto card = makeCard();
        QSignalSpy closed(card.get(), &CustomRatingView::closed);
        card->setRating(1);
        card->submitTapped();
        QCOMPARE(closed.count(), 0);
        card->setRating(5);
        card->submitTapped();
        QCOMPARE(m_analytics->names(),
                 (QStringList{QStringLiteral("app_rating_submit"), QStringLiteral("app_rating_1"),
                              QStringLiteral("app_rating_submit"), QStringLiteral("app_rating_5")}));
        QCOMPARE(closed.count(), 1);
        // Only the second submit hands over to the store review.
        QTRY_COMPARE(m_storeReview->requestCount, 1);
        QTest::qWait(100);
        QCOMPARE(m_storeReview->requestCount, 1);
    }

    void linkThatIsNoUrlFallsBackToTheReviewRequest()
    {
        AppConfig config = TestConfig::make();
        // A host containing a space makes the link invalid, so the card asks for the review even
        // though this version was already marked as asked.
        config.storeAppHost = QStringLiteral("bad host");
        TestConfig::install(config);
        markReviewAskedForThisVersion();
        auto card = makeCard();
        QSignalSpy closed(card.get(), &CustomRatingView::closed);
        card->submitTapped();
        QVERIFY(m_opener->opened.isEmpty());
        QTRY_COMPARE(m_storeReview->requestCount, 1);
        // The card opens at five stars, so submitting closes it.
        QCOMPARE(closed.count(), 1);
    }
};

LUMIVEX_TEST_MAIN(TestCustomRatingView)
#include "tst_customratingview.moc"
