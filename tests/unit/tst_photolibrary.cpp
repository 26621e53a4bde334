/*
 * Tests DesktopPhotoLibrary's authorization and saving. Authorization goes through the
 * PermissionPrompt asker, whose answer is remembered in a per-library ini file, and callbacks are
 * expected off the main thread. Saves go through performChanges or the static writeNewPicture,
 * whose variant result holds a path at index 0 or an error message at index 1. FileCalls lets a
 * test replace write and link to play a full disk or a file system without hard links. Libraries
 * live in subfolders of one temporary directory, and cleanup resets the asker and its count after
 * each test.
 */
#include "platform/photolibrary.h"
#include "support/testprogram.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using Status = PhotoLibrary::AuthorizationStatus;

namespace {

// The fields are atomic because the callback may run on a worker thread while the test polls from
// the main thread; -1 marks that no status has arrived yet.
struct Answer {
    std::atomic<bool> arrived{false};
    std::atomic<int> status{-1};
    std::atomic<bool> onMainThread{true};
};

} // namespace

class TestPhotoLibrary : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_askCount = 0;

    // Both paths come from the name, so each data row or test gets its own folder and permission
    // file, and calling again with the same name reopens the same remembered answer.
    std::unique_ptr<DesktopPhotoLibrary> makeLibrary(const QString& name)
    {
        return std::make_unique<DesktopPhotoLibrary>(m_dir.filePath(name + "/Pictures/Lumivex"),
                                                     m_dir.filePath(name + "/permissions.ini"));
    }

    // QTRY_VERIFY spins the event loop until the callback runs; the callback sets arrived last, so
    // status and thread are already written when the test reads them.
    void request(PhotoLibrary& library, Answer& answer)
    {
        library.requestAuthorization([&answer](Status status) {
            answer.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            answer.status = static_cast<int>(status);
            answer.arrived = true;
        });
        QTRY_VERIFY(answer.arrived.load());
    }

    // The asker answers synchronously with the chosen value and counts each time the user would
    // have been asked.
    void askerAnswering(bool granted)
    {
        PermissionPrompt::setAsker([this, granted](const QString&, std::function<void(bool)> answer) {
            ++m_askCount;
            answer(granted);
        });
    }

private slots:
    // Runs after every test and data row, so a later test starts with no asker, which the headless
    // test relies on.
    void cleanup()
    {
        PermissionPrompt::setAsker({});
        m_askCount = 0;
    }

    void theUserIsAskedOnceAndTheAnswerRemembered_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("expected");
        QTest::newRow("granted") << true << int(Status::Authorized);
        QTest::newRow("refused") << false << int(Status::Denied);
    }
    void theUserIsAskedOnceAndTheAnswerRemembered()
    {
        QFETCH(bool, granted);
        QFETCH(int, expected);
        askerAnswering(granted);
        auto library = makeLibrary(QTest::currentDataTag());

        Answer first;
        request(*library, first);
        QCOMPARE(first.status.load(), expected);
        QVERIFY2(!first.onMainThread.load(), "answers arrive on a worker thread");

        Answer second;
        request(*library, second);
        QCOMPARE(second.status.load(), expected);
        // The second request is answered from the remembered status, so the user was asked only
        // once.
        QCOMPARE(m_askCount, 1);

        // A new library over the same state file (the next launch) remembers it too.
        auto again = makeLibrary(QTest::currentDataTag());
        QCOMPARE(int(again->authorizationStatus()), expected);
    }

    void withoutAUserInterfaceTheAnswerIsDeniedButNotRemembered()
    {
        auto library = makeLibrary("headless");
        Answer answer;
        request(*library, answer);
        QCOMPARE(answer.status.load(), int(Status::Denied));
        // The refusal is reported but not stored, so a later request can still ask the user.
        QCOMPARE(library->authorizationStatus(), Status::NotDetermined);
    }

    void aRememberedLimitedAnswerIsReportedAsItIs()
    {
        auto library = makeLibrary("limited");
        // With Limited stored, the granting asker is never called and the stored status comes back
        // unchanged.
        library->setAuthorizationStatus(Status::Limited);
        askerAnswering(true);
        Answer answer;
        request(*library, answer);
        QCOMPARE(answer.status.load(), int(Status::Limited));
        QCOMPARE(m_askCount, 0);
    }

    void eachSaveIsANewCompletePicture()
    {
        auto library = makeLibrary("saves");
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor("#715AFF"));

        std::atomic<int> done{0};
        std::atomic<int> failures{0};
        // Three saves are queued back to back from one picture; all three files must exist, so
        // their names must differ even within the same second.
        for (int i = 0; i < 3; ++i) {
            library->performChanges(picture, [&](bool ok, std::optional<QString> error) {
                if (!ok || error)
                    ++failures;
                ++done;
            });
        }
        QTRY_COMPARE(done.load(), 3);
        QCOMPARE(failures.load(), 0);

        const QDir folder(library->folder());
        // Hidden files are listed too, so any leftover temporary file would raise the count above
        // three.
        const QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 3);
        for (const QString& name : files) {
            QVERIFY2(name.startsWith("Lumivex-") && name.endsWith(".jpg"), qPrintable(name));
            QImageReader reader(folder.filePath(name));
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.read().size(), QSize(64, 48));
        }
    }

    void anUnwritableFolderIsAFailureWithAReason()
    {
        // A folder below a regular file can never be made, even for root.
        QFile blocker(m_dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DesktopPhotoLibrary library(m_dir.filePath("blocker/Lumivex"), m_dir.filePath("blocked.ini"));
        std::atomic<bool> arrived{false};
        bool success = true;
        std::optional<QString> error;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        library.performChanges(picture, [&](bool ok, std::optional<QString> why) {
            success = ok;
            error = why;
            arrived = true;
        });
        QTRY_VERIFY(arrived.load());
        QVERIFY(!success);
        QVERIFY(error.has_value() && !error->isEmpty());
    }

    // A saved picture is the user's own file like any other: the mode their umask gives a
    // new file, not the owner-only mode of the hidden file it was written under.
    void aSavedPictureHasTheUsersNormalFileMode_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("022") << 0022;
        QTest::newRow("002") << 0002;
        QTest::newRow("077") << 0077;
    }
    void aSavedPictureHasTheUsersNormalFileMode()
    {
        QFETCH(int, mask);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // The umask is process-wide, so it is restored right after the call and before any
        // comparison can return early.
        const mode_t previous = ::umask(static_cast<mode_t>(mask));
        const auto result = DesktopPhotoLibrary::writeNewPicture(
            m_dir.filePath(QStringLiteral("mode-") + QTest::currentDataTag()), picture);
        ::umask(previous);
        QCOMPARE(result.index(), size_t(0));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(std::get<0>(result)).constData(), &info), 0);
        // For example, mask 022 gives 0666 & ~022 = 0644, and mask 077 gives 0600.
        QCOMPARE(int(info.st_mode & 0777), 0666 & ~mask);
    }

    // A disk that fills up part-way through a save says so; nothing of the picture is left.
    void aFullDiskIsReportedAsSuch_data()
    {
        QTest::addColumn<QString>("disk"); // "seam: …" plays the disk; "tmpfs": a real one
        QTest::newRow("a write cut short, then refused") << "seam: short then full";
        QTest::newRow("a write that takes nothing") << "seam: nothing";
        QTest::newRow("a small file system") << "tmpfs";
    }
    void aFullDiskIsReportedAsSuch()
    {
        QFETCH(QString, disk);
        QString folder = m_dir.filePath(QStringLiteral("full-") + QTest::currentDataTag());
        // Only the two seam rows replace write; the tmpfs row leaves the calls as constructed and
        // hits a real full file system.
        DesktopPhotoLibrary::FileCalls calls;
        int writes = 0;
        if (disk == "seam: short then full") {
            // The first write stores half the buffer for real and reports a short count; every
            // later write fails with ENOSPC.
            calls.write = [&writes](int fd, const void* data, size_t size) -> ssize_t {
                if (writes++ == 0)
                    return ::write(fd, data, size / 2);
                errno = ENOSPC;
                return -1;
            };
        } else if (disk == "seam: nothing") {
            // A write that accepts zero bytes is expected to be reported as ENOSPC as well, rather
            // than retried forever.
            calls.write = [](int, const void*, size_t) -> ssize_t { return 0; };
        }
        const QByteArray mountPoint = QFile::encodeName(m_dir.filePath("small"));
        // The guard unmounts on every exit, including a failed comparison.
        const auto unmount = qScopeGuard([&] {
            if (disk == "tmpfs")
                ::umount(mountPoint.constData());
        });
        if (disk == "tmpfs") {
            // 24 KB hold the folder and less than the picture.
            QVERIFY(QDir().mkpath(QString::fromLocal8Bit(mountPoint)));
            if (::mount("lumivex-test", mountPoint.constData(), "tmpfs", 0, "size=24k") != 0)
                QSKIP("a tmpfs cannot be mounted here (it needs root)");
            folder = QString::fromLocal8Bit(mountPoint) + "/Lumivex";
        }
        // 400 × 300 = 120 000 pixels of varying colour keep the JPEG from compressing below the 24
        // KB the tmpfs holds.
        QImage picture(400, 300, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));

        const auto result = DesktopPhotoLibrary::writeNewPicture(folder, picture, calls);
        QCOMPARE(result.index(), size_t(1));
        QCOMPARE(std::get<1>(result), QString::fromLocal8Bit(std::strerror(ENOSPC)));
        // Neither the picture nor a hidden file may remain after the failure.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A file system without hard links (FAT, exFAT, some network folders) still takes the
    // picture, under a name nobody uses: names in use keep their files. Another refusal
    // of the link is a failure with its reason.
    void aFileSystemWithoutHardLinksStillSaves_data()
    {
        QTest::addColumn<int>("linkError");
        QTest::addColumn<bool>("saved");
        QTest::newRow("not permitted (FAT)") << EPERM << true;
        QTest::newRow("not supported (a network folder)") << EOPNOTSUPP << true;
        QTest::newRow("access refused") << EACCES << false;
    }
    void aFileSystemWithoutHardLinksStillSaves()
    {
        QFETCH(int, linkError);
        QFETCH(bool, saved);
        const QString folder = m_dir.filePath(QStringLiteral("nolinks-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        // The names the save may take in the next seconds, in use already.
        QStringList taken;
        // Files named after the current second and the next two already exist, so the save has to
        // pick another name instead of overwriting them.
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = 0; second < 3; ++second) {
            const QString name =
                now.addSecs(second).toString(QStringLiteral("'Lumivex-'yyyyMMdd-HHmmss'.jpg'"));
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("someone else's");
            taken << name;
        }
        DesktopPhotoLibrary::FileCalls calls;
        // Every link attempt fails with the row's errno, which forces the save onto its path
        // without hard links.
        calls.link = [linkError](const char*, const char*) {
            errno = linkError;
            return -1;
        };
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);

        const auto result = DesktopPhotoLibrary::writeNewPicture(folder, picture, calls);
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Each pre-existing file must keep its contents; removing it from the list leaves only
        // what the save produced.
        for (const QString& name : taken) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("someone else's"));
            files.removeOne(name);
        }
        if (!saved) {
            QCOMPARE(result.index(), size_t(1));
            // The EACCES row must fail with the message for that errno and leave no file behind.
            QCOMPARE(std::get<1>(result), QString::fromLocal8Bit(std::strerror(linkError)));
            QCOMPARE(files, QStringList());
            return;
        }
        QCOMPARE(result.index(), size_t(0));
        const QString path = std::get<0>(result);
        // Exactly one new visible file remains, so the hidden file the picture was written under
        // has been removed.
        QCOMPARE(files, QStringList{QFileInfo(path).fileName()}); // no hidden file left
        QVERIFY2(QFileInfo(path).fileName().startsWith("Lumivex-"), qPrintable(path));
        QCOMPARE(QImageReader(path).read().size(), QSize(32, 24));
    }

    void anEmptyPictureIsRefused()
    {
        // An empty QImage is refused with an error result.
        const auto result = DesktopPhotoLibrary::writeNewPicture(m_dir.filePath("empty"), QImage());
        QCOMPARE(result.index(), size_t(1));
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestPhotoLibrary)
#include "tst_photolibrary.moc"
