/*
 * Drives ImagePicker end to end, through its coordinator and controller, using fake item providers
 * and real files, and checks what the picker writes into four presenter callbacks and prints to
 * the console. makePicker wires each callback to append its name to a shared Writes record, so
 * tests can check both the values and the order of writes. A weak pointer keeps late callbacks
 * from a finished test out of the next test's record. Most tests finish or cancel a controller,
 * then poll with QTRY_ until the load, which completes on a later turn, lands. Helpers forge JPEG
 * and PNG variants and named pipes for the file-based paths.
 */
#include "creation/imagepicker.h"
#include "support/fakeitemprovider.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using PictureFiles::encoded;

// Both encoders go through the shared test helpers; files_data relies on the decoded picture
// measuring these same numbers, e.g. 400 x 320.
QByteArray pngBytes(int width, int height)
{
    return encoded(pictureOf(width, height), "PNG");
}
// jpegBytes(299, 400) is one pixel under the 300-point minimum width, which is how files_data
// builds its low-resolution JPEG.
QByteArray jpegBytes(int width, int height)
{
    return encoded(pictureOf(width, height), "JPEG");
}

// A JPEG whose EXIF block says how the camera was held (6: turned a quarter clockwise).
QByteArray jpegWithOrientation(int width, int height, quint16 orientation)
{
    // The test using this expects 40 x 20 stored pixels with tag 6 to load as a 20 x 40 picture.
    return PictureFiles::withExifOrientation(jpegBytes(width, height), orientation);
}

// A JPEG with detail in every block, so that most of the file is its scan.
QByteArray detailedJpeg(int width, int height)
{
    QImage pixels(width, height, QImage::Format_RGB32);
    // Every channel varies with position, so neighbouring pixels differ and no block compresses to
    // almost nothing; e.g. pixel (10, 3) gets (70, 15, 30).
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    // Quality 90 keeps that detail in the scan, so the scan stays the bulk of the file.
    return encoded(pixels, "JPEG", 90);
}

// The JPEG cut in the middle of its scan.
QByteArray cutInScan(const QByteArray& jpeg)
{
    // Position of the first marker that opens the scan, so the header segments before it stay
    // whole when cut.
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    // Keeps the headers plus half of what follows them: a 1000-byte file whose scan starts at 600
    // is cut to its first 800 bytes. No end marker is left, unless one is appended as in
    // files_data.
    return jpeg.left(scan + (jpeg.size() - scan) / 2);
}

// The JPEG with a few stray bytes after its first segment (APP0), before the next marker.
QByteArray withStrayBytes(const QByteArray& jpeg)
{
    // Bytes 0 to 3 hold the start marker and the APP0 marker. Bytes 4 and 5 give the segment's
    // big-endian length, which counts the two length bytes but not the marker, so the segment ends
    // at 4 + length; a length of 16 puts the end at byte 20.
    const int app0End = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    // Splices three arbitrary bytes in at that offset, where the next marker would begin;
    // files_data still expects this file to be picked as a JPEG.
    return jpeg.left(app0End) + QByteArray("\x00\x17\x2A", 3) + jpeg.mid(app0End);
}

// A named pipe. With `writerOpen` the test holds its writing end open, so a reader's open
// returns at once and its read waits for data; without, a reader's open waits for a writer.
class NamedPipe {
public:
    NamedPipe(QString path, bool writerOpen)
        : m_path(std::move(path))
    {
        // Owner-only permissions; any failure, such as the path already existing, stops the whole
        // run.
        if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) != 0)
            qFatal("cannot make the pipe %s", qPrintable(m_path));
        // On Linux, opening a FIFO for both reading and writing returns at once even with no other
        // side, which gives the pipe its writer; O_NONBLOCK keeps later writes from waiting.
        if (writerOpen)
            m_writer = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_NONBLOCK);
    }
    // Releases first, so a reader still blocked in open or read wakes with data and end of file
    // before the FIFO's name is removed.
    ~NamedPipe()
    {
        release();
        ::unlink(QFile::encodeName(m_path).constData());
    }
    const QString& path() const { return m_path; }

    // Lets a waiting reader go on: a writer comes, writes a few bytes and goes.
    void release()
    {
        // Takes the held writer if there is one, leaving -1 so a second release, as in the
        // destructor after waitedOn, opens afresh instead of reusing a closed descriptor.
        // Otherwise a nonblocking write-only open succeeds only when a reader already has the pipe
        // open; with no reader it fails at once instead of waiting.
        const int writer = m_writer >= 0
                               ? std::exchange(m_writer, -1)
                               : ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
        // No reader and no held writer means nobody is waiting, so there is nothing to release.
        if (writer < 0)
            return;
        // sizeof counts the terminating null, so nine bytes go out; they form no picture.
        const char bytes[] = "no image";
        // Closing afterwards drops the last writer, so once the bytes are read the reader sees end
        // of file instead of waiting for more.
        [[maybe_unused]] const ssize_t written = ::write(writer, bytes, sizeof bytes);
        ::close(writer);
    }

private:
    QString m_path;
    // -1 while no writing end is held; set only by the constructor's O_RDWR open and cleared by
    // release.
    int m_writer = -1;
};

// Runs `work` on this thread. Should it still run after two seconds, it is taken to wait on
// `pipe`, which is released so that the test can go on; true then.
template <typename Work> bool waitedOn(NamedPipe* pipe, Work work)
{
    // Both flags are shared with the watchdog thread, hence atomic: done tells it to stop polling,
    // and released reports whether it had to step in.
    std::atomic<bool> done = false;
    std::atomic<bool> released = false;
    // Polls every 10 ms for up to two seconds instead of sleeping the whole time, so a quick work
    // ends without delay; it captures by reference, and the join below keeps these locals alive
    // until it ends.
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // With no pipe, as for a device, it only times out and reports nothing, since there is
        // nothing to release.
        if (!done && pipe) {
            released = true;
            pipe->release();
        }
    });
    // Runs on the calling thread on purpose: if work blocks, this thread is the one that waited.
    work();
    done = true;
    // Joined before returning, because the watchdog reads done and may still be inside release.
    watchdog.join();
    return released;
}

// What the picker wrote into the presenter's state, in order.
struct Writes {
    // Callback names in call order, e.g. {"selectedImage", "isJpeg"} for an accepted pick.
    QStringList order;
    // Unset until the callback runs, so a test can tell a value that was never written from a
    // written false or empty image.
    std::optional<Image> selectedImage;
    std::optional<bool> isJpeg;
    bool unsupported = false;
    bool lowResolution = false;
};

} // namespace

class TestImagePicker : public QObject {
    Q_OBJECT

private:
    // Collects what the picker prints; replaced in init, so each test sees only its own lines.
    std::unique_ptr<ConsoleCapture> m_console;
    // Owned only here; makePicker's callbacks hold weak pointers to it.
    std::shared_ptr<Writes> m_writes;
    // One temporary directory for the whole test object, so file names must differ between tests
    // and rows; it is removed with the object.
    QTemporaryDir m_dir;

    ImagePicker makePicker()
    {
        // Weak pointer: once init replaces m_writes, late callbacks from an earlier test's loads
        // lock nothing and are dropped instead of landing in the next test's record.
        std::weak_ptr<Writes> writes = m_writes;
        ImagePicker picker;
        picker.selectedImage = [writes](const std::optional<Image>& image) {
            if (auto w = writes.lock()) {
                w->order << "selectedImage";
                w->selectedImage = image;
            }
        };
        picker.isJpeg = [writes](const bool& value) {
            if (auto w = writes.lock()) {
                w->order << "isJpeg";
                w->isJpeg = value;
            }
        };
        picker.showUnsupportedFormatAlert = [writes](const bool& value) {
            if (auto w = writes.lock()) {
                w->order << "unsupported";
                w->unsupported = value;
            }
        };
        picker.showLowResolutionAlert = [writes](const bool& value) {
            if (auto w = writes.lock()) {
                w->order << "lowResolution";
                w->lowResolution = value;
            }
        };
        // 300 x 300 points is the bar the low-resolution rows aim at, e.g. 300 x 299.5 falls just
        // short.
        picker.minimumResolution = QSizeF(300, 300);
        return picker;
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // A failed open or a short write stops the run, because every file test depends on the
        // exact bytes.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Lets queued main-queue work and worker-thread loads finish.
    static void settle() { QTest::qWait(100); }

private slots:
    void init()
    {
        // A fresh capture and write record before every test function and every data row.
        m_console = std::make_unique<ConsoleCapture>();
        m_writes = std::make_shared<Writes>();
    }
    // Stops capturing; m_writes stays until the next init replaces it.
    void cleanup() { m_console.reset(); }

    void outcomes_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("canLoad");
        QTest::addColumn<QImage>("loaded"); // null: the load ends without an object
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("isJpeg");
        QTest::addColumn<bool>("unsupported");
        QTest::addColumn<bool>("lowResolution");
        QTest::addColumn<QStringList>("console");

        // Types are given as uniform type identifiers, as an item provider reports them.
        const QStringList png{UniformType::png};
        const QStringList jpeg{UniformType::jpeg};
        const QStringList pngLine{"Selected image is a PNG"};
        const QStringList jpegLine{"Selected image is a JPEG"};
        QTest::newRow("PNG of exactly 300 x 300")
            << png << true << pictureOf(300, 300) << true << false << false << false << pngLine;
        QTest::newRow("JPEG of exactly 300 x 300")
            << jpeg << true << pictureOf(300, 300) << true << true << false << false << jpegLine;
        // 600 x 599 pixels at scale 2 measure 300 x 299.5 points, half a point under the minimum
        // height, so the pick is low resolution, yet the type line is still printed.
        QTest::newRow("300 x 299.5 points")
            << png << true << pictureOf(600, 599, 2) << false << false << false << true << pngLine;
        QTest::newRow("299.5 x 300 points")
            << jpeg << true << pictureOf(599, 600, 2) << false << false << false << true << jpegLine;
        // Pixels over scale: 600 x 600 at scale 2 is exactly 300 x 300 points, and it passes.
        QTest::newRow("600 x 600 pixels at scale 2")
            << jpeg << true << pictureOf(600, 600, 2) << true << true << false << false << jpegLine;
        // Width alone does not help: at 200 points high it is under the minimum.
        QTest::newRow("1000 x 200 points")
            << png << true << pictureOf(1000, 200) << false << false << false << true << pngLine;
        // With both types on offer PNG wins, so isJpeg is false and the PNG line prints.
        QTest::newRow("PNG and JPEG counts as PNG")
            << QStringList{UniformType::jpeg, UniformType::png} << true << pictureOf(400, 400) << true
            << false << false << false << pngLine;
        // Types other than PNG and JPEG are refused as unsupported and print no type line.
        QTest::newRow("GIF") << QStringList{"com.compuserve.gif"} << true << pictureOf(400, 400) << false
                             << false << true << false << QStringList{};
        QTest::newRow("HEIC") << QStringList{"public.heic"} << true << pictureOf(400, 400) << false << false
                              << true << false << QStringList{};
        QTest::newRow("WebP") << QStringList{"org.webmproject.webp"} << true << pictureOf(400, 400) << false
                              << false << true << false << QStringList{};
        // A load that ends with no image is reported as low resolution, after the JPEG line is
        // printed.
        QTest::newRow("load without an object")
            << jpeg << true << QImage() << false << false << false << true << jpegLine;
        // A provider that cannot load an image leads to no write at all, neither alert nor
        // selection, only the PNG line.
        QTest::newRow("cannot be loaded as an image")
            << png << false << pictureOf(400, 400) << false << false << false << false << pngLine;
    }

    void outcomes()
    {
        QFETCH(QStringList, types);
        QFETCH(bool, canLoad);
        QFETCH(QImage, loaded);
        QFETCH(bool, accepted);
        QFETCH(bool, isJpeg);
        QFETCH(bool, unsupported);
        QFETCH(bool, lowResolution);
        QFETCH(QStringList, console);

        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto controller = picker.makeUIViewController(*coordinator);
        // Starts as a non-empty sentinel, so the check below fails if dismissRequested never
        // fires.
        QStringList consoleWhenDismissed{"-"};
        // Snapshots the console at the moment of dismissal, to show that the picker closes before
        // it prints.
        connect(controller.get(), &PhotoPicker::dismissRequested, this,
                [&] { consoleWhenDismissed = m_console->lines(); });

        // A null QImage gives the provider no image to return, so its load ends empty.
        const std::optional<Image> image =
            loaded.isNull() ? std::nullopt : std::optional<Image>(Image(loaded));
        controller->finish({{std::make_shared<FakeItemProvider>(types, image, canLoad)}});

        // The picker closes first, before anything is printed, and nothing is written
        // during the pick itself.
        QCOMPARE(consoleWhenDismissed, QStringList{});
        // The type line is already printed when finish returns, even though nothing has been
        // written yet.
        QCOMPARE(m_console->lines(), console);
        // Writes land on a later turn of the event loop, which the QTRY_ checks below let run.
        QCOMPARE(m_writes->order, QStringList{});

        if (accepted) {
            // Order matters: the image is set before isJpeg.
            QTRY_COMPARE(m_writes->order, (QStringList{"selectedImage", "isJpeg"}));
            QVERIFY(m_writes->selectedImage && *m_writes->selectedImage == *image);
            QCOMPARE(m_writes->isJpeg, std::optional<bool>(isJpeg));
        } else if (unsupported) {
            QTRY_COMPARE(m_writes->order, QStringList{"unsupported"});
        } else if (lowResolution) {
            QTRY_COMPARE(m_writes->order, QStringList{"lowResolution"});
        }
        // Gives any late write time to arrive, so the checks below also show that nothing more was
        // written, e.g. no alert after a selection.
        settle();
        QCOMPARE(m_writes->unsupported, unsupported);
        QCOMPARE(m_writes->lowResolution, lowResolution);
        QCOMPARE(m_writes->selectedImage.has_value(), accepted);
        QCOMPARE(m_console->lines(), console);
    }

    void cancelSetsAndPrintsNothing()
    {
        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto controller = picker.makeUIViewController(*coordinator);
        QSignalSpy dismissed(controller.get(), &PhotoPicker::dismissRequested);
        controller->cancel();
        // Cancel dismisses exactly once, and does so synchronously.
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(controller->isDismissed());
        settle();
        QCOMPARE(m_writes->order, QStringList{});
        QCOMPARE(m_console->lines(), QStringList{});

        // A picker reports once; a later answer from the dialog is ignored.
        controller->finish({{FakeItemProvider::png(pictureOf(400, 400))}});
        settle();
        QCOMPARE(m_writes->order, QStringList{});
    }

    void onlyTheFirstResultCounts()
    {
        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto second = FakeItemProvider::png(pictureOf(500, 500));
        // Feeds two results straight to the coordinator: a JPEG first, then a PNG.
        coordinator->picker(*picker.makeUIViewController(*coordinator),
                            {{FakeItemProvider::jpeg(pictureOf(400, 400))}, {second}});
        QTRY_COMPARE(m_writes->isJpeg, std::optional<bool>(true));
        // The second provider is never even asked to load, not merely ignored afterwards.
        QCOMPARE(second->loads(), 0);
    }

    void theSecondPickReplacesTheFirst()
    {
        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        // Two separate Images of the same size; equality is by identity, so the check below tells
        // them apart.
        const Image first(pictureOf(400, 400));
        const Image second(pictureOf(400, 400));
        // acceptPickedImage writes at once, so no wait is needed before checking.
        coordinator->acceptPickedImage(first, true);
        coordinator->acceptPickedImage(second, false);
        QVERIFY(*m_writes->selectedImage == second);
        QCOMPARE(m_writes->isJpeg, std::optional<bool>(false));
    }

    void aPickerThatHasGoneSetsNothing()
    {
        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto provider = FakeItemProvider::png(pictureOf(400, 400));
        // Holds the load open, so the coordinator can be destroyed while it is outstanding.
        provider->holdLoads();
        coordinator->picker(*picker.makeUIViewController(*coordinator), {{provider}});
        // One load has started, so the release below really completes an outstanding load.
        QCOMPARE(provider->loads(), 1);

        coordinator.reset(); // the sheet's view is torn down while the photo loads
        // Completes the held load after the coordinator is gone; its result must reach no
        // callback.
        provider->release();
        settle();
        QCOMPARE(m_writes->order, QStringList{});
    }

    // Picked files are told apart by what they hold, whatever their names say.
    void files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome"); // "png", "jpeg", "unsupported", "lowResolution"

        // 400 x 320 is above the 300-point minimum on both sides, and each accepted row checks
        // that this size came through.
        const QByteArray jpeg = jpegBytes(400, 320);
        const QByteArray png = pngBytes(400, 320);
        QTest::newRow("PNG") << "photo.png" << png << "png";
        QTest::newRow("JPEG") << "photo.jpg" << jpeg << "jpeg";
        QTest::newRow("PNG named .jpg") << "photo.jpg" << png << "png";
        QTest::newRow("JPEG named .png") << "photo.png" << jpeg << "jpeg";
        // 299 pixels wide is one under the minimum.
        QTest::newRow("small JPEG") << "small.jpg" << jpegBytes(299, 400) << "lowResolution";
        // Content is checked, not the extension: these headers are neither PNG nor JPEG, whatever
        // the file is called.
        QTest::newRow("GIF") << "anim.gif" << QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13)
                             << "unsupported";
        QTest::newRow("HEIC named .jpg") << "photo.jpg"
                                         << QByteArray("\0\0\0\x18"
                                                       "ftypheic\0\0\0\0mif1heic",
                                                       24)
                                         << "unsupported";
        QTest::newRow("WebP") << "photo.webp" << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << "unsupported";
        // Zero bytes have no type to detect, so the file is refused as unsupported rather than as
        // a failed load.
        QTest::newRow("empty file") << "empty.png" << QByteArray() << "unsupported";
        // Recognised as JPEG by its opening bytes yet undecodable, so the pick ends as low
        // resolution rather than unsupported.
        QTest::newRow("corrupt JPEG")
            << "broken.jpg" << QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(600, 'x') << "lowResolution";
        // A file missing half its scan is refused, and so is the same file with an end marker
        // appended, so a well-formed ending does not hide the gap.
        QTest::newRow("truncated JPEG") << "cut.jpg" << cutInScan(detailedJpeg(400, 320)) << "lowResolution";
        QTest::newRow("JPEG cut short and closed with an end marker")
            << "cut.jpg" << cutInScan(detailedJpeg(400, 320)) + QByteArray("\xFF\xD9", 2) << "lowResolution";
        // Stray bytes before a marker are tolerated: the file is still picked as a full-size JPEG.
        QTest::newRow("JPEG with stray bytes between segments")
            << "stray.jpg" << withStrayBytes(jpeg) << "jpeg";
        // A cut PNG fails its decode and is reported as low resolution, like the JPEG cases.
        QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << "lowResolution";
        // A header claiming 40000 x 40000 pixels; decode refuses it as too large, and the picker
        // reports that as low resolution.
        QTest::newRow("too large to decode")
            << "huge.png" << PictureFiles::pngHeader(40000, 40000) << "lowResolution";
    }

    void files()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);

        // The row's tag, with spaces made underscores, prefixes the name, so rows sharing a name
        // like photo.jpg each get their own file in the shared directory.
        const QString path =
            writeFile(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + "_" + name, bytes);
        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto controller = picker.makeUIViewController(*coordinator);
        controller->finishPicking(QUrl::fromLocalFile(path));
        // The file is read on a worker: the pick is handled on a later turn.
        QVERIFY(!controller->isDismissed());
        // Polls until the worker's result is handled and the sheet is dismissed.
        QTRY_VERIFY(controller->isDismissed());

        if (outcome == "png" || outcome == "jpeg") {
            QTRY_COMPARE(m_writes->order, (QStringList{"selectedImage", "isJpeg"}));
            // Every accepted row measures 400 x 320, whatever the extension said.
            QCOMPARE(m_writes->selectedImage->size(), QSizeF(400, 320));
            QCOMPARE(*m_writes->isJpeg, outcome == "jpeg");
        } else {
            // The single write is named after the outcome, e.g. {"lowResolution"} for a truncated
            // file.
            QTRY_COMPARE(m_writes->order, QStringList{outcome});
        }
    }

    void missingFileIsUnsupported()
    {
        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto controller = picker.makeUIViewController(*coordinator);
        // A path in the temporary directory that was never written.
        controller->finishPicking(QUrl::fromLocalFile(m_dir.filePath("gone.jpg")));
        QTRY_COMPARE(m_writes->order, QStringList{"unsupported"});
    }

    void loadingAppliesTheOrientationOffTheMainThread()
    {
        // Named .jpg, but its type is found from content: 40 x 20 stored pixels with orientation
        // 6.
        FileItemProvider provider(writeFile("turned.jpg", jpegWithOrientation(40, 20, 6)));
        // The provider's type comes from the file: JPEG conforms and PNG does not.
        QVERIFY(provider.hasItemConformingToTypeIdentifier(UniformType::jpeg));
        QVERIFY(!provider.hasItemConformingToTypeIdentifier(UniformType::png));
        QVERIFY(provider.canLoadImage());

        // The callback runs on another thread, so its results go into a mutex-guarded record that
        // the shared pointer keeps alive beyond this scope.
        struct Outcome {
            QMutex mutex;
            bool done = false;
            std::optional<Image> image;
            QThread* thread = nullptr;
        };
        auto outcome = std::make_shared<Outcome>();
        provider.loadImage([outcome](std::optional<Image> image, std::optional<QString>) {
            QMutexLocker lock(&outcome->mutex);
            outcome->image = std::move(image);
            outcome->thread = QThread::currentThread();
            outcome->done = true;
        });
        // The lambda is called anew on each retry and takes the lock every time.
        QTRY_VERIFY([&] {
            QMutexLocker lock(&outcome->mutex);
            return outcome->done;
        }());
        // Completion on a thread other than the test's shows that the decode ran off the main
        // thread.
        QVERIFY(outcome->thread != QThread::currentThread());
        QVERIFY(outcome->image);
        // Orientation 6 turns 40 x 20 into 20 x 40, so the tag is applied while loading.
        QCOMPARE(outcome->image->size(), QSizeF(20, 40));
        QCOMPARE(outcome->image->scale(), 1.0);
    }

    // A photo tagged with a wide-gamut profile stores other numbers for the same colour; the
    // picked picture holds that colour's sRGB numbers.
    void colourProfilesAreConvertedToSrgb_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<QByteArray>("format");
        // Allowed difference per channel: PNG is lossless, so only rounding is allowed, while JPEG
        // even at quality 100 shifts values slightly.
        QTest::addColumn<int>("tolerance");
        // Three wide-gamut spaces, each written as PNG and as JPEG, make six rows.
        for (const auto& [name, space] :
             {std::pair{"Display P3", QColorSpace::DisplayP3}, std::pair{"Adobe RGB", QColorSpace::AdobeRgb},
              std::pair{"ProPhoto", QColorSpace::ProPhotoRgb}}) {
            QTest::addRow("%s, PNG", name) << int(space) << QByteArray("PNG") << 1;
            QTest::addRow("%s, JPEG", name) << int(space) << QByteArray("JPEG") << 3;
        }
    }

    void colourProfilesAreConvertedToSrgb()
    {
        QFETCH(int, space);
        QFETCH(QByteArray, format);
        QFETCH(int, tolerance);
        // The row stores the enum as an int; it is cast back here.
        const QColorSpace tagged{QColorSpace::NamedColorSpace(space)};
        const QColor stored(140, 230, 80); // inside sRGB in each of the three
        // Tagging these stored numbers with the wide-gamut space below makes them a colour whose
        // sRGB numbers differ, by more than 20 in total as checked next.
        QImage pixels = pictureOf(320, 320, 1.0, stored);
        pixels.setColorSpace(tagged);
        // Qt's own transform gives the sRGB numbers that the picked picture must hold.
        const QColor expected = tagged.transformationToColorSpace(QColorSpace::SRgb).map(stored);
        // The fixture only shows the fault where the numbers differ plainly.
        QVERIFY(std::abs(expected.red() - stored.red()) + std::abs(expected.green() - stored.green()) +
                    std::abs(expected.blue() - stored.blue()) >
                20);

        QString error;
        // decode reads the tagged file as the picker does; quality 100 keeps JPEG loss small.
        const auto picked = FileItemProvider::decode(
            writeFile("tagged." + format.toLower(), encoded(pixels, format.constData(), 100)), &error);
        QVERIFY2(picked, qPrintable(error));
        // The centre of the flat picture.
        const QColor got(picked->toQImage().pixel(160, 160));
        QVERIFY2(std::abs(got.red() - expected.red()) <= tolerance &&
                     std::abs(got.green() - expected.green()) <= tolerance &&
                     std::abs(got.blue() - expected.blue()) <= tolerance,
                 qPrintable(QStringLiteral("got %1, expected %2").arg(got.name(), expected.name())));
    }

    // A large photo is held at the reduced size the upload and the screen need, and still
    // measures its full size in points, so the minimum resolution and the upload's
    // arithmetic see the photo as it is.
    void largePhotosAreHeldReduced()
    {
        // Large enough to be held reduced; the checks below show it held at half.
        const QString path = writeFile("large.jpg", jpegBytes(2800, 2600));
        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto controller = picker.makeUIViewController(*coordinator);
        controller->finishPicking(QUrl::fromLocalFile(path));
        QTRY_COMPARE(m_writes->order, (QStringList{"selectedImage", "isJpeg"}));
        const Image& photo = *m_writes->selectedImage;
        // The points stay 2800 x 2600 because the 1400 x 1300 pixels are divided by the scale of
        // 0.5.
        QCOMPARE(photo.size(), QSizeF(2800, 2600));
        QCOMPARE(photo.pixelSize(), QSize(1400, 1300));
        QCOMPARE(photo.scale(), 0.5);
    }

    // While every worker is busy the pick waits: its file is read by a worker, never by the
    // main thread.
    void aPickedFileIsReadOnAWorker()
    {
        // Occupies the workers until the release below, so the file read can only wait.
        BusyWorkers workers;

        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto controller = picker.makeUIViewController(*coordinator);
        controller->finishPicking(QUrl::fromLocalFile(writeFile("photo.jpg", jpegBytes(400, 320))));
        // Runs everything already queued on the main thread; had the pick been handled there, the
        // controller would be dismissed by now.
        QCoreApplication::processEvents(); // the main queue, flushed
        QVERIFY(!controller->isDismissed());

        // Frees the workers, after which the queued read runs and the pick completes with both
        // writes in order.
        workers.release();
        QTRY_VERIFY(controller->isDismissed());
        QTRY_COMPARE(m_writes->order, (QStringList{"selectedImage", "isJpeg"}));
    }

    // A named pipe or a device has an image's name as easily as a photo: it is refused as
    // a file of no picture type, and neither its type check nor its load waits on it.
    void specialFilesAreRefusedWithoutWaiting_data()
    {
        QTest::addColumn<QString>("kind"); // "pipe", "pipe with a silent writer", "device"
        QTest::newRow("a named pipe nobody writes to") << "pipe";
        QTest::newRow("a named pipe whose writer writes nothing") << "pipe with a silent writer";
        QTest::newRow("a device") << "device";
    }

    void specialFilesAreRefusedWithoutWaiting()
    {
        QFETCH(QString, kind);
        std::unique_ptr<NamedPipe> pipe;
        // /dev/zero is a character device with no end, so reading it through would never finish.
        QString path = QStringLiteral("/dev/zero");
        if (kind != "device") {
            // The pipe is named like a JPEG, so its name alone would pass. In the silent-writer
            // variant, open returns and the read waits instead.
            pipe = std::make_unique<NamedPipe>(m_dir.filePath(QStringLiteral("pipe.jpg")),
                                               kind == "pipe with a silent writer");
            path = pipe->path();
        }

        const ImagePicker picker = makePicker();
        auto coordinator = picker.makeCoordinator();
        auto controller = picker.makeUIViewController(*coordinator);
        // The type check refuses it too, and must not block while doing so.
        QVERIFY(!controller->isPickable(QUrl::fromLocalFile(path)));
        // waitedOn is true only if the watchdog had to release the pipe, that is, if the call
        // blocked on it for two seconds.
        QVERIFY2(!waitedOn(pipe.get(), [&] { controller->finishPicking(QUrl::fromLocalFile(path)); }),
                 "the main thread waited on the file");
        QTRY_COMPARE(m_writes->order, QStringList{"unsupported"});

        QString error;
        std::optional<Image> image;
        // The same check for a direct decode, which runs on this thread here.
        QVERIFY2(!waitedOn(pipe.get(), [&] { image = FileItemProvider::decode(path, &error); }),
                 "the load waited on the file");
        QVERIFY(!image);
        // The error names which kind of special file was refused.
        QVERIFY2(error.contains(kind == "device" ? "a device" : "a named pipe"), qPrintable(error));
    }

    void hugePicturesAreRefusedWithAReason()
    {
        QString error;
        // The header alone is enough for the refusal; no pixel data follows it.
        const auto image =
            FileItemProvider::decode(writeFile("huge.png", PictureFiles::pngHeader(40000, 40000)), &error);
        QVERIFY(!image);
        // The reason names both the problem and the offending size.
        QVERIFY2(error.contains("too large") && error.contains("40000"), qPrintable(error));
    }
};

LUMIVEX_TEST_MAIN(TestImagePicker)
#include "tst_imagepicker.moc"
