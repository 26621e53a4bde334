// The desktop's photo picker dialog over a presented PhotoPicker, in a phone's window: it
// lists only folders and pictures from the moment it shows, opens where the last picture
// was picked (then in Pictures, then at home), takes typed paths, and its rows keep a
// file's name, size and time apart and whole.

#include "platform/photopicker.h"
#include "platform/platformservices.h"
#include "support/screenview.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records what the picker hands over.
struct RecordingDelegate final : PhotoPickerDelegate {
    void picker(PhotoPicker&, const QList<PickerResult>& results) override
    {
        ++answers;
        picked = results.size();
    }
    int answers = 0;
    qsizetype picked = 0;
};

// A picker presented by the dialog in a phone's window, its answer recorded.
struct Presented {
    Presented()
        : view(QStringLiteral("PhotoPickerDialog"), {{"picker", QVariant::fromValue(&picker)}})
    {
        picker.setDelegate(&delegate);
    }
    RecordingDelegate delegate;
    PhotoPicker picker;
    ScreenView view;
};

} // namespace

class TestPhotoPickerDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_photos; // a folder of pictures and other files, not the Pictures folder

    QString home(const QString& relative = {}) const { return QDir(m_home.path()).filePath(relative); }

    void write(const QString& path, const QByteArray& bytes = "x")
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The folder the last picture was picked in, as a previous run left it.
    static void pickIn(const QString& folder)
    {
        PhotoPicker earlier;
        earlier.finishPicking(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("a.png"))));
    }

    static QStringList listed(QObject* model)
    {
        QStringList names;
        const int count = model->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QVariant name;
            QMetaObject::invokeMethod(model, "get", Q_RETURN_ARG(QVariant, name), Q_ARG(int, i),
                                      Q_ARG(QString, QStringLiteral("fileName")));
            names << name.toString();
        }
        return names;
    }

    static QObject* model(ScreenView& view) { return view.root()->property("folderModel").value<QObject*>(); }

    static QString shownFolder(ScreenView& view)
    {
        return view.root()->property("folder").toUrl().toLocalFile();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Home, Pictures and the platform's store all in a folder of the test's own.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home(".config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home(".local/share")));
        m_photos = home(QStringLiteral("Trip photos"));
        for (const char* name : {"a.png", "B.JPG", "c.jpeg", "notes.txt", ".hidden.png", "sub/d.png"})
            write(QDir(m_photos).filePath(QString::fromLatin1(name)));
        ScreenView::prepare();
    }

    void init()
    {
        QFile::remove(PlatformServices::storeFilePath());
        QDir(home(QStringLiteral("Pictures"))).removeRecursively();
    }

    void opensIn_data()
    {
        QTest::addColumn<bool>("pickedBefore");
        QTest::addColumn<bool>("pickedFolderStays");
        QTest::addColumn<bool>("hasPictures");
        QTest::addColumn<QString>("expected");
        QTest::newRow("where the last picture was picked") << true << true << true << "Trip photos/sub";
        QTest::newRow("that folder gone: Pictures") << true << false << true << "Pictures";
        QTest::newRow("nothing picked yet: Pictures") << false << true << true << "Pictures";
        QTest::newRow("no Pictures folder: home") << false << true << false << "";
    }
    void opensIn()
    {
        QFETCH(bool, pickedBefore);
        QFETCH(bool, pickedFolderStays);
        QFETCH(bool, hasPictures);
        QFETCH(QString, expected);
        const QString picked = home(QStringLiteral("Trip photos/sub"));
        const QString gone = home(QStringLiteral("gone"));
        QVERIFY(QDir().mkpath(gone));
        if (hasPictures)
            QVERIFY(QDir().mkpath(home(QStringLiteral("Pictures"))));
        if (pickedBefore)
            pickIn(pickedFolderStays ? picked : gone);
        QVERIFY(QDir(gone).removeRecursively());

        // A new picker, as in a later run of the app.
        PhotoPicker picker;
        QCOMPARE(picker.folder(), QUrl::fromLocalFile(QDir::cleanPath(home(expected))));
    }

    // The list is filtered from the moment the dialog shows: pictures by their name in any
    // case of letters, and folders; no other files, nothing hidden.
    void listsOnlyPicturesAndFoldersFromTheStart()
    {
        pickIn(m_photos);
        PhotoPicker picker;
        ScreenView view(QStringLiteral("PhotoPickerDialog"), {});
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        QVERIFY(!view.root()->isVisible());
        QStringList filtersWhenShown;
        connect(view.root(), &QQuickItem::visibleChanged, this,
                [&] { filtersWhenShown = model(view)->property("nameFilters").toStringList(); });

        view.root()->setProperty("picker", QVariant::fromValue(&picker));
        QVERIFY(view.root()->isVisible());
        QCOMPARE(filtersWhenShown, picker.nameFilters());
        QCOMPARE(shownFolder(view), m_photos);
        QTRY_COMPARE(listed(model(view)), (QStringList{"sub", "a.png", "B.JPG", "c.jpeg"}));
        QVERIFY(view.find(QStringLiteral("filterTitle"))->property("text").toString().contains("*.jpg"));
    }

    // On a phone's window every row shows the name on its own line and the size and time
    // whole below it.
    void rowsKeepNameSizeAndTimeApartAndWhole()
    {
        const QString longPath = QDir(m_photos).filePath(QStringLiteral(
            "a picture with a name far too long for a phone's window, taken on the last day.jpeg"));
        write(longPath, QByteArray(1'234'567, 'x'));
        pickIn(m_photos);
        Presented presented;
        ScreenView& view = presented.view;
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        const QString longName = QStringLiteral("a picture with a name far too long for a phone's window, "
                                                "taken on the last day.jpeg");
        QTRY_COMPARE(listed(model(view)), (QStringList{"sub", longName, "a.png", "B.JPG", "c.jpeg"}));
        QTRY_VERIFY(view.find(QStringLiteral("file_c.jpeg")));
        QVERIFY(!QuickItems::find(view.find(QStringLiteral("file_sub")), QStringLiteral("details")));
        for (const QString& name : {longName, QStringLiteral("a.png"), QStringLiteral("B.JPG")}) {
            QQuickItem* row = view.find("file_" + name);
            QVERIFY2(row, qPrintable(name));
            QQuickItem* title = QuickItems::find(row, QStringLiteral("name"));
            QQuickItem* details = QuickItems::find(row, QStringLiteral("details"));
            QVERIFY(title);
            QVERIFY(details);
            QVERIFY2(!details->property("truncated").toBool(),
                     qPrintable(details->property("text").toString()));
            QVERIFY(details->mapToScene({0, 0}).y() >= title->mapToScene({0, title->height()}).y());
            QVERIFY(details->mapToScene({details->width(), 0}).x() <= row->mapToScene({row->width(), 0}).x());
        }
        QVERIFY(!QuickItems::screenshot(&view.window(), QStringLiteral("photo_picker_phone")).isEmpty());
        QVERIFY(QFile::remove(longPath));
    }

    void typedPaths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("picked");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a folder inside") << "sub"
                                         << "Trip photos/sub" << 0 << false;
        QTest::newRow("home") << "~"
                              << "" << 0 << false;
        QTest::newRow("a folder below home") << "~/Trip photos/sub/"
                                             << "Trip photos/sub" << 0 << false;
        QTest::newRow("a picture") << "a.png"
                                   << "Trip photos" << 1 << false;
        QTest::newRow("a picture's whole path") << "HOME/Trip photos/B.JPG"
                                                << "Trip photos" << 1 << false;
        QTest::newRow("nothing there") << "no such folder"
                                       << "Trip photos" << 0 << true;
        // Neither is opened: a pipe's open waits for a writer, a device's reads never end.
        QTest::newRow("a named pipe") << "pipe.jpg"
                                      << "Trip photos" << 0 << true;
        QTest::newRow("a device") << "/dev/zero"
                                  << "Trip photos" << 0 << true;
    }
    void typedPaths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, folder);
        QFETCH(int, picked);
        QFETCH(bool, refused);
        const QByteArray pipe = QFile::encodeName(QDir(m_photos).filePath(QStringLiteral("pipe.jpg")));
        if (typed == QLatin1String("pipe.jpg"))
            QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        const auto removePipe = qScopeGuard([&pipe] { ::unlink(pipe.constData()); });
        pickIn(m_photos);
        Presented presented;
        auto& [delegate, picker, view] = presented;
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        const QString hint = view.find(QStringLiteral("pathHint"))->property("text").toString();

        // The shortcut every file dialog has for typing a path.
        QTest::keyClick(&view.window(), Qt::Key_L, Qt::ControlModifier);
        QQuickItem* field = view.find(QStringLiteral("pathField"));
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), m_photos);
        for (const QChar c : typed.replace(QLatin1String("HOME"), m_home.path()))
            QTest::keyClick(&view.window(), c.toLatin1());
        QTest::keyClick(&view.window(), Qt::Key_Return);

        // A picked file is read on a worker, and the pick answered on the main queue.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(delegate.answers, picked);
        QCOMPARE(delegate.picked, picked);
        QCOMPARE(shownFolder(view), QDir::cleanPath(home(folder)));
        QCOMPARE(view.find(QStringLiteral("pathHint"))->property("text").toString() != hint, refused);
    }

    void aRowIsChosenAndOpened()
    {
        pickIn(m_photos);
        Presented presented;
        auto& [delegate, picker, view] = presented;
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        QTRY_VERIFY(view.find(QStringLiteral("file_sub")));

        // Into a folder and back up.
        QVERIFY(QuickItems::tap(view.find(QStringLiteral("file_sub"))));
        QTRY_COMPARE(shownFolder(view), QDir(m_photos).filePath("sub"));
        QVERIFY(QuickItems::tap(view.find(QStringLiteral("upButton"))));
        QTRY_COMPARE(shownFolder(view), m_photos);

        // Open takes the chosen picture only.
        QTRY_VERIFY(view.find(QStringLiteral("file_B.JPG")));
        QVERIFY(QuickItems::tap(view.find(QStringLiteral("openPickButton"))));
        QCOMPARE(delegate.answers, 0);
        QVERIFY(QuickItems::tap(view.find(QStringLiteral("file_B.JPG"))));
        QVERIFY(QuickItems::tap(view.find(QStringLiteral("openPickButton"))));
        QTRY_COMPARE(delegate.answers, 1);
        QCOMPARE(delegate.picked, 1);
        // Where the next picker opens.
        QCOMPARE(PhotoPicker().folder(), QUrl::fromLocalFile(m_photos));
    }

    void escapeCancels()
    {
        Presented presented;
        auto& [delegate, picker, view] = presented;
        QVERIFY2(view.isReady(), qPrintable(view.errors()));
        QTest::keyClick(&view.window(), Qt::Key_Escape);
        QCOMPARE(delegate.answers, 1);
        QCOMPARE(delegate.picked, 0);
    }
};

LUMIVEX_TEST_MAIN(TestPhotoPickerDialog)
#include "tst_photopickerdialog.moc"
