/*
 * Tests FileAnalytics, which appends each event to a file as one JSON line holding its name,
 * parameters and time. The cases check escaping, order, appending across runs, a torn last line, a
 * full disk, an unwritable path, and an event logged just before quitting. For that last case, the
 * program starts copies of itself with --log-then-quit. analyticsMain sends that switch to
 * logThenQuit, which logs one event through the configured platform services and quits. The parent
 * then looks for that event in each child's file.
 */
#include "platform/analytics.h"
#include "platform/platformservices.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The same constant is passed to each child process and recognised in analyticsMain, so both sides
// always match.
const char logThenQuitSwitch[] = "--log-then-quit";

// The app's launch and quit in miniature: the platform services are configured, an event
// is logged from the event loop, and the application quits at once.
int logThenQuit(int argc, char** argv)
{
    // Runs instead of the tests, in a child process, and returns the event loop's exit code.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivex"));
    PlatformServices::configure();
    // A zero-delay timer fires only once exec() runs, so the event is logged from inside the loop
    // and quit() follows straight away.
    QTimer::singleShot(0, &app, [] {
        Analytics::shared().logEvent(QStringLiteral("last_before_quit"), {{"k", "v"}});
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

// Splits on newlines and drops the empty piece after a final newline: "a\nb\n" gives two lines,
// and a torn last line without a newline is kept. A file that cannot be opened gives an empty
// list.
QList<QByteArray> fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestAnalytics : public QObject {
    Q_OBJECT

private slots:
    // The quote and newline in the third event's name and value must be escaped; otherwise the
    // event splits across lines and the count of 3 fails. The nested folder does not exist
    // beforehand.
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
        // trimmed() removes the final newline, so the split leaves no empty last piece.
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

    // Two instances write to one path, and the second appends instead of truncating, so the file
    // holds two newlines.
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

    // A run that ended in the middle of a line leaves a torn last line; the next event
    // still gets a line of its own, and the torn one stays as it was.
    void anEventAfterATornLineIsALineOfItsOwn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("analytics.jsonl");
        const QByteArray earlier =
            "{\"name\":\"complete\",\"parameters\":{},\"time\":\"2024-01-01T00:00:00.000Z\"}\n";
        // Has no closing brace and no newline, like a run cut off mid-write.
        const QByteArray torn = "{\"name\":\"torn\",\"param";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier + torn);
        }
        {
            FileAnalytics analytics(path);
            analytics.logEvent("after_tear");
            analytics.flush();
        }
        const QList<QByteArray> lines = fileLines(path);
        QCOMPARE(lines.size(), 3);
        // fileLines() strips the newlines, so one is added back to compare earlier byte for byte.
        QCOMPARE(lines[0] + '\n', earlier);
        QCOMPARE(lines[1], torn);
        QCOMPARE(QJsonDocument::fromJson(lines[2]).object().value("name").toString(),
                 QStringLiteral("after_tear"));
    }

    // A full disk takes part of an event's line: the next event, once there is room again,
    // still starts on a line of its own.
    void anEventAfterAFullDiskIsALineOfItsOwn()
    {
        // A 64 KiB tmpfs by default; without the rights to mount it, the test is skipped.
        SmallFileSystem disk;
        if (!disk.isValid())
            QSKIP("Mounting a small file system needs root");
        const QString path = disk.filePath(QStringLiteral("analytics.jsonl"));
        FileAnalytics analytics(path);
        analytics.logEvent("before_full");
        analytics.flush();
        disk.fill(); // the file's last page still has room for part of a line
        // The 8000-character parameter is longer than the space left after fill(), so only the
        // start of this line lands.
        analytics.logEvent("torn", {{"error", QString(8000, QLatin1Char('x'))}});
        analytics.flush();
        disk.makeRoom();
        analytics.logEvent("after_full");
        analytics.flush();

        const QList<QByteArray> lines = fileLines(path);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(QJsonDocument::fromJson(lines[0]).object().value("name").toString(),
                 QStringLiteral("before_full"));
        // This line starts like an event but does not parse.
        QVERIFY(lines[1].startsWith("{") && QJsonDocument::fromJson(lines[1]).isNull()); // the torn part
        QCOMPARE(QJsonDocument::fromJson(lines[2]).object().value("name").toString(),
                 QStringLiteral("after_full"));
    }

    // The event logged just before the application quits is on disk when the process has
    // ended, every time.
    void anEventLoggedJustBeforeQuitIsKept()
    {
        // Runs 100 children in batches of 8, waiting for each batch before starting the next.
        constexpr int runs = 100;
        constexpr int atOnce = 8;
        std::vector<std::unique_ptr<QTemporaryDir>> homes;
        int finished = 0;
        int lost = 0;
        QStringList failures;
        for (int first = 0; first < runs; first += atOnce) {
            std::vector<std::unique_ptr<QProcess>> children;
            for (int i = first; i < std::min(runs, first + atOnce); ++i) {
                homes.push_back(std::make_unique<QTemporaryDir>());
                QVERIFY(homes.back()->isValid());
                auto child = std::make_unique<QProcess>();
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                // Each child gets its own data home, so each writes its own file and the parent
                // can check them one by one; homes keeps the folders until the end.
                environment.insert("XDG_DATA_HOME", homes.back()->path());
                child->setProcessEnvironment(environment);
                child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child->start(QCoreApplication::applicationFilePath(),
                             TestProgram::childArguments({QString::fromLatin1(logThenQuitSwitch)}));
                children.push_back(std::move(child));
            }
            for (auto& child : children) {
                // QVERIFY returns from the test if a child is still running after 60 s.
                QVERIFY(child->waitForFinished(60'000));
                if (child->exitStatus() != QProcess::NormalExit || child->exitCode() != 0)
                    failures << QStringLiteral("exit %1").arg(child->exitCode());
                ++finished;
            }
        }
        QCOMPARE(finished, runs);
        QCOMPARE(failures, QStringList());
        for (const auto& home : homes) {
            // Searches every subfolder, since only the data home is fixed here. A missing file
            // counts as lost.
            QDirIterator found(home->path(), {QStringLiteral("analytics.jsonl")}, QDir::Files,
                               QDirIterator::Subdirectories);
            const QList<QByteArray> lines = found.hasNext() ? fileLines(found.next()) : QList<QByteArray>{};
            // A run counts as lost unless its file holds exactly one line, the last_before_quit
            // event.
            if (lines.size() != 1 ||
                QJsonDocument::fromJson(lines[0]).object().value("name").toString() != u"last_before_quit")
                ++lost;
        }
        QCOMPARE(lost, 0);
    }

    // Only checks that logEvent() and flush() return for a path under /proc, where the folder
    // cannot be created.
    void anUnwritableFileNeverBlocksTheCaller()
    {
        FileAnalytics analytics("/proc/lumivex-cannot-write/analytics.jsonl");
        analytics.logEvent("lost");
        analytics.flush();
    }
};

static int analyticsMain(int argc, char** argv)
{
    // Exactly one argument equal to the switch selects the child role; anything else runs the
    // tests.
    if (argc == 2 && std::strcmp(argv[1], logThenQuitSwitch) == 0)
        return logThenQuit(argc, argv);
    QCoreApplication app(argc, argv);
    TestAnalytics test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

LUMIVEX_TEST_PROGRAM(analyticsMain)

#include "tst_analytics.moc"
