#include "platform/analytics.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestAnalytics : public QObject {
    Q_OBJECT

private slots:
    void eventsAreAppendedAsJsonLinesInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("nested/analytics.jsonl");
        {
            FileAnalytics analytics(path);
            analytics.logEvent("data_safety_click");
            analytics.logEvent("generate_fail", {{"error", "Response status code was unacceptable: 422."}});
            analytics.logEvent("quote\"and\nnewline", {{"k", "v\"\n"}});
            analytics.flush();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 3);

        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(first.value("name").toString(), QStringLiteral("data_safety_click"));
        QVERIFY(first.value("parameters").toObject().isEmpty());
        QVERIFY(!first.value("time").toString().isEmpty());

        const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
        QCOMPARE(second.value("name").toString(), QStringLiteral("generate_fail"));
        QCOMPARE(second.value("parameters").toObject().value("error").toString(),
                 QStringLiteral("Response status code was unacceptable: 422."));

        const QJsonObject third = QJsonDocument::fromJson(lines[2]).object();
        QCOMPARE(third.value("name").toString(), QStringLiteral("quote\"and\nnewline"));
        QCOMPARE(third.value("parameters").toObject().value("k").toString(), QStringLiteral("v\"\n"));
    }

    void eventsFromAnEarlierRunAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("analytics.jsonl");
        {
            FileAnalytics analytics(path);
            analytics.logEvent("first");
        }
        {
            FileAnalytics analytics(path);
            analytics.logEvent("second");
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 2);
    }

    void anUnwritableFileNeverBlocksTheCaller()
    {
        FileAnalytics analytics("/proc/lumivex-cannot-write/analytics.jsonl");
        analytics.logEvent("lost");
        analytics.flush();
    }
};

QTEST_GUILESS_MAIN(TestAnalytics)
#include "tst_analytics.moc"
