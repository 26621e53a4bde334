/*
 * Undoes and applies the HTTP content codings br, gzip and deflate with the Brotli and zlib
 * libraries. decode splits a Content-Encoding value and drops identity and empty items. It then
 * undoes the remaining codings from last to first, each step feeding the next, and any failure
 * ends the chain with nothing. Gzip and deflate both go to decodeZlib. The encoders build whole
 * buffers in a single call.
 */
#include "contentdecoding.h"

#include <QList>

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <zlib.h>

namespace ContentDecoding {

namespace {

// In zlib's windowBits, 15 is the largest (32 KiB) window. Adding 32 lets inflate accept either a
// zlib or a gzip header, a negative value reads raw deflate with no header, and adding 16 writes a
// gzip wrapper.
constexpr int zlibOrGzipWindow = 15 + 32; // automatic header detection
constexpr int rawDeflateWindow = -15;
constexpr int gzipWindow = 15 + 16;

// Inflates in 64 KiB chunks until zlib reports the stream's end, appending the filled part of each
// chunk. Any error code yields nothing, and so does a call that leaves the input used up without
// filling the output. After a successful init, inflateEnd runs on each way out.
std::optional<QByteArray> inflateWith(const QByteArray& data, int windowBits)
{
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char chunk[64 * 1024];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
        // No progress with input left means the data ends early.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    return out;
}

// Sizes the output with deflateBound so that a single Z_FINISH call can hold the whole stream,
// then trims it to total_out.
QByteArray deflateWith(const QByteArray& data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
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

} // namespace

std::optional<QByteArray> decodeBrotli(const QByteArray& data)
{
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return std::nullopt;
    QByteArray out;
    size_t availableIn = static_cast<size_t>(data.size());
    auto* nextIn = reinterpret_cast<const uint8_t*>(data.constData());
    uint8_t chunk[64 * 1024];
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    // The decoder answers NEEDS_MORE_OUTPUT only when the 64 KiB chunk filled up, and any other
    // result ends the loop. Only SUCCESS counts, so input that stops early (NEEDS_MORE_INPUT) or
    // is corrupt returns nothing.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        size_t availableOut = sizeof chunk;
        uint8_t* nextOut = chunk;
        result =
            BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        out.append(reinterpret_cast<const char*>(chunk), static_cast<qsizetype>(sizeof chunk - availableOut));
    }
    BrotliDecoderDestroyInstance(state);
    if (result != BROTLI_DECODER_RESULT_SUCCESS)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> decodeZlib(const QByteArray& data)
{
    // Header detection comes first, so a gzip member or a zlib-wrapped stream decodes as such;
    // only if that fails is the same data read as raw deflate.
    if (auto wrapped = inflateWith(data, zlibOrGzipWindow))
        return wrapped;
    return inflateWith(data, rawDeflateWindow);
}

std::optional<QByteArray> decode(const QByteArray& body, const QByteArray& contentEncoding)
{
    QList<QByteArray> codings;
    for (const QByteArray& item : contentEncoding.split(',')) {
        const QByteArray coding = item.trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity")
            codings.append(coding);
    }
    std::optional<QByteArray> data = body;
    // Codings are listed in the order they were applied, so they come off from the end: for "br,
    // gzip" the gzip layer is undone first, then Brotli.
    for (auto it = codings.crbegin(); it != codings.crend() && data; ++it) {
        if (*it == "br")
            data = decodeBrotli(*data);
        else if (*it == "gzip" || *it == "x-gzip" || *it == "deflate")
            data = decodeZlib(*data);
        else
            return std::nullopt;
    }
    return data;
}

QByteArray encodeBrotli(const QByteArray& data)
{
    // Uses the input size plus 1024 when the library gives no bound; an encoder failure returns an
    // empty array.
    size_t size = BrotliEncoderMaxCompressedSize(static_cast<size_t>(data.size()));
    if (size == 0)
        size = static_cast<size_t>(data.size()) + 1024;
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               static_cast<size_t>(data.size()),
                               reinterpret_cast<const uint8_t*>(data.constData()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray encodeGzip(const QByteArray& data)
{
    return deflateWith(data, gzipWindow);
}

QByteArray encodeDeflate(const QByteArray& data)
{
    return deflateWith(data, 15);
}

} // namespace ContentDecoding
