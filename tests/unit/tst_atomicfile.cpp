/*
 * Checks AtomicFile::write, which replaces a file's content in one step, and
 * AtomicFile::removeLeftovers, which clears temporary files left by interrupted writes. Each test
 * works in its own temporary folder. It then inspects the bytes on disk, the permission bits and
 * the list of names through the helpers below. After a success or a failure, that list must show
 * no stray temporary file. The full-disk test needs a small mounted file system and is skipped
 * when that cannot be set up.
 */
#include "core/atomicfile.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A failed open yields a marker that no test writes, so a comparison fails visibly instead of
    // quietly matching some other content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every name in `folder` besides the fixture's filler.
QStringList namesIn(const QString& folder)
{
    // Hidden is needed because the temporary files these tests look for start with a dot;
    // directories are not listed.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    // Only the permission bits are kept, so st_mode 0100644 compares as 0644; a failed stat gives
    // 0, which matches no expected mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void replacesTheFileWhole_data()
    {
        QTest::addColumn<AtomicFile::Access>("access");
        QTest::addColumn<uint>("mode");
        // Private expects owner read and write only, while Shared lets the umask apply: with umask
        // 022 that is 0644.
        QTest::newRow("private") << AtomicFile::Access::Private << 0600u;
        QTest::newRow("shared, umask 022") << AtomicFile::Access::Shared << 0644u;
    }
    void replacesTheFileWhole()
    {
        QFETCH(AtomicFile::Access, access);
        QFETCH(uint, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.json"));
        // The umask is pinned so the Shared mode does not depend on the runner's umask; it is put
        // back before the checks on the second write.
        const mode_t previous = ::umask(022);
        QVERIFY(AtomicFile::write(path, "first", access));
        QString error;
        // Only this second write replaces an existing file; the first one just creates it.
        const bool replaced = AtomicFile::write(path, "second, longer", access, &error);
        ::umask(previous);
        QVERIFY2(replaced, qPrintable(error));
        QCOMPARE(contentOf(path), QByteArray("second, longer"));
        QCOMPARE(modeOf(path), mode_t(mode));
        // Only the target remains, so the replacement left no temporary file beside it.
        QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("kept.json")});
    }

    // The old file stays whole and no temporary file is left, whether the content would
    // have fitted in the folder's last free page or not.
    void aFullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("a few bytes") << 12;
        QTest::newRow("several pages") << 20000;
    }
    void aFullDiskKeepsTheOldFile()
    {
        QFETCH(int, size);
        SmallFileSystem disk;
        if (!disk.isValid())
            QSKIP("Mounting a small file system needs root");
        const QString path = disk.filePath(QStringLiteral("defaults.ini"));
        QVERIFY(AtomicFile::write(path, "[defaults]\nappOpenCount=3\n", AtomicFile::Access::Shared));
        // From here the file system has no free room, so no new copy can be written whatever its
        // size.
        disk.fill();

        QString error;
        QVERIFY(!AtomicFile::write(path, QByteArray(size, 'x'), AtomicFile::Access::Shared, &error));
        // The error text must name the lack of space as the cause.
        QVERIFY2(error.contains(QStringLiteral("space")), qPrintable(error));
        QCOMPARE(contentOf(path), QByteArray("[defaults]\nappOpenCount=3\n"));
        QCOMPARE(namesIn(disk.path()), QStringList{QStringLiteral("defaults.ini")});

        disk.makeRoom(); // the next write goes through again
        // The same size that was refused now succeeds, which shows the failed attempt left nothing
        // that blocks a retry.
        QVERIFY(AtomicFile::write(path, QByteArray(size, 'x'), AtomicFile::Access::Shared));
        QCOMPARE(contentOf(path).size(), size);
    }

    void aFolderThatIsAFileFailsWithoutATrace()
    {
        QTemporaryDir dir;
        // A regular file named data takes the place of the folder the target path needs.
        QFile blocker(dir.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QVERIFY(!AtomicFile::write(dir.filePath(QStringLiteral("data/platform.ini")), "x",
                                   AtomicFile::Access::Shared, &error));
        QVERIFY(!error.isEmpty());
        // Only the blocking file is there, so the failed write created nothing beside it.
        QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("data")});
    }

    void leftoversOfInterruptedWritesAreRemoved()
    {
        QTemporaryDir dir;
        const QDateTime launch = QDateTime::currentDateTimeUtc();
        auto make = [&dir](const QString& name, const QDateTime& changed) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial");
            file.flush(); // before the time is set, or the write sets it again
            QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
        };
        const QDateTime earlier = launch.addSecs(-60);
        make(QStringLiteral(".defaults.ini.tmp-0123abcd"), earlier);           // left by a killed run
        make(QStringLiteral(".keychain.json.tmp-89ef4567"), earlier);          // left by a killed run
        make(QStringLiteral(".platform.ini.tmp-00ff00ff"), launch.addSecs(5)); // a write under way
        make(QStringLiteral("defaults.ini"), earlier);
        make(QStringLiteral("notes.tmp-0123abcd"), earlier); // not hidden: not ours
        // It has the same hidden form, but its suffix is not eight hex digits like the suffixes of
        // the removed files.
        make(QStringLiteral(".defaults.ini.tmp-xyz"), earlier);

        // With launch as the cut-off, only the two hidden .name.tmp- files changed 60 s earlier
        // are removed, giving 2. The file dated launch plus 5 s, the plain defaults.ini, the
        // unhidden notes file and the .tmp-xyz name all stay.
        QCOMPARE(AtomicFile::removeLeftovers(dir.path(), launch), 2);
        QStringList left = namesIn(dir.path());
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral(".defaults.ini.tmp-xyz"),
                                    QStringLiteral(".platform.ini.tmp-00ff00ff"),
                                    QStringLiteral("defaults.ini"), QStringLiteral("notes.tmp-0123abcd")}));
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
