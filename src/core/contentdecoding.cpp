/*
 * Undoes stacked HTTP content codings as a chain. Decoder::create turns the header value into one
 * Stage per coding, ordered last-applied first, and wraps them in a StackedDecoder. Bytes written
 * go to the first stage, and each stage hands its output through a sink callback to feed, which
 * passes it on to the next stage; after the last stage the bytes are appended to the output. feed
 * counts the bytes entering every stage, and the final output, against the cap. finish, called
 * once all input has been written, asks each stage whether its stream really ended.
 */
#include "contentdecoding.h"

#include <QList>

#include <functional>
#include <utility>
#include <vector>

#include <brotli/decode.h>
#include <zlib.h>

namespace ContentDecoding {

namespace {

// More stacked codings than this is no answer a service of ours sends; each stage may
// produce up to the cap, so their number bounds the work.
constexpr qsizetype maxCodings = 4;
// This is both the largest input slice given to inflate in one pass and the size of the output
// buffer each stage keeps on the stack per round.
constexpr qsizetype chunkSize = 64 * 1024;

// One coding undone. Its output goes on to `sink` piece by piece, so no stage holds
// more than one chunk of another's data.
class Stage {
public:
    using Sink = std::function<bool(const char*, qsizetype)>;
    virtual ~Stage() = default;
    virtual bool write(const char* data, qsizetype size, const Sink& sink) = 0;
    virtual bool finish() = 0;
    [[nodiscard]] const QString& error() const { return m_error; }

protected:
    // Only the first reason is kept, so later failures do not overwrite the cause.
    bool fail(QString why)
    {
        if (m_error.isEmpty())
            m_error = std::move(why);
        return false;
    }
    QString m_error;
};

// gzip (every member, RFC 1952) or deflate (zlib-wrapped or raw, as servers send both).
class ZlibStage final : public Stage {
public:
    enum class Kind { Gzip, Deflate };
    explicit ZlibStage(Kind kind)
        : m_kind(kind)
    {}
    ~ZlibStage() override
    {
        if (m_initialised)
            inflateEnd(&m_stream);
    }

    bool write(const char* data, qsizetype size, const Sink& sink) override
    {
        auto* next = reinterpret_cast<const Bytef*>(data);
        qsizetype left = size;
        while (left > 0) {
            // For gzip, bytes after a member's end are a new member, as in two gzip files joined
            // together. inflateReset starts decoding it from the same z_stream.
            if (m_ended) {
                // gzip: another member may follow; deflate: nothing may.
                if (m_kind == Kind::Deflate)
                    return fail(QStringLiteral("data follows the end of the deflate stream"));
                if (inflateReset(&m_stream) != Z_OK)
                    return fail(QStringLiteral("the decoder could not be reset"));
                m_ended = false;
            }
            if (!m_initialised) {
                // Which deflate it is shows in the first two bytes, which may come apart.
                if (m_kind == Kind::Deflate && m_head.size() + left < 2) {
                    m_head.append(reinterpret_cast<const char*>(next), left);
                    return true;
                }
                if (!m_head.isEmpty()) {
                    // m_head is emptied before the recursive calls, so they take the normal path.
                    // start sees the held byte plus the first new byte, then the held byte is
                    // decoded, then all of the new input.
                    const QByteArray held = std::exchange(m_head, {});
                    const QByteArray firstTwo = held + QByteArray(reinterpret_cast<const char*>(next), 1);
                    if (!start(reinterpret_cast<const Bytef*>(firstTwo.constData()), firstTwo.size()) ||
                        !write(held.constData(), held.size(), sink))
                        return false;
                    return write(reinterpret_cast<const char*>(next), left, sink);
                }
                if (!start(next, left))
                    return false;
            }
            m_inStream = true;
            m_stream.next_in = const_cast<Bytef*>(next);
            // avail_in is a uInt, so at most chunkSize bytes are offered per pass. The outer loop
            // advances by what inflate actually used.
            m_stream.avail_in = static_cast<uInt>(qMin<qsizetype>(left, chunkSize));
            const uInt given = m_stream.avail_in;
            // Until the input is used up and the output no longer fills the whole buffer.
            bool full = true;
            // A full output buffer may mean inflate still holds output, so the loop runs once more
            // even with no input left.
            while (!m_ended && (m_stream.avail_in > 0 || full)) {
                char out[chunkSize];
                m_stream.next_out = reinterpret_cast<Bytef*>(out);
                m_stream.avail_out = sizeof out;
                const int result = inflate(&m_stream, Z_NO_FLUSH);
                if (result == Z_STREAM_END) {
                    m_ended = true;
                    m_inStream = false;
                } else if (result != Z_OK && result != Z_BUF_ERROR) {
                    return fail(m_stream.msg ? QString::fromLatin1(m_stream.msg)
                                             : QStringLiteral("damaged compressed data"));
                }
                const auto produced = static_cast<qsizetype>(sizeof out - m_stream.avail_out);
                if (produced > 0 && !sink(out, produced))
                    return false;
                full = m_stream.avail_out == 0;
                // Z_BUF_ERROR with nothing produced means inflate cannot progress on this input,
                // so looping again would spin forever.
                if (result == Z_BUF_ERROR && produced == 0)
                    break;
            }
            const qsizetype used = static_cast<qsizetype>(given - m_stream.avail_in);
            // If inflate took none of the offered bytes and did not end, the outer loop would
            // never advance, so this is treated as damage.
            if (used == 0 && !m_ended)
                return fail(QStringLiteral("damaged compressed data"));
            // When a stream ends mid-slice, the unused bytes go round the outer loop and reach the
            // m_ended branch.
            next += used;
            left -= used;
        }
        return true;
    }

    bool finish() override
    {
        // finish fails when no data ever arrived (an empty body included), when a stream or gzip
        // member is still open, or when a lone deflate byte is still held.
        if (!m_initialised || m_inStream || !m_head.isEmpty())
            return fail(QStringLiteral("the compressed data ends early"));
        return true;
    }

private:
    bool start(const Bytef* data, qsizetype size)
    {
        // Adding 16 to the window bits makes zlib expect and check a gzip header and trailer.
        int window = 15 + 16; // gzip only
        if (m_kind == Kind::Deflate) {
            // A zlib header: compression method 8 and a check over the first two bytes.
            const bool wrapped = size < 2 || ((data[0] & 0x0f) == 8 && ((data[0] << 8) | data[1]) % 31 == 0);
            window = wrapped ? 15 : -15;
        }
        if (inflateInit2(&m_stream, window) != Z_OK)
            return fail(QStringLiteral("the decoder could not be made"));
        m_initialised = true;
        return true;
    }

    Kind m_kind;
    QByteArray m_head; // deflate: a first byte, held until the second shows the wrapping
    z_stream m_stream{};
    bool m_initialised = false;
    bool m_inStream = false; // a stream (gzip: member) has begun and not ended
    bool m_ended = false;
};

class BrotliStage final : public Stage {
public:
    BrotliStage()
        : m_state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr))
    {}
    ~BrotliStage() override
    {
        if (m_state)
            BrotliDecoderDestroyInstance(m_state);
    }

    bool write(const char* data, qsizetype size, const Sink& sink) override
    {
        if (!m_state)
            return fail(QStringLiteral("the decoder could not be made"));
        size_t availableIn = static_cast<size_t>(size);
        auto* nextIn = reinterpret_cast<const uint8_t*>(data);
        // NEEDS_MORE_OUTPUT loops again with a fresh buffer, while NEEDS_MORE_INPUT leaves until
        // the next write. The loop also runs with no input left while the decoder still holds
        // output.
        while (availableIn > 0 || BrotliDecoderHasMoreOutput(m_state)) {
            if (m_done)
                return fail(QStringLiteral("data follows the end of the brotli stream"));
            uint8_t out[chunkSize];
            size_t availableOut = sizeof out;
            uint8_t* nextOut = out;
            const BrotliDecoderResult result = BrotliDecoderDecompressStream(
                m_state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
            const auto produced = static_cast<qsizetype>(sizeof out - availableOut);
            if (produced > 0 && !sink(reinterpret_cast<const char*>(out), produced))
                return false;
            if (result == BROTLI_DECODER_RESULT_ERROR)
                return fail(
                    QString::fromLatin1(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(m_state))));
            // After SUCCESS, leftover input is refused, and m_done makes any later write fail as
            // well.
            if (result == BROTLI_DECODER_RESULT_SUCCESS) {
                m_done = true;
                if (availableIn > 0)
                    return fail(QStringLiteral("data follows the end of the brotli stream"));
            }
            if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
                break;
        }
        return true;
    }

    bool finish() override
    {
        if (!m_done)
            return fail(QStringLiteral("the compressed data ends early"));
        return true;
    }

private:
    BrotliDecoderState* m_state;
    bool m_done = false;
};

class StackedDecoder final : public Decoder {
public:
    // m_produced has one slot per stage plus one. Slot i counts bytes entering stage i, and the
    // last slot counts the final output. With "br, gzip" and a cap of 100, a 10-byte body adds 10
    // to slot 0, but if it inflates to 150 bytes, slot 1 or 2 passes the cap.
    StackedDecoder(std::vector<std::unique_ptr<Stage>> stages, qsizetype cap)
        : m_stages(std::move(stages))
        , m_produced(m_stages.size() + 1, 0)
        , m_cap(cap)
    {}

    bool write(const char* data, qsizetype size) override
    {
        // Once an error is recorded, every later write and finish returns false at once.
        if (!m_error.isEmpty())
            return false;
        return feed(0, data, size);
    }

    bool finish() override
    {
        if (!m_error.isEmpty())
            return false;
        // Each stage's end may still push output through the ones after it.
        for (size_t i = 0; i < m_stages.size(); ++i) {
            if (!m_stages[i]->finish())
                return failWith(m_stages[i]->error());
        }
        return true;
    }

    QByteArray& output() override { return m_output; }
    [[nodiscard]] QString errorString() const override { return m_error; }

private:
    // Data flows depth-first: a stage's sink calls feed for the next stage, so one chunk travels
    // to the output before the stage decodes more. The cap is checked before a stage sees the
    // bytes.
    bool feed(size_t stage, const char* data, qsizetype size)
    {
        m_produced[stage] += size;
        if (m_produced[stage] > m_cap)
            return failWith(QStringLiteral("it is larger than %1 bytes").arg(m_cap));
        if (stage == m_stages.size()) {
            m_output.append(data, size);
            return true;
        }
        const bool ok = m_stages[stage]->write(data, size, [this, stage](const char* out, qsizetype length) {
            return feed(stage + 1, out, length);
        });
        // When a sink refused because a later stage passed the cap, that reason is already in
        // m_error and failWith keeps it. The stage's own error, often empty in this case, is then
        // ignored.
        if (!ok)
            return failWith(m_stages[stage]->error());
        return true;
    }

    bool failWith(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why.isEmpty() ? QStringLiteral("damaged data") : why;
        return false;
    }

    std::vector<std::unique_ptr<Stage>> m_stages;
    std::vector<qsizetype> m_produced; // input of each stage, and the final output
    qsizetype m_cap;
    QByteArray m_output;
    QString m_error;
};

} // namespace

std::unique_ptr<Decoder> Decoder::create(const QByteArray& contentEncoding, qsizetype cap)
{
    // Items are trimmed and lowercased. Empty and "identity" items are dropped, so "" or
    // "identity" gives no stages, and the output is the input itself, still bounded by the cap.
    QList<QByteArray> codings;
    for (const QByteArray& item : contentEncoding.split(',')) {
        const QByteArray coding = item.trimmed().toLower();
        if (!coding.isEmpty() && coding != "identity")
            codings.append(coding);
    }
    // The count is checked after "identity" and empty items are dropped, so only real codings
    // count toward the limit.
    if (codings.size() > maxCodings)
        return nullptr;
    std::vector<std::unique_ptr<Stage>> stages;
    // The last coding applied is undone first.
    for (auto it = codings.crbegin(); it != codings.crend(); ++it) {
        if (*it == "br")
            stages.push_back(std::make_unique<BrotliStage>());
        else if (*it == "gzip" || *it == "x-gzip")
            stages.push_back(std::make_unique<ZlibStage>(ZlibStage::Kind::Gzip));
        else if (*it == "deflate")
            stages.push_back(std::make_unique<ZlibStage>(ZlibStage::Kind::Deflate));
        else
            return nullptr;
    }
    return std::make_unique<StackedDecoder>(std::move(stages), cap);
}

std::optional<QByteArray> decode(const QByteArray& body, const QByteArray& contentEncoding, qsizetype cap)
{
    const std::unique_ptr<Decoder> decoder = Decoder::create(contentEncoding, cap);
    if (!decoder || !decoder->write(body.constData(), body.size()) || !decoder->finish())
        return std::nullopt;
    // The output is moved out, because the decoder is destroyed when the function returns.
    return std::move(decoder->output());
}

} // namespace ContentDecoding
