// Content decoding of HTTP answers. Input: its last byte chooses the form, then
// - form 0: any body under one of a set of Content-Encoding values and a cap. It is decoded
//   or refused; what comes out never passes the cap, and the answer fed to the streaming
//   decoder in pieces of random sizes gives what decoding it whole gives.
// - form 1: a payload, coded by the stand-in's encoders with up to three codings (gzip in
//   one to three members, zlib-wrapped or raw deflate, brotli, identity), perhaps followed
//   by junk or cut short. A whole answer decodes to the payload exactly when every stage
//   fits the cap; junk after it and an answer cut short are refused. Whole or in pieces,
//   the decoders agree.

#include "fuzzcheck.h"

#include "contentencoding.h"
#include "core/contentdecoding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

#include <algorithm>
#include <optional>
#include <random>

namespace {

using ContentDecoding::Decoder;

// The answer fed to a streaming decoder in pieces whose sizes a seeded generator picks
// (empty pieces included): its output, or nothing when any step fails.
std::optional<QByteArray> decodeInPieces(const QByteArray& body, const QByteArray& coding, qsizetype cap,
                                         quint32 seed)
{
    const std::unique_ptr<Decoder> decoder = Decoder::create(coding, cap);
    if (!decoder)
        return std::nullopt;
    std::minstd_rand random(seed);
    const int largest = 1 + int(random() % 700);
    bool ok = true;
    for (qsizetype at = 0; ok && at <= body.size();) {
        const qsizetype piece = std::min<qsizetype>(qsizetype(random() % (largest + 1)), body.size() - at);
        ok = decoder->write(body.constData() + at, piece);
        if (at == body.size())
            break;
        at += piece;
    }
    const bool whole = ok && decoder->finish();
    FUZZ_CHECK(decoder->output().size() <= cap, "the streaming decoder holds more than the cap");
    FUZZ_CHECK(whole || !decoder->errorString().isEmpty(), "a refusal without a reason");
    if (!whole)
        return std::nullopt;
    return decoder->output();
}

QByteArray describe(const QByteArray& coding, qsizetype cap, const QByteArray& body)
{
    return "coding \"" + coding + "\", cap " + QByteArray::number(cap) + ", " +
           QByteArray::number(body.size()) + " bytes: " + body.left(64).toHex();
}

void anyBody(FuzzedDataProvider& input)
{
    static const char* const codings[] = {"",
                                          "identity",
                                          "gzip",
                                          "x-gzip",
                                          "deflate",
                                          "br",
                                          "gzip, br",
                                          "br, gzip",
                                          "deflate, br",
                                          "GZIP, identity",
                                          " br  ",
                                          "compress",
                                          "gzip, gzip, gzip, gzip, gzip"};
    const QByteArray coding = input.PickValueInArray(codings);
    // Bounded, so that a small body that inflates far costs little.
    const qsizetype cap = input.ConsumeIntegralInRange<qsizetype>(0, 256 * 1024);
    const quint32 seed = input.ConsumeIntegral<quint32>();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const QByteArray body = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));

    const auto whole = ContentDecoding::decode(body, coding, cap);
    if (whole)
        FUZZ_CHECK(whole->size() <= cap, "decoded past the cap: " + describe(coding, cap, body));
    const auto pieces = decodeInPieces(body, coding, cap, seed);
    FUZZ_CHECK(whole.has_value() == pieces.has_value(),
               "whole and in pieces, the decoders disagree on refusing: " + describe(coding, cap, body));
    if (whole)
        FUZZ_CHECK(*whole == *pieces,
                   "whole and in pieces, the decoders give different bytes: " + describe(coding, cap, body));
}

enum class Coding { Identity, Gzip, Deflate, RawDeflate, Brotli };

void codedPayload(FuzzedDataProvider& input)
{
    const int count = input.ConsumeIntegralInRange(0, 3);
    QList<Coding> codings;
    for (int i = 0; i < count; ++i)
        codings.append(input.PickValueInArray(
            {Coding::Identity, Coding::Gzip, Coding::Deflate, Coding::RawDeflate, Coding::Brotli}));
    const int members = input.ConsumeIntegralInRange(1, 3);
    const quint32 splitSeed = input.ConsumeIntegral<quint32>();
    const int ending = input.ConsumeIntegralInRange(0, 2); // whole, junk after, cut short
    const int junkLength = input.ConsumeIntegralInRange(1, 16);
    const bool generousCap = input.ConsumeBool();
    const quint32 capSeed = input.ConsumeIntegral<quint32>();
    const quint32 pieceSeed = input.ConsumeIntegral<quint32>();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const QByteArray payload(bytes.data(), qsizetype(bytes.size()));

    // Applied first to last; each stage of the decoder sees one of these as its input.
    QByteArray body = payload;
    qsizetype largest = body.size();
    QByteArray header;
    Coding outermost = Coding::Identity;
    QList<qsizetype> memberEnds; // of the outermost gzip coding
    std::minstd_rand random(splitSeed);
    for (const Coding coding : codings) {
        const char* name = "identity";
        switch (coding) {
        case Coding::Identity:
            break;
        case Coding::Gzip: {
            QByteArray joined;
            memberEnds.clear();
            qsizetype at = 0;
            for (int m = 0; m < members; ++m) {
                const qsizetype length =
                    m + 1 == members ? body.size() - at : qsizetype(random() % quint32(body.size() - at + 1));
                joined += ContentEncoding::encodeGzip(body.mid(at, length));
                memberEnds.append(joined.size());
                at += length;
            }
            body = joined;
            name = "gzip";
            break;
        }
        case Coding::Deflate:
            body = ContentEncoding::encodeDeflate(body);
            name = "deflate";
            break;
        case Coding::RawDeflate:
            body = ContentEncoding::encodeRawDeflate(body);
            name = "deflate";
            break;
        case Coding::Brotli:
            body = ContentEncoding::encodeBrotli(body);
            name = "br";
            break;
        }
        if (coding != Coding::Identity) {
            outermost = coding;
            largest = std::max(largest, body.size());
        }
        header += header.isEmpty() ? QByteArray(name) : ", " + QByteArray(name);
    }
    if (outermost != Coding::Gzip)
        memberEnds.clear();

    const qsizetype cap =
        generousCap ? ContentDecoding::defaultCap : qsizetype(capSeed % quint32(2 * largest + 2));
    std::optional<bool> accepted; // what must happen, where it is known
    if (ending == 0) {
        accepted = largest <= cap;
    } else if (ending == 1 && outermost != Coding::Identity) {
        // Junk that cannot be the start of another gzip member.
        QByteArray junk;
        for (int i = 0; i < junkLength; ++i)
            junk += char(random());
        if (junk.at(0) == '\x1f')
            junk[0] = 'J';
        body += junk;
        accepted = false;
    } else if (ending == 2 && outermost != Coding::Identity) {
        const qsizetype cut = 1 + qsizetype(random() % quint32(body.size()));
        body.chop(cut);
        // A gzip answer cut where a member ends is a shorter answer, not a damaged one.
        if (!memberEnds.contains(body.size()))
            accepted = false;
    }

    const auto whole = ContentDecoding::decode(body, header, cap);
    if (accepted) {
        FUZZ_CHECK(whole.has_value() == *accepted,
                   QByteArray(*accepted ? "refused: " : "accepted: ") + describe(header, cap, body));
    }
    if (whole) {
        FUZZ_CHECK(whole->size() <= cap, "decoded past the cap: " + describe(header, cap, body));
        if (ending == 0)
            FUZZ_CHECK(*whole == payload, "the payload came back changed: " + describe(header, cap, body));
    }
    const auto pieces = decodeInPieces(body, header, cap, pieceSeed);
    FUZZ_CHECK(whole.has_value() == pieces.has_value(),
               "whole and in pieces, the decoders disagree on refusing: " + describe(header, cap, body));
    if (whole)
        FUZZ_CHECK(*whole == *pieces,
                   "whole and in pieces, the decoders give different bytes: " + describe(header, cap, body));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        codedPayload(input);
    else
        anyBody(input);
    return 0;
}
