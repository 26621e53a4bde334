/*
 * Checks MultipartForm together with the generate-request form that
 * NetworkManager::appendGenerateForm fills. It covers the exact bytes of the encoded body for
 * several picture types, push tokens and modes, and the format and freshness of the random
 * boundary. It also covers how EncodedForm keeps a body in memory below a size threshold and in an
 * owner-only temporary file at or above it, removing that file when it is destroyed. The expected
 * bodies are built by hand in the data function, so each part's framing is spelled out
 * independently of the code under test.
 */
#include "core/multipartform.h"
#include "services/networkmanager.h"
#include "support/testprogram.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

class TestMultipartForm : public QObject {
    Q_OBJECT
private slots:
    void generateForm_data();
    void generateForm();
    void boundaryIsFreshAndWellFormed();
    void encodedFormKeepsSmallBodiesInMemory_data();
    void encodedFormKeepsSmallBodiesInMemory();
    void writtenFileHoldsTheSameBytes();
};

void TestMultipartForm::generateForm_data()
{
    QTest::addColumn<bool>("isJpeg");
    QTest::addColumn<QString>("pushToken");
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<QByteArray>("expected");

    // The picture's 20 bytes as the form must carry them: a JPEG start, a line break and
    // a dash pair that look like framing, and a zero byte.
    const QByteArray image = QByteArray::fromHex("ffd8ffe0"
                                                 "0d0a2d2d62696e617279"
                                                 "00"
                                                 "6279746573");
    // Builds the expected body: four parts in the order image, push_token, mode, output_format.
    // Each part opens with "--" plus the boundary and a CRLF, and its value is followed by a CRLF.
    // The body ends with the boundary followed by "--".
    auto body = [&](const char* fileName, const char* type, const QByteArray& token, const QByteArray& mode,
                    const char* format) {
        return "--lumivex.boundary.0123456789abcdef\r\n"
               "Content-Disposition: form-data; name=\"image\"; filename=\"" +
               QByteArray(fileName) +
               "\"\r\n"
               "Content-Type: " +
               QByteArray(type) +
               "\r\n"
               "\r\n" +
               image +
               "\r\n--lumivex.boundary.0123456789abcdef\r\n"
               "Content-Disposition: form-data; name=\"push_token\"\r\n"
               "\r\n" +
               token +
               "\r\n--lumivex.boundary.0123456789abcdef\r\n"
               "Content-Disposition: form-data; name=\"mode\"\r\n"
               "\r\n" +
               mode +
               "\r\n--lumivex.boundary.0123456789abcdef\r\n"
               "Content-Disposition: form-data; name=\"output_format\"\r\n"
               "\r\n" +
               QByteArray(format) + "\r\n--lumivex.boundary.0123456789abcdef--\r\n";
    };
    // The mode is written as plain decimal text: 3 becomes "3" and 12 becomes "12".
    QTest::newRow("jpeg") << true << "fcm:token" << qint64(3)
                          << body("image.jpg", "image/jpeg", "fcm:token", "3", "jpeg");
    QTest::newRow("png") << false << "fcm:token" << qint64(12)
                         << body("image.png", "image/png", "fcm:token", "12", "png");
    // An empty push token still produces its own part, with an empty value.
    QTest::newRow("no push token, still a part")
        << true << "" << qint64(0) << body("image.jpg", "image/jpeg", "", "0", "jpeg");
    QTest::newRow("negative mode") << true << "t" << qint64(-7)
                                   << body("image.jpg", "image/jpeg", "t", "-7", "jpeg");
    // A mode below -2^31 must appear in full, which shows it is formatted from the 64-bit value
    // without being cut to 32 bits.
    QTest::newRow("mode beyond 32 bits") << true << "t" << qint64(-4'294'967'297)
                                         << body("image.jpg", "image/jpeg", "t", "-4294967297", "jpeg");
    QTest::newRow("large positive mode")
        << true << "t" << qint64(5'000'000'001) << body("image.jpg", "image/jpeg", "t", "5000000001", "jpeg");
    // The token is sent as UTF-8, so "é" becomes the two bytes c3 a9.
    QTest::newRow("token in UTF-8") << true << QString::fromUtf8("t\u00e9") << qint64(1)
                                    << body("image.jpg", "image/jpeg", "t\xc3\xa9", "1", "jpeg");
}

void TestMultipartForm::generateForm()
{
    QFETCH(bool, isJpeg);
    QFETCH(QString, pushToken);
    QFETCH(qint64, mode);
    QFETCH(QByteArray, expected);

    using namespace Qt::Literals::StringLiterals;
    // This must equal the data function's image byte for byte, since the expected bodies embed
    // that one. The _ba literal keeps the embedded zero byte and everything after it, which a
    // plain char pointer would cut off.
    const QByteArray image = "\xff\xd8\xff\xe0\r\n--binary\0bytes"_ba;
    // A fixed boundary makes the encoded body predictable enough to compare whole.
    MultipartForm form("lumivex.boundary.0123456789abcdef");
    NetworkManager::appendGenerateForm(form, isJpeg, image, pushToken, mode);

    QCOMPARE(form.encode(), expected);
    // contentLength must equal the size of the encoded bytes, not an estimate.
    QCOMPARE(form.contentLength(), expected.size());
    QCOMPARE(form.contentType(),
             QByteArray("multipart/form-data; boundary=lumivex.boundary.0123456789abcdef"));
}

void TestMultipartForm::boundaryIsFreshAndWellFormed()
{
    // The boundary must be "lumivex.boundary." followed by exactly 16 lowercase hex digits.
    static const QRegularExpression format(QStringLiteral("^lumivex\\.boundary\\.[0-9a-f]{16}$"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 50; ++i) {
        const QByteArray boundary = MultipartForm().boundary();
        QVERIFY2(format.match(QString::fromLatin1(boundary)).hasMatch(), boundary.constData());
        seen.insert(boundary);
    }
    // Fifty distinct values out of fifty new forms shows that each form draws a new boundary.
    QCOMPARE(seen.size(), 50);
}

// A form whose encoded body is exactly `size` bytes.
static MultipartForm formOfSize(qint64 size)
{
    // This first form measures the framing overhead, using an empty picture with the same token
    // and mode as the real form.
    MultipartForm empty("lumivex.boundary.0123456789abcdef");
    NetworkManager::appendGenerateForm(empty, true, {}, QString(), 1);
    MultipartForm form("lumivex.boundary.0123456789abcdef");
    // The picture is given size minus that overhead, so the total is exactly size. For example, if
    // the overhead were 500 bytes, a size of 10,000,000 would need a picture of 9,999,500 bytes.
    // The size must be at least the overhead.
    NetworkManager::appendGenerateForm(form, true, QByteArray(size - empty.contentLength(), 'x'), QString(),
                                       1);
    return form;
}

void TestMultipartForm::encodedFormKeepsSmallBodiesInMemory_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("inFile");
    // The rows put the threshold at 10,000,000 bytes: a body one byte below stays in memory, and
    // one at or above it goes to a file.
    QTest::newRow("one byte below") << qint64(9'999'999) << false;
    QTest::newRow("at the threshold") << qint64(10'000'000) << true;
    QTest::newRow("above") << qint64(10'000'001) << true;
}

void TestMultipartForm::encodedFormKeepsSmallBodiesInMemory()
{
    QFETCH(qint64, size);
    QFETCH(bool, inFile);
    const MultipartForm form = formOfSize(size);
    QCOMPARE(form.contentLength(), size);

    // The path is copied out so the file can still be checked after the EncodedForm has been
    // destroyed at the end of the block.
    QString path;
    {
        auto encoded = EncodedForm::make(form);
        QVERIFY(encoded);
        QCOMPARE(encoded->isInFile(), inFile);
        QCOMPARE(encoded->size(), size);
        path = encoded->filePath();
        if (!inFile) {
            // A body kept in memory reports no file path.
            QVERIFY(path.isEmpty());
            QCOMPARE(encoded->data().size(), size);
        } else {
            const QFileInfo info(path);
            QCOMPARE(info.size(), size);
            // Nobody but the owner may read the picture while it waits to be sent.
            QCOMPARE(info.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::Permissions());
        }
    }
    // Destroying the EncodedForm must delete its temporary file.
    if (inFile)
        QVERIFY(!QFile::exists(path));
}

void TestMultipartForm::writtenFileHoldsTheSameBytes()
{
    const QByteArray image(3000, 'p');
    MultipartForm form;
    NetworkManager::appendGenerateForm(form, false, image, QStringLiteral("token"), 5);
    // Passing 100 as the threshold sends the 3000-byte picture to a file without having to build a
    // 10 MB form.
    auto encoded = EncodedForm::make(form, 100);
    QVERIFY(encoded && encoded->isInFile());
    QFile file(encoded->filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), form.encode());
    // Reading through device() must give the same bytes as reading the file directly.
    QCOMPARE(encoded->device()->readAll(), form.encode());
}

LUMIVEX_TEST_GUILESS_MAIN(TestMultipartForm)
#include "tst_multipartform.moc"
