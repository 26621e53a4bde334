#pragma once

#include <QByteArray>

// The codings the app decodes, applied: for the stand-in service's compressed answers
// and for tests. The app itself only ever decodes.
namespace ContentEncoding {

QByteArray encodeBrotli(const QByteArray& data);
QByteArray encodeGzip(const QByteArray& data);
QByteArray encodeDeflate(const QByteArray& data);    // zlib-wrapped, as HTTP's "deflate" is defined
QByteArray encodeRawDeflate(const QByteArray& data); // without the zlib wrapping, as some servers send it

} // namespace ContentEncoding
