#include "platform/photolibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <sys/stat.h>

using Status = PhotoLibrary::AuthorizationStatus;

namespace {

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

    std::unique_ptr<DesktopPhotoLibrary> makeLibrary(const QString& name)
    {
        return std::make_unique<DesktopPhotoLibrary>(m_dir.filePath(name + "/Pictures/Lumivex"),
                                                     m_dir.filePath(name + "/permissions.ini"));
    }

    void request(PhotoLibrary& library, Answer& answer)
    {
        library.requestAuthorization([&answer](Status status) {
            answer.onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            answer.status = static_cast<int>(status);
            answer.arrived = true;
        });
        QTRY_VERIFY(answer.arrived.load());
    }

    void askerAnswering(bool granted)
    {
        PermissionPrompt::setAsker([this, granted](const QString&, std::function<void(bool)> answer) {
            ++m_askCount;
            answer(granted);
        });
    }

private slots:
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
        QCOMPARE(library->authorizationStatus(), Status::NotDetermined);
    }

    void aRememberedLimitedAnswerIsReportedAsItIs()
    {
        auto library = makeLibrary("limited");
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
        const mode_t previous = ::umask(static_cast<mode_t>(mask));
        const auto result = DesktopPhotoLibrary::writeNewPicture(
            m_dir.filePath(QStringLiteral("mode-") + QTest::currentDataTag()), picture);
        ::umask(previous);
        QCOMPARE(result.index(), size_t(0));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(std::get<0>(result)).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0666 & ~mask);
    }

    void anEmptyPictureIsRefused()
    {
        const auto result = DesktopPhotoLibrary::writeNewPicture(m_dir.filePath("empty"), QImage());
        QCOMPARE(result.index(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestPhotoLibrary)
#include "tst_photolibrary.moc"
