/*
 * Checks ContentDecoding, which undoes a list of codings such as gzip, br, deflate or identity to
 * recover the original bytes. Its inputs come from ContentEncoding helpers. decode takes a whole
 * body and returns a value that is empty on refusal. Decoder::create, write and finish take the
 * same body in pieces, and output and errorString are read afterwards. Every case compares against
 * sample(), and an optional size cap bounds what either path may produce.
 */
#include "contentencoding.h"
#include "core/contentdecoding.h"
#include "support/testprogram.h"

#include <QTest>

class TestContentDecoding : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void refuses_data();
    void refuses();
    void piecewiseEqualsWhole_data();
    void piecewiseEqualsWhole();
    void capBoundsOutput_data();
    void capBoundsOutput();
};

static QByteArray sample()
{
    QByteArray text;
    // This builds roughly 350 KB of repetitive records, the same on each call, so every row can
    // compare against a fresh copy.
    for (int i = 0; i < 20000; ++i)
        text += "{\"job_id\":\"" + QByteArray::number(i) + "\"}";
    return text;
}

void TestContentDecoding::decodes_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("coding");
    const QByteArray text = sample();
    QTest::newRow("br") << ContentEncoding::encodeBrotli(text) << QByteArray("br");
    QTest::newRow("gzip") << ContentEncoding::encodeGzip(text) << QByteArray("gzip");
    QTest::newRow("deflate, zlib-wrapped") << ContentEncoding::encodeDeflate(text) << QByteArray("deflate");
    // deflate is accepted both with a zlib wrapper and as a raw stream.
    QTest::newRow("deflate, raw") << ContentEncoding::encodeRawDeflate(text) << QByteArray("deflate");
    QTest::newRow("identity") << text << QByteArray("identity");
    // An empty coding means no encoding at all, the same as identity.
    QTest::newRow("none") << text << QByteArray();
    // Coding names match regardless of case.
    QTest::newRow("upper case") << ContentEncoding::encodeGzip(text) << QByteArray("GZIP");
    // Codings are listed in the order they were applied, so brotli(gzip(text)) is named gzip, br
    // and its br layer is undone first.
    QTest::newRow("two codings, last applied first")
        << ContentEncoding::encodeBrotli(ContentEncoding::encodeGzip(text)) << QByteArray("gzip, br");
    // Concatenated gzip members decode to the concatenation of their texts.
    QTest::newRow("gzip in three members")
        << ContentEncoding::encodeGzip(text.left(1000)) + ContentEncoding::encodeGzip(text.mid(1000, 5000)) +
               ContentEncoding::encodeGzip(text.mid(6000))
        << QByteArray("gzip");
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
    const QByteArray gzip = ContentEncoding::encodeGzip(sample());
    const QByteArray br = ContentEncoding::encodeBrotli(sample());
    QTest::newRow("gzip cut short") << gzip.left(gzip.size() / 2) << QByteArray("gzip");
    QTest::newRow("br cut short") << br.left(br.size() / 2) << QByteArray("br");
    QTest::newRow("plain text called gzip") << QByteArray("{\"job_id\":\"1\"}") << QByteArray("gzip");
    QTest::newRow("plain text called br") << QByteArray("{\"job_id\":\"1\"}") << QByteArray("br");
    QTest::newRow("unknown coding") << sample() << QByteArray("compress");
    const QByteArray deflate = ContentEncoding::encodeDeflate(sample());
    // Bytes after a complete stream are refused, whether junk, a lone byte that could begin
    // another gzip member, or zero padding.
    QTest::newRow("junk after gzip") << gzip + "junk" << QByteArray("gzip");
    QTest::newRow("one stray byte after gzip") << gzip + '\x1f' << QByteArray("gzip");
    QTest::newRow("zeros after gzip") << gzip + QByteArray(8, '\0') << QByteArray("gzip");
    // A further gzip member must be complete as well.
    QTest::newRow("second gzip member cut short") << gzip + gzip.left(20) << QByteArray("gzip");
    QTest::newRow("junk after zlib deflate") << deflate + "junk" << QByteArray("deflate");
    QTest::newRow("junk after raw deflate")
        << ContentEncoding::encodeRawDeflate(sample()) + "junk" << QByteArray("deflate");
    // Concatenated gzip members are accepted, but a second zlib stream after the first is refused.
    QTest::newRow("a second zlib stream") << deflate + deflate << QByteArray("deflate");
    QTest::newRow("junk after br") << br + "junk" << QByteArray("br");
    // Empty input is not a valid gzip body.
    QTest::newRow("empty gzip") << QByteArray() << QByteArray("gzip");
    QTest::newRow("five codings") << sample() << QByteArray("identity, gzip, gzip, gzip, gzip, gzip");
}

void TestContentDecoding::refuses()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, coding);
    QVERIFY(!ContentDecoding::decode(encoded, coding));
}

// The answer arrives in pieces of any size; the result must not depend on where they break.
void TestContentDecoding::piecewiseEqualsWhole_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<int>("piece");
    const QByteArray text = sample();
    // The first member holds just 7 bytes of text, so small pieces cut across both its end and the
    // next member's header.
    const QByteArray members =
        ContentEncoding::encodeGzip(text.left(7)) + ContentEncoding::encodeGzip(text.mid(7));
    for (const int piece : {1, 7, 4096}) {
        QTest::addRow("gzip members, %d-byte pieces", piece) << members << QByteArray("gzip") << piece;
        QTest::addRow("br, %d-byte pieces", piece)
            << ContentEncoding::encodeBrotli(text) << QByteArray("br") << piece;
        QTest::addRow("raw deflate, %d-byte pieces", piece)
            << ContentEncoding::encodeRawDeflate(text) << QByteArray("deflate") << piece;
    }
}

void TestContentDecoding::piecewiseEqualsWhole()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, coding);
    QFETCH(int, piece);
    const auto decoder = ContentDecoding::Decoder::create(coding);
    QVERIFY(decoder);
    // Each write passes piece bytes or whatever remains, so a 30-byte input with piece 7 is
    // written as 7, 7, 7, 7 and 2.
    for (qsizetype at = 0; at < encoded.size(); at += piece)
        QVERIFY2(decoder->write(encoded.constData() + at, qMin<qsizetype>(piece, encoded.size() - at)),
                 qPrintable(decoder->errorString()));
    // finish is where an input that stopped mid-stream would be reported, so output is compared
    // only after it succeeds.
    QVERIFY2(decoder->finish(), qPrintable(decoder->errorString()));
    QCOMPARE(decoder->output(), sample());
}

// A small answer that inflates far past the cap fails without producing more than it.
void TestContentDecoding::capBoundsOutput_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("coding");
    // 4 MiB of zeros compress to a small body, so the cap is reached by inflation rather than by
    // input size.
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    QTest::newRow("gzip") << ContentEncoding::encodeGzip(zeros) << QByteArray("gzip");
    QTest::newRow("br") << ContentEncoding::encodeBrotli(zeros) << QByteArray("br");
    QTest::newRow("deflate") << ContentEncoding::encodeDeflate(zeros) << QByteArray("deflate");
    QTest::newRow("identity") << zeros << QByteArray();
    QTest::newRow("gzip, then br") << ContentEncoding::encodeBrotli(ContentEncoding::encodeGzip(zeros))
                                   << QByteArray("gzip, br");
}

void TestContentDecoding::capBoundsOutput()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, coding);
    const qsizetype cap = 1024 * 1024;
    // The cap of 1048576 bytes is a quarter of the 4194304 decoded bytes, so both the one-shot
    // path and the piecewise path must refuse.
    QVERIFY(!ContentDecoding::decode(encoded, coding, cap));
    const auto decoder = ContentDecoding::Decoder::create(coding, cap);
    // The whole input goes in one write, so the failure comes from write itself, before finish,
    // and what was produced stays within the cap.
    QVERIFY(!decoder->write(encoded.constData(), encoded.size()));
    QVERIFY(decoder->output().size() <= cap);
    QCOMPARE(decoder->errorString(), QStringLiteral("it is larger than 1048576 bytes"));
    // Within the cap, the same data decodes.
    QCOMPARE(ContentDecoding::decode(encoded, coding, 8 * 1024 * 1024).value_or(QByteArray()).size(),
             4 * 1024 * 1024);
}

LUMIVEX_TEST_GUILESS_MAIN(TestContentDecoding)
#include "tst_contentdecoding.moc"
