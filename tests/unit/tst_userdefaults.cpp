#include "platform/userdefaults.h"

#include <QTemporaryDir>
#include <QTest>

#include <limits>

class TestUserDefaults : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void missingValuesReadTheirDefaults()
    {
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
        QTest::newRow("beyond 32 bits") << qint64(5'000'000'000);
        QTest::newRow("max") << std::numeric_limits<qint64>::max();
        QTest::newRow("min") << std::numeric_limits<qint64>::min();
    }
    void integersSurviveAReopen()
    {
        QFETCH(qint64, value);
        const QString path = file("integers.ini");
        {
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
        defaults.removeObject("flag");
        QVERIFY(!defaults.contains("flag"));
        QCOMPARE(defaults.boolean("flag"), false);
    }

    void theStandardStoreCanBeReplaced()
    {
        UserDefaults isolated(file("isolated.ini"));
        UserDefaults::setStandardForTesting(&isolated);
        UserDefaults::standard().setInteger(4, "appOpenCount");
        QCOMPARE(isolated.integer("appOpenCount"), 4);
        UserDefaults::setStandardForTesting(nullptr);
        QVERIFY(&UserDefaults::standard() != &isolated);
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
