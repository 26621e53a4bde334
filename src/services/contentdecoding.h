#pragma once

#include <QByteArray>

#include <optional>

// Content-Encoding of HTTP answers: the client advertises br, gzip and deflate and
// decodes them itself, so it sees and checks the raw bytes.
namespace ContentDecoding {

// Undoes the codings named by a Content-Encoding value ("gzip", "br, gzip", "identity",
// empty), last applied first. Nothing when a coding is unknown or the data is damaged.
std::optional<QByteArray> decode(const QByteArray& body, const QByteArray& contentEncoding);

std::optional<QByteArray> decodeBrotli(const QByteArray& data);
// zlib-wrapped or raw deflate data (servers send both as "deflate"), and gzip members.
std::optional<QByteArray> decodeZlib(const QByteArray& data);

// The reverse, for the stand-in service and tests.
QByteArray encodeBrotli(const QByteArray& data);
QByteArray encodeGzip(const QByteArray& data);
QByteArray encodeDeflate(const QByteArray& data); // zlib-wrapped, as HTTP's "deflate" is defined

} // namespace ContentDecoding
