#include "services/contentdecoding.h"

#include <QTest>

#include <zlib.h>

// Raw deflate (no zlib header), as some servers send for "deflate".
static QByteArray rawDeflate(const QByteArray& data)
{
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))),
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

class TestContentDecoding : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
};

static QByteArray sample()
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "{\"job_id\":\"" + QByteArray::number(i) + "\"}";
    return text;
}

void TestContentDecoding::decodes_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("coding");
    const QByteArray text = sample();
    QTest::newRow("br") << ContentDecoding::encodeBrotli(text) << QByteArray("br");
    QTest::newRow("gzip") << ContentDecoding::encodeGzip(text) << QByteArray("gzip");
    QTest::newRow("deflate, zlib-wrapped") << ContentDecoding::encodeDeflate(text) << QByteArray("deflate");
    QTest::newRow("deflate, raw") << rawDeflate(text) << QByteArray("deflate");
    QTest::newRow("identity") << text << QByteArray("identity");
    QTest::newRow("none") << text << QByteArray();
    QTest::newRow("upper case") << ContentDecoding::encodeGzip(text) << QByteArray("GZIP");
    QTest::newRow("two codings, last applied first")
        << ContentDecoding::encodeBrotli(ContentDecoding::encodeGzip(text)) << QByteArray("gzip, br");
}

void TestContentDecoding::decodes()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, coding);
    const auto decoded = ContentDecoding::decode(encoded, coding);
    QVERIFY(decoded);
    QCOMPARE(*decoded, sample());
}

void TestContentDecoding::refuses_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("coding");
    const QByteArray gzip = ContentDecoding::encodeGzip(sample());
    const QByteArray br = ContentDecoding::encodeBrotli(sample());
    QTest::newRow("gzip cut short") << gzip.left(gzip.size() / 2) << QByteArray("gzip");
    QTest::newRow("br cut short") << br.left(br.size() / 2) << QByteArray("br");
    QTest::newRow("plain text called gzip") << QByteArray("{\"job_id\":\"1\"}") << QByteArray("gzip");
    QTest::newRow("plain text called br") << QByteArray("{\"job_id\":\"1\"}") << QByteArray("br");
    QTest::newRow("unknown coding") << sample() << QByteArray("compress");
}

void TestContentDecoding::refuses()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, coding);
    QVERIFY(!ContentDecoding::decode(encoded, coding));
}

QTEST_GUILESS_MAIN(TestContentDecoding)
#include "tst_contentdecoding.moc"
