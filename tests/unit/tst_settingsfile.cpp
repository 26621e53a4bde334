/*
 * Tests SettingsFile, the app's own INI reader and writer, using QSettings as the reference.
 * Values written by either side must read back identically on the other, and hand-edited text must
 * parse as QSettings parses it. Further tests cover a full disk, damaged files, a file replaced
 * from outside and one shared instance per path. readBack reads through QSettings from a fresh
 * copy, same compares keys, types and values, and onDisk parses the current bytes with
 * SettingsFile::parseIniText; every test writes into its own numbered file inside a temporary
 * directory.
 */
#include "platform/settingsfile.h"
#include "support/testprogram.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Values = QMap<QString, QVariant>;

// What QSettings reads from `path`, from a copy under a name it has never seen: it keeps
// the values of every file it has read or written, and takes a file of the same size and
// time to the millisecond as unchanged.
Values readBack(const QString& path)
{
    // The static counter gives every copy a name this process has never used; the third call, for
    // example, reads "<path>.copy-3".
    static int copies = 0;
    const QString copy = path + QStringLiteral(".copy-%1").arg(++copies);
    // A failed copy yields no values, which fails any comparison with a non-empty expectation.
    if (!QFile::copy(path, copy))
        return {};
    const QSettings file(copy, QSettings::IniFormat);
    Values values;
    for (const QString& key : file.allKeys())
        values.insert(key, file.value(key));
    return values;
}

// The same keys with values of the same type and content.
bool same(const Values& actual, const Values& expected)
{
    if (actual.keys() != expected.keys()) {
        qWarning() << "keys" << actual.keys() << expected.keys();
        return false;
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant& value = actual.value(it.key());
        // Types are compared as well as content, because in Qt 6 QVariant equality compares
        // numbers across types, so int 42 and qint64 42 would pass.
        if (value.metaType() != it.value().metaType() || value != it.value()) {
            qWarning() << it.key() << value << it.value();
            return false;
        }
    }
    return true;
}

// What the file holds now, as the app reads it.
Values onDisk(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as no values.
    return file.open(QIODevice::ReadOnly) ? SettingsFile::parseIniText(file.readAll()) : Values{};
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // QVERIFY inside a helper returns only from the helper; the failure is recorded, but the
    // calling test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    // Each call names a new file, so no test reads another test's file or QSettings's cached copy
    // of it.
    QString freshPath() { return m_dir.filePath(QStringLiteral("settings-%1.ini").arg(++m_files)); }

private slots:
    // The file is written by our own writer; QSettings must read every value back as it
    // reads its own writing of the same value.
    void readsBackAsQSettingsOwnFile_data()
    {
        QTest::addColumn<QVariant>("value");
        // The value is below the 32-bit range, so an int would not hold it.
        QTest::newRow("integer") << QVariant(qint64(-5'000'000'000));
        QTest::newRow("int") << QVariant(42);
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("double") << QVariant(2.5);
        QTest::newRow("text") << QVariant(QStringLiteral("1.2.3.45"));
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("edge spaces") << QVariant(QStringLiteral("  padded "));
        QTest::newRow("separators") << QVariant(QStringLiteral("a,b;c=d"));
        // Text that begins with @ has to be written so that it does not read back as a typed
        // value.
        QTest::newRow("at sign") << QVariant(QStringLiteral("@Variant(not one)"));
        QTest::newRow("quotes and backslashes") << QVariant(QStringLiteral("say \"hi\" \\ there"));
        QTest::newRow("control characters") << QVariant(QStringLiteral("line\nbreak\ttab\x01"
                                                                       "1f\x7f"));
        // The explicit length of 7 keeps the NUL and the letters after it in the string.
        QTest::newRow("nul inside") << QVariant(QString::fromUtf16(u"nul\u0000abc", 7));
        QTest::newRow("non-ASCII") << QVariant(QStringLiteral("ünïcödé ✓ 😀 日本"));
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        QTest::newRow("bytes") << QVariant(bytes + "ab12");
        QTest::newRow("date") << QVariant(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26, 535), Qt::UTC));
        QTest::newRow("text list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b, c")});
        QTest::newRow("empty list") << QVariant(QStringList{});
        QTest::newRow("list of one") << QVariant(QVariantList{QStringLiteral("@x")});
        QTest::newRow("mixed list") << QVariant(QVariantList{1, QStringLiteral("@x"), QByteArray("b\0", 2)});
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("k"), 1}});
    }
    void readsBackAsQSettingsOwnFile()
    {
        QFETCH(QVariant, value);
        // The keys cover a %-escape, nested groups, a key under General, non-ASCII text, and a
        // space and = inside a key.
        const QStringList keys{QStringLiteral("top"),
                               QStringLiteral("defaults/appOpenCount"),
                               QStringLiteral("defaults/a%2Fb"),
                               QStringLiteral("group/sub/key"),
                               QStringLiteral("General/inner"),
                               QStringLiteral("ünï/ké y=1")};
        const QString theirs = freshPath();
        {
            QSettings file(theirs, QSettings::IniFormat);
            for (const QString& key : keys)
                file.setValue(key, value);
        }
        Values ours;
        for (const QString& key : keys)
            ours.insert(key, value);
        const QString mine = freshPath();
        writeText(mine, SettingsFile::iniText(ours));

        // Both ways: QSettings reads our writing as its own, and we read its writing as it does.
        const Values expected = readBack(theirs);
        // Every key must survive QSettings's own round trip before the two writers are compared.
        QCOMPARE(expected.size(), keys.size());
        QVERIFY(same(readBack(mine), expected));
        QFile file(theirs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(same(SettingsFile::parseIniText(file.readAll()), expected));
    }

    // Hand-edited files: comments, continued lines, spaces, quoting, lists, odd sections.
    void readsHandWrittenTextAsQSettingsDoes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("comments and blank lines")
            << QByteArray("; a note\n\n[defaults]\n; another\nappOpenCount = 3 ; trailing\n");
        QTest::newRow("continued line") << QByteArray("[a]\nlong=first \\\n  second\n");
        QTest::newRow("quoted parts") << QByteArray("[a]\nq=\"x, y\" z\nlist=a, \"b\" , c\n");
        QTest::newRow("escapes") << QByteArray("[a]\ne=\\x41\\101\\t\\q\\x\n");
        QTest::newRow("no section, bad lines") << QByteArray("top=1\nnot a line\n[broken\nk=v\n");
        QTest::newRow("general sections")
            << QByteArray("[General]\nx=1\n[%General]\ny=2\n[ge%6Eeral]\nz=3\n");
        QTest::newRow("CR line ends, BOM") << QByteArray("\xef\xbb\xbf[a]\rk=v\r\nw=\"multi\nline\"\r");
        QTest::newRow("at forms") << QByteArray(
            "[a]\nb=@ByteArray(x\\0y)\ni=@Invalid()\nl=@@a, @Invalid()\ns=@String(t)\n");
    }
    void readsHandWrittenTextAsQSettingsDoes()
    {
        QFETCH(QByteArray, text);
        const QString path = freshPath();
        writeText(path, text);
        // SettingsFile parses the same bytes that QSettings reads from the file, so the two
        // results must match exactly.
        QVERIFY(same(SettingsFile::parseIniText(text), readBack(path)));
    }

    // A full disk: the file keeps its last whole state, the values stay in memory, the
    // failure is said once, and the next change after room is made writes everything.
    void aFullDiskKeepsTheFileAndTheValues()
    {
        SmallFileSystem disk;
        // Without root the test is skipped, not failed.
        if (!disk.isValid())
            QSKIP("Mounting a small file system needs root");
        ConsoleCapture console;
        const QString path = disk.filePath(QStringLiteral("platform.ini"));
        auto file = SettingsFile::open(path);
        file->setValue(QStringLiteral("photos/authorizationStatus"), 3);
        QVERIFY(file->sync());
        disk.fill();

        file->setValue(QStringLiteral("notifications/authorizationStatus"), 2);
        QVERIFY(!file->sync());
        file->setValue(QStringLiteral("tracking/authorizationStatus"), 3);
        QVERIFY(!file->sync());
        QCOMPARE(file->value(QStringLiteral("notifications/authorizationStatus")), QVariant(2));
        QCOMPARE(onDisk(path), (Values{{QStringLiteral("photos/authorizationStatus"), QStringLiteral("3")}}));
        // Two failed syncs in a row print a single line, and that line names the file's path.
        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines().constFirst().contains(path), qPrintable(console.lines().constFirst()));

        disk.makeRoom();
        QVERIFY(file->sync());
        // Once there is room, one sync writes all three values, including the two set while the
        // disk was full.
        QCOMPARE(onDisk(path).size(), 3);
        disk.fill();
        file->setValue(QStringLiteral("picker/lastFolder"), QStringLiteral("/home"));
        QVERIFY(!file->sync());
        // A successful write resets the message, so the next failure prints a second line.
        QCOMPARE(console.lines().size(), 2); // said again after a write that went through
    }

    void damagedFilesReadWhatIsLeftAndHealAtTheNextWrite_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("readable");
        // Empty and garbled content leave nothing readable; a truncated file keeps its one
        // complete line. In every case the next write replaces the damaged content.
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("truncated") << QByteArray("[defaults]\nappOpenCount=3\nnotNowTap") << 1;
        QTest::newRow("garbled") << QByteArray("\xff\xfe[[\x01=\n\x80\x81") << 0;
    }
    void damagedFilesReadWhatIsLeftAndHealAtTheNextWrite()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, readable);
        const QString path = freshPath();
        writeText(path, content);
        auto file = SettingsFile::open(path);
        QCOMPARE(file->contains(QStringLiteral("defaults/appOpenCount")), readable == 1);
        file->setValue(QStringLiteral("defaults/isOnboardingComplete"), true);
        QVERIFY(file->sync());
        QCOMPARE(onDisk(path).value(QStringLiteral("defaults/isOnboardingComplete")),
                 QVariant(QStringLiteral("true")));
    }

    void aFileReplacedFromOutsideIsReadAgain()
    {
        const QString path = freshPath();
        auto file = SettingsFile::open(path);
        QVERIFY(!file->contains(QStringLiteral("notifications/authorizationStatus")));
        {
            // QSettings writes the file from outside while `file` is still open, and it finishes
            // when the scope closes.
            QSettings outside(path, QSettings::IniFormat);
            outside.setValue(QStringLiteral("notifications/authorizationStatus"), 2);
        }
        // The value reads back as the text "2", taken from the file that was changed on disk.
        QCOMPARE(file->value(QStringLiteral("notifications/authorizationStatus")),
                 QVariant(QStringLiteral("2")));
        QVERIFY(QFile::remove(path));
        // Once the file is removed, the instance no longer reports the key.
        QVERIFY(!file->contains(QStringLiteral("notifications/authorizationStatus")));
    }

    void clientsOfOnePathShareOneFile()
    {
        const QString path = freshPath();
        // at() returns one shared instance per path, and a different path gets a different
        // instance.
        QCOMPARE(SettingsFile::at(path).get(), SettingsFile::at(path).get());
        QVERIFY(SettingsFile::at(path).get() != SettingsFile::at(freshPath()).get());
    }
};

LUMIVEX_TEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
