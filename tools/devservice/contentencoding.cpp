/*
 * Compresses a whole byte array in one call into brotli, gzip, zlib-wrapped deflate or raw
 * deflate. The three zlib encodings share one helper and differ only in window bits. Each output
 * buffer is sized to the library's worst-case bound before the call, then cut down to the bytes
 * actually written.
 */
#include "contentencoding.h"

#include <brotli/encode.h>
#include <zlib.h>

namespace ContentEncoding {

namespace {

// In zlib, adding 16 to 15 window bits writes a gzip header and trailer; 15 gives a zlib wrapper
// and -15 raw deflate.
constexpr int gzipWindow = 15 + 16;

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

QByteArray encodeBrotli(const QByteArray& data)
{
    size_t size = BrotliEncoderMaxCompressedSize(static_cast<size_t>(data.size()));
    // A bound of 0 means the input is too large to bound, so the input size plus 1024 bytes is
    // used instead.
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

QByteArray encodeRawDeflate(const QByteArray& data)
{
    return deflateWith(data, -15);
}

} // namespace ContentEncoding
