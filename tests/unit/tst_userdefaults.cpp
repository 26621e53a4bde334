/*
 * Tests a key-value store kept in a file at a given path. Values are written through typed
 * setters, which take the value first and the key second, and read back through typed getters.
 * Many cases read through a second instance on the same path, so a passing read shows the value
 * reached the file. A missing or mistyped value is expected to read as zero, false or an empty
 * optional. The threaded cases expect writes from other threads to reach the disk without the main
 * event loop and none to be lost; the last case swaps the shared standard instance and then
 * restores it.
 */
#include "platform/userdefaults.h"
#include "support/testprogram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

class TestUserDefaults : public QObject {
    Q_OBJECT

private:
    // Each case names its own file in this directory, so stores from different cases share no
    // state.
    QTemporaryDir m_dir;
    // Joins a Latin-1 name onto the temporary directory, so "nan.ini" becomes that directory's
    // nan.ini.
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void missingValuesReadTheirDefaults()
    {
        // The file does not exist yet, so each getter must fall back to its default.
        UserDefaults defaults(file("missing.ini"));
        QCOMPARE(defaults.integer("appOpenCount"), 0);
        QCOMPARE(defaults.boolean("isOnboardingComplete"), false);
        QVERIFY(!defaults.string("lastVersionPromptedForReviewKey").has_value());
        QVERIFY(!defaults.date("lastDateReviewPromptedKey").has_value());
    }

    void integersSurviveAReopen_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-7);
        // 5'000'000'000 is above the 32-bit maximum of 2'147'483'647, so a store that narrowed to
        // int would fail here; the max and min rows test both ends of the 64-bit range.
        QTest::newRow("beyond 32 bits") << qint64(5'000'000'000);
        QTest::newRow("max") << std::numeric_limits<qint64>::max();
        QTest::newRow("min") << std::numeric_limits<qint64>::min();
    }
    void integersSurviveAReopen()
    {
        QFETCH(qint64, value);
        const QString path = file("integers.ini");
        {
            // This instance is gone before the reopen below, so that read can only come from the
            // file.
            UserDefaults defaults(path);
            defaults.setInteger(value, "counter");
            QCOMPARE(defaults.integer("counter"), value);
        }
        UserDefaults reopened(path);
        QCOMPARE(reopened.integer("counter"), value);
    }

    void valuesOfEachKindSurviveAReopen()
    {
        const QString path = file("kinds.ini");
        // The 535 milliseconds check that sub-second precision survives the round trip.
        const QDateTime when = QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535), Qt::UTC);
        {
            UserDefaults defaults(path);
            defaults.setBool(true, "isOnboardingComplete");
            defaults.setString("1.2.3.45", "lastVersionPromptedForReviewKey");
            defaults.setDate(when, "lastDateReviewPromptedKey");
        }
        UserDefaults reopened(path);
        QCOMPARE(reopened.boolean("isOnboardingComplete"), true);
        QCOMPARE(reopened.string("lastVersionPromptedForReviewKey"), std::optional<QString>("1.2.3.45"));
        QCOMPARE(reopened.date("lastDateReviewPromptedKey"), std::optional<QDateTime>(when));
    }

    void aValueOfAnotherTypeIsNoDate()
    {
        UserDefaults defaults(file("odd.ini"));
        // A string and then an integer stored under a date key must each read as no date at all.
        defaults.setString("yesterday", "lastDateReviewPromptedKey");
        QVERIFY(!defaults.date("lastDateReviewPromptedKey").has_value());
        defaults.setInteger(12, "lastDateReviewPromptedKey");
        QVERIFY(!defaults.date("lastDateReviewPromptedKey").has_value());
    }

    void aNonNumberReadsAsZero()
    {
        UserDefaults defaults(file("nan.ini"));
        defaults.setString("many", "appOpenCount");
        QCOMPARE(defaults.integer("appOpenCount"), 0);
    }

    void keysWithSeparatorsStayApart()
    {
        UserDefaults defaults(file("keys.ini"));
        // Slashes and backslashes in a key must not make keys merge or collide: all three keys
        // keep their own values.
        defaults.setInteger(1, "a/b");
        defaults.setInteger(2, "a");
        defaults.setInteger(3, "a\\b");
        QCOMPARE(defaults.integer("a/b"), 1);
        QCOMPARE(defaults.integer("a"), 2);
        QCOMPARE(defaults.integer("a\\b"), 3);
    }

    void removeForgetsTheValue()
    {
        UserDefaults defaults(file("remove.ini"));
        defaults.setBool(true, "flag");
        // Once removed, the key is absent and the getter falls back to false.
        defaults.removeObject("flag");
        QVERIFY(!defaults.contains("flag"));
        QCOMPARE(defaults.boolean("flag"), false);
    }

    // The notification centre's queue writes from its own thread: the change reaches the
    // disk without the main thread's event loop.
    void aChangeFromAnotherThreadReachesTheDiskByItself()
    {
        const QString path = file("worker.ini");
        UserDefaults defaults(path);
        // Joining first means the setter has returned; the loop below then polls every 5 ms, for
        // up to 10 s, for the file to appear while the main thread handles no events.
        std::thread([&defaults] { defaults.setInteger(5, "notificationDeniedAlertShowCount"); }).join();
        QDeadlineTimer deadline(10'000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QThread::msleep(5);
        QCOMPARE(UserDefaults(path).integer("notificationDeniedAlertShowCount"), 5);
    }

    // Writers on several threads, a reader and forced writes on the main thread: every
    // value is kept, in memory and on the disk.
    void concurrentWritersLoseNothing()
    {
        const QString path = file("concurrent.ini");
        // Six threads each write 1500 keys, 9000 in all, with value i + 1 so that no stored value
        // is 0, the default for a missing key.
        constexpr int kThreads = 6;
        constexpr int kValues = 1500;
        auto key = [](int thread, int i) { return QStringLiteral("writer%1-%2").arg(thread).arg(i); };
        {
            UserDefaults defaults(path);
            std::atomic<int> running{kThreads};
            std::vector<std::thread> writers;
            for (int t = 0; t < kThreads; ++t) {
                writers.emplace_back([&, t] {
                    for (int i = 0; i < kValues; ++i) {
                        defaults.setInteger(i + 1, key(t, i));
                        // Every hundredth write (i = 0, 100, …, 1400) forces a save from the
                        // writer's own thread, alongside the main thread's saves.
                        if (i % 100 == 0)
                            defaults.synchronize();
                    }
                    // Counted down only after a thread's last write, so the main loop runs until
                    // every write has been issued.
                    --running;
                });
            }
            // The main thread keeps reading, saving and handling events while the writers run.
            while (running > 0) {
                (void)defaults.integer(key(0, 0));
                defaults.synchronize();
                QCoreApplication::processEvents();
            }
            for (std::thread& writer : writers)
                writer.join();
            for (int t = 0; t < kThreads; ++t)
                for (int i = 0; i < kValues; ++i)
                    QCOMPARE(defaults.integer(key(t, i)), i + 1);
        }
        // The first store has been destroyed, so all 9000 values must be read back from the file.
        UserDefaults reopened(path);
        for (int t = 0; t < kThreads; ++t)
            for (int i = 0; i < kValues; ++i)
                QCOMPARE(reopened.integer(key(t, i)), i + 1);
    }

    void theStandardStoreCanBeReplaced()
    {
        UserDefaults isolated(file("isolated.ini"));
        // Until reset with nullptr below, standard() returns this isolated store; after the reset
        // it must be some other object.
        UserDefaults::setStandardForTesting(&isolated);
        UserDefaults::standard().setInteger(4, "appOpenCount");
        QCOMPARE(isolated.integer("appOpenCount"), 4);
        UserDefaults::setStandardForTesting(nullptr);
        QVERIFY(&UserDefaults::standard() != &isolated);
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
