/*
 * Checks LaunchCleanup::removeLeftovers against a data folder and a picture folder built for the
 * test. Each file is created with a modification time either before or after a launch time, and
 * one picture is held under an exclusive flock through an open descriptor. After the call, the
 * test compares the count it returns and the names left in each folder. The helpers create each
 * file, making its folder first, and list a folder's plain and hidden files in a fixed order, so
 * the comparisons do not depend on directory order.
 */
#include "app/launchcleanup.h"
#include "support/testprogram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

void make(const QString& path, const QDateTime& changed)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY here returns only from this helper, not from the calling test.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("left");
    // The buffered bytes must reach the file before the time is set. A write after setFileTime
    // would move the modification time back to now and turn a file meant as "before" into one
    // dated after the launch.
    file.flush();
    QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
}

QStringList namesIn(const QString& folder)
{
    // QDir::Hidden is needed because the temporaries and partial pictures all start with a dot.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // sort() orders by code point, which is the order the expected lists are written in: for
    // example ".lumivex-…" comes before "Lumivex-…" because '.' sorts below 'L'.
    names.sort();
    return names;
}

} // namespace

class TestLaunchCleanup : public QObject {
    Q_OBJECT

private slots:
    // What killed runs left goes; the kept files, what this run has begun and a picture
    // another app is saving stay.
    void leftoversOfKilledRunsAreRemoved()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString pictures = dir.filePath(QStringLiteral("Pictures/Lumivex"));
        const QDateTime launch = QDateTime::currentDateTimeUtc();
        // Thirty seconds before the launch stands for a run that was killed; one second after it
        // stands for work this run has already begun.
        const QDateTime before = launch.addSecs(-30);
        const QDateTime after = launch.addSecs(1);
        for (const char* name : {".defaults.ini.tmp-0123abcd", "remoteconfig.json.Ab3dE9",
                                 "platform.ini.lock", "defaults.ini.xY12zq", "defaults.ini", "platform.ini",
                                 "remoteconfig.json", "analytics.jsonl", "notes.txt.Ab3dE9"})
            make(data + QLatin1Char('/') + QLatin1String(name), before);
        // The dot-temp name alone would be removed, so only its later time can keep it.
        make(data + QStringLiteral("/.platform.ini.tmp-00ff00ff"), after); // being written now
        for (const char* name : {".keychain.json.tmp-deadbeef", "keychain.json.Qw3rty", "keychain.json",
                                 "keychain.json.damaged"})
            make(data + QStringLiteral("/private/") + QLatin1String(name), before);
        // ".lumivex-notours.jpg" lacks the 16 hex digits of the other dot-names and is expected to
        // stay.
        for (const char* name : {".lumivex-0123456789abcdef.jpg", ".lumivex-fedcba9876543210.jpg",
                                 "Lumivex-20240101-120000.jpg", ".lumivex-notours.jpg"})
            make(pictures + QLatin1Char('/') + QLatin1String(name), before);
        // A picture dated after the launch belongs to this run and must stay.
        make(pictures + QStringLiteral("/.lumivex-00000000000000aa.jpg"), after);

        // Another app is saving this one right now, and holds it.
        const int saving =
            ::open(QFile::encodeName(pictures + QStringLiteral("/.lumivex-fedcba9876543210.jpg")).constData(),
                   O_RDONLY | O_CLOEXEC);
        QVERIFY(saving >= 0);
        // LOCK_NB makes flock fail at once instead of waiting, so a result of 0 proves this
        // descriptor now holds the exclusive lock while removeLeftovers runs.
        QCOMPARE(::flock(saving, LOCK_EX | LOCK_NB), 0);

        // 7 is 4 from data (the dot-temp, remoteconfig.json.Ab3dE9, platform.ini.lock,
        // defaults.ini.xY12zq) plus 2 from private (the dot-temp and keychain.json.Qw3rty) plus 1
        // unlocked old picture.
        QCOMPARE(LaunchCleanup::removeLeftovers(data, pictures, launch), 7);
        ::close(saving);

        // notes.txt.Ab3dE9 stays even though its suffix looks like the removed ones.
        QCOMPARE(namesIn(data), (QStringList{".platform.ini.tmp-00ff00ff", "analytics.jsonl", "defaults.ini",
                                             "notes.txt.Ab3dE9", "platform.ini", "remoteconfig.json"}));
        QCOMPARE(namesIn(data + QStringLiteral("/private")),
                 (QStringList{"keychain.json", "keychain.json.damaged"}));
        QCOMPARE(namesIn(pictures),
                 (QStringList{".lumivex-00000000000000aa.jpg", ".lumivex-fedcba9876543210.jpg",
                              ".lumivex-notours.jpg", "Lumivex-20240101-120000.jpg"}));
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestLaunchCleanup)
#include "tst_launchcleanup.moc"
