#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Content-Encoding of HTTP answers: the client advertises br, gzip and deflate and
// decodes them itself, so it sees and checks the raw bytes. Decoding is bounded: past
// `cap` bytes of output (at any stage of stacked codings) it fails, so a small answer
// that inflates without end costs no more than the cap in memory and work.
namespace ContentDecoding {

// Generous for a job record that carries a Base64 picture.
constexpr qsizetype defaultCap = 32 * 1024 * 1024;

// Undoes the codings named by a Content-Encoding value ("gzip", "br, gzip", "identity",
// empty), last applied first. Nothing when a coding is unknown, the data is damaged, cut
// short or followed by anything else, or the result would pass `cap`.
std::optional<QByteArray> decode(const QByteArray& body, const QByteArray& contentEncoding,
                                 qsizetype cap = defaultCap);

// The same, fed piece by piece as the answer arrives.
class Decoder {
public:
    // Nothing when `contentEncoding` names a coding we don't know (or too many).
    static std::unique_ptr<Decoder> create(const QByteArray& contentEncoding, qsizetype cap = defaultCap);
    virtual ~Decoder() = default;

    // False once decoding has failed; errorString() says why.
    virtual bool write(const char* data, qsizetype size) = 0;
    // The answer is complete: false when a coded stream is cut short.
    virtual bool finish() = 0;
    // Everything decoded so far.
    [[nodiscard]] virtual QByteArray& output() = 0;
    [[nodiscard]] virtual QString errorString() const = 0;
};

} // namespace ContentDecoding
