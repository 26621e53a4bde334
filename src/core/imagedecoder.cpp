#include "imagedecoder.h"

#include "pixelrows.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

// Both C libraries report fatal errors by a long jump back into the function that set it
// up. Each function below that sets a jump point therefore holds nothing with a destructor
// between the jump point and the library calls, and every C++ object lives in its caller.

namespace {

using Failure = Image::DecodeFailure;

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

// Reads of Qt's own decoders are capped by Qt at 128 MB of pixels unless told otherwise.
void allowQtDecodingUpToTheLimit()
{
    static const bool raised = [] {
        QImageReader::setAllocationLimit(int(Image::maximumPixels * 4 / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(raised);
}

int divideRoundingUp(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

bool tooManyPixels(QSize size)
{
    return qint64(size.width()) * size.height() > Image::maximumPixels;
}

ImageDecoder::Result failed(Failure failure, QString reason, QSize size = {})
{
    ImageDecoder::Result result;
    result.failure = failure;
    result.reason = std::move(reason);
    result.size = size;
    return result;
}

// The answer to a question about the size alone: no image, the size if it could be read.
ImageDecoder::Result sizeRead(QSize size)
{
    return failed(Failure::Undecodable, {}, size);
}

ImageDecoder::Result tooLarge(QSize size)
{
    return failed(
        Failure::TooLarge,
        QStringLiteral("%1 × %2 pixels is more than can be opened").arg(size.width()).arg(size.height()),
        size);
}

// Pictures are shown, uploaded and saved as sRGB: colours described by an embedded profile
// are converted, in place. A profile Qt cannot read leaves the numbers as they are, as
// does a picture without one (taken to be sRGB already).
void convertToSrgb(QImage& image, const QColorSpace& space)
{
    if (!space.isValid())
        return;
    if (space == QColorSpace(QColorSpace::SRgb)) {
        image.setColorSpace(space);
        return;
    }
    image.setColorSpace(space);
    image.convertToColorSpace(QColorSpace::SRgb);
}

// The finished picture, in sRGB, at `divisor` pixels fewer per point along each side.
ImageDecoder::Result finished(QImage pixels, const QColorSpace& space, int divisor, QSize fullSize)
{
    convertToSrgb(pixels, space);
    pixels.setDevicePixelRatio(1.0 / divisor);
    ImageDecoder::Result result;
    result.image = Image(std::move(pixels), QSizeF(fullSize));
    result.size = fullSize;
    return result;
}

// Sums the pixels of blocks of `divisor` × `divisor` and writes their averages, one
// output pixel a block (the blocks at the right and bottom edges may be smaller). The
// averages are taken of premultiplied pixels, so transparency weighs as it should.
class BlockAverager {
public:
    BlockAverager(int sourceWidth, int divisor)
        : m_sourceWidth(sourceWidth)
        , m_divisor(divisor)
        , m_width(divideRoundingUp(sourceWidth, divisor))
        , m_sums(std::size_t(m_width) * 4, 0)
    {}

    void add(const uchar* row)
    {
        for (int x = 0; x < m_width; ++x) {
            const int columns = std::min(m_divisor, m_sourceWidth - x * m_divisor);
            const uchar* p = row + std::size_t(x) * m_divisor * 4;
            quint32 s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            for (int c = 0; c < columns; ++c, p += 4) {
                s0 += p[0];
                s1 += p[1];
                s2 += p[2];
                s3 += p[3];
            }
            quint32* sum = &m_sums[std::size_t(x) * 4];
            sum[0] += s0;
            sum[1] += s1;
            sum[2] += s2;
            sum[3] += s3;
        }
        ++m_rows;
    }

    [[nodiscard]] int rows() const { return m_rows; }

    // Writes the block averages and starts the next row of blocks.
    void flush(uchar* out)
    {
        for (int x = 0; x < m_width; ++x) {
            const quint32 count = quint32(std::min(m_divisor, m_sourceWidth - x * m_divisor) * m_rows);
            quint32* sum = &m_sums[std::size_t(x) * 4];
            for (int i = 0; i < 4; ++i) {
                out[x * 4 + i] = uchar((sum[i] + count / 2) / count);
                sum[i] = 0;
            }
        }
        m_rows = 0;
    }

private:
    int m_sourceWidth;
    int m_divisor;
    int m_width;
    int m_rows = 0;
    std::vector<quint32> m_sums;
};

// Reduces a whole picture, block by block.
QImage reducedCopy(const QImage& full, int divisor)
{
    QImage reduced = Image::allocatePixels(
        QSize(divideRoundingUp(full.width(), divisor), divideRoundingUp(full.height(), divisor)),
        full.format());
    if (reduced.isNull())
        return {};
    BlockAverager averager(full.width(), divisor);
    for (int y = 0; y < full.height(); ++y) {
        averager.add(full.constScanLine(y));
        if (averager.rows() == divisor || y + 1 == full.height())
            averager.flush(reduced.scanLine(y / divisor));
    }
    return reduced;
}

void premultiplyRow(uchar* row, int width)
{
    auto* pixels = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x)
        pixels[x] = qPremultiply(pixels[x]);
}

// Averages each block of 2 × 2 pixels of two rows of 32-bit pixels into one (an odd last
// column averages with itself), rounding to nearest.
void halveRows(const uchar* a, const uchar* b, int width, uchar* out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const auto pairSums = [&](const uchar* p, const uchar* q) { // two output pixels' sums
        const __m128i rowP = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i rowQ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(rowP, zero), _mm_unpacklo_epi8(rowQ, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(rowP, zero), _mm_unpackhi_epi8(rowQ, zero));
        return _mm_unpacklo_epi64(_mm_add_epi16(low, _mm_srli_si128(low, 8)),
                                  _mm_add_epi16(high, _mm_srli_si128(high, 8)));
    };
    for (; x + 4 <= width / 2; x += 4) {
        const __m128i first = _mm_srli_epi16(_mm_add_epi16(pairSums(a + x * 8, b + x * 8), two), 2);
        const __m128i second =
            _mm_srli_epi16(_mm_add_epi16(pairSums(a + x * 8 + 16, b + x * 8 + 16), two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < (width + 1) / 2; ++x) {
        const int right = 2 * x + 1 < width ? 4 : 0;
        const uchar* p = a + x * 8;
        const uchar* q = b + x * 8;
        for (int c = 0; c < 4; ++c)
            out[x * 4 + c] = uchar((p[c] + p[c + right] + q[c] + q[c + right] + 2) >> 2);
    }
}

// Halves a picture whose rows arrive one at a time, with a Lanczos filter of three lobes
// (six source pixels either side of each output pixel, edges repeated), keeping only the
// dozen rows the filter spans. Rows go in with add(); each output row can be taken as soon
// as the rows it reads are in.
class LanczosHalver {
public:
    LanczosHalver(int sourceWidth, int sourceHeight)
        : m_sourceWidth(sourceWidth)
        , m_sourceHeight(sourceHeight)
        , m_width(divideRoundingUp(sourceWidth, 2))
        , m_height(divideRoundingUp(sourceHeight, 2))
        , m_line(std::size_t(sourceWidth + 2 * reach + 2) * 4)
        , m_ring(std::size_t(ringRows) * paddedWidth() * 4, 0.0f)
    {
        // Output pixel x sits between source pixels 2x and 2x + 1; its taps are at half a
        // pixel, one and a half, … five and a half from it, on either side.
        double sum = 0;
        for (int j = 0; j < reach; ++j) {
            const double x = (j + 0.5) / 2;
            const double pi = std::numbers::pi;
            const double w = std::sin(pi * x) / (pi * x) * std::sin(pi * x / 3) / (pi * x / 3);
            m_weights[std::size_t(j)] = float(w);
            sum += 2 * w;
        }
        for (float& w : m_weights)
            w = float(w / sum);
    }

    // Takes the next source row, filtered across at once.
    void add(const uchar* row)
    {
        using namespace PixelRows;
        float* line = m_line.data();
        toFloats(row, m_sourceWidth, line + reach * 4);
        const Float4 first = load(line + reach * 4);
        const Float4 last = load(line + std::size_t(reach + m_sourceWidth - 1) * 4);
        for (int i = 0; i < reach; ++i)
            store(line + i * 4, first);
        for (int i = reach + m_sourceWidth; i < m_sourceWidth + 2 * reach + 2; ++i)
            store(line + std::size_t(i) * 4, last);
        float* out = ringRow(m_added);
        for (int x = 0; x < m_width; ++x) {
            const float* centre = line + std::size_t(reach + 2 * x) * 4; // source pixel 2x
            Float4 sum = {};
            for (int j = 0; j < reach; ++j)
                sum += m_weights[std::size_t(j)] * (load(centre - j * 4) + load(centre + (j + 1) * 4));
            store(out + std::size_t(x) * 4, sum);
        }
        ++m_added;
    }

    // Whether the next output row's source rows are all in.
    [[nodiscard]] bool ready() const
    {
        return m_next < m_height && m_added >= std::min(2 * m_next + reach + 1, m_sourceHeight);
    }

    // Writes the next output row as 32-bit pixels.
    void take(uchar* out, bool opaque)
    {
        using namespace PixelRows;
        const float* above[reach];
        const float* below[reach];
        for (int j = 0; j < reach; ++j) {
            above[j] = ringRow(std::max(2 * m_next - j, 0));
            below[j] = ringRow(std::min(2 * m_next + 1 + j, m_sourceHeight - 1));
        }
        for (int x = 0; x < m_width; x += 4) {
            Float4 sums[4] = {};
            for (int j = 0; j < reach; ++j) {
                const float w = m_weights[std::size_t(j)];
                for (int i = 0; i < 4; ++i) {
                    const std::size_t at = std::size_t(x + i) * 4;
                    sums[i] += w * (load(above[j] + at) + load(below[j] + at));
                }
            }
            if (!opaque)
                for (Float4& sum : sums)
                    sum = clampToAlpha(sum);
            storePixels(sums, opaque, out + std::size_t(x) * 4, std::min(4, m_width - x));
        }
        ++m_next;
    }

private:
    static constexpr int reach = 6;
    static constexpr int ringRows = 16; // more than the 2 × reach rows an output row spans

    [[nodiscard]] int paddedWidth() const { return (m_width + 3) / 4 * 4; }
    [[nodiscard]] float* ringRow(int y) { return &m_ring[std::size_t(y % ringRows) * paddedWidth() * 4]; }

    int m_sourceWidth;
    int m_sourceHeight;
    int m_width;
    int m_height;
    std::array<float, reach> m_weights{};
    std::vector<float> m_line;
    std::vector<float> m_ring;
    int m_added = 0;
    int m_next = 0;
};

// --- JPEG ------------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager; // first, so the library's pointer to it is a pointer to this
    std::jmp_buf jump;
    bool incomplete = false;
    char message[JMSG_LENGTH_MAX] = {};
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// The decoder's warnings say whether the picture is whole. Data that ends before the
// picture does (a file cut short, or a scan that runs into a marker, as in a file cut
// short and closed with an end marker) leaves part of it grey: refused. Stray bytes
// between segments are skipped without loss: accepted.
void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER) {
        error->incomplete = true;
        if (error->message[0] == '\0')
            (*cinfo->err->format_message)(cinfo, error->message);
    }
}

// Feeds the decoder from a QIODevice, a buffer at a time.
struct DeviceSource {
    jpeg_source_mgr manager{}; // first, as above; empty until the first read
    QIODevice* device = nullptr;
    JOCTET* buffer = nullptr;
    std::size_t capacity = 0;
    bool startOfFile = true;
};

void jpegInitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<DeviceSource*>(cinfo->src)->startOfFile = true;
}

boolean jpegFillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<DeviceSource*>(cinfo->src);
    qint64 count = source->device->read(reinterpret_cast<char*>(source->buffer), qint64(source->capacity));
    if (count <= 0) {
        if (source->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // As libjpeg's own sources do: warn, and end the data with an end marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = std::size_t(count);
    source->startOfFile = false;
    return TRUE;
}

void jpegSkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = cinfo->src;
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        (void)(*source->fill_input_buffer)(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= std::size_t(count);
}

void jpegTermSource(j_decompress_ptr) {}

struct JpegSession {
    jpeg_decompress_struct cinfo{};
    JpegError error;
    DeviceSource source;
};

bool jpegReadHeader(JpegSession& s)
{
    if (setjmp(s.error.jump))
        return false;
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF); // EXIF
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 2, 0xFFFF); // ICC profile
    return jpeg_read_header(&s.cinfo, TRUE) == JPEG_HEADER_OK;
}

// Reads the embedded ICC profile into `profile` (malloc'd by the library; the caller frees).
bool jpegReadIccProfile(JpegSession& s, JOCTET** profile, unsigned int* length)
{
    if (setjmp(s.error.jump))
        return false;
    return jpeg_read_icc_profile(&s.cinfo, profile, length);
}

bool jpegStart(JpegSession& s, int divisor, J_COLOR_SPACE output)
{
    if (setjmp(s.error.jump))
        return false;
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = unsigned(divisor);
    s.cinfo.out_color_space = output;
    return jpeg_start_decompress(&s.cinfo);
}

// Decodes the next `count` rows into `rows`.
bool jpegReadScanlines(JpegSession& s, JSAMPROW* rows, int count)
{
    if (setjmp(s.error.jump))
        return false;
    for (int read = 0; read < count;) {
        const JDIMENSION got = jpeg_read_scanlines(&s.cinfo, rows + read, JDIMENSION(count - read));
        if (got == 0)
            return false;
        read += int(got);
    }
    return true;
}

bool jpegFinish(JpegSession& s)
{
    if (setjmp(s.error.jump))
        return false;
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

// CMYK rows as photo tools write them (inverted, as Adobe's) turned into RGB32, in place.
void cmykToRgb(uchar* row, int width)
{
    auto* pixels = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x) {
        const uchar* p = row + std::size_t(x) * 4;
        const int k = p[3];
        pixels[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
    }
}

// Puts stored rows y0 to y0 + count of a `width` × `height` picture where EXIF orientation
// `orientation` (2 to 8) sends them in the upright picture `out`: 2 to 4 mirror or flip
// them, 5 to 8 turn rows into columns, each written as one run of `count` pixels.
void placeRows(const JSAMPROW* rows, int y0, int count, int width, int height, int orientation, QImage& out)
{
    if (orientation <= 4) {
        for (int i = 0; i < count; ++i) {
            const auto* in = reinterpret_cast<const quint32*>(rows[i]);
            const int y = y0 + i;
            auto* line = reinterpret_cast<quint32*>(out.scanLine(orientation == 2 ? y : height - 1 - y));
            if (orientation == 4)
                std::memcpy(line, in, std::size_t(width) * 4);
            else
                for (int x = 0; x < width; ++x)
                    line[width - 1 - x] = in[x];
        }
        return;
    }
    const bool leftToRight = orientation == 5 || orientation == 8; // stored rows become columns …
    const bool topDown = orientation == 5 || orientation == 6;     // … and stored columns rows
    for (int x = 0; x < width; ++x) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(topDown ? x : width - 1 - x));
        if (leftToRight)
            for (int i = 0; i < count; ++i)
                line[y0 + i] = reinterpret_cast<const quint32*>(rows[i])[x];
        else
            for (int i = 0; i < count; ++i)
                line[height - 1 - y0 - i] = reinterpret_cast<const quint32*>(rows[i])[x];
    }
}

int jpegOrientation(const jpeg_decompress_struct& cinfo)
{
    for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1)
            continue;
        const QByteArray payload = QByteArray::fromRawData(reinterpret_cast<const char*>(marker->data),
                                                           qsizetype(marker->data_length));
        if (payload.startsWith(QByteArrayLiteral("Exif")))
            return ImageDecoder::exifOrientation(payload);
    }
    return 1;
}

ImageDecoder::Result decodeJpeg(QIODevice& device, ImageDecoder::Reduction reduction, bool sizeOnly)
{
    JpegSession s;
    std::vector<JOCTET> buffer(64 * 1024);
    s.cinfo.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = jpegErrorExit;
    s.error.manager.emit_message = jpegEmitMessage;
    s.source.device = &device;
    s.source.buffer = buffer.data();
    s.source.capacity = buffer.size();
    s.source.manager.init_source = jpegInitSource;
    s.source.manager.fill_input_buffer = jpegFillInputBuffer;
    s.source.manager.skip_input_data = jpegSkipInputData;
    s.source.manager.resync_to_restart = jpeg_resync_to_restart;
    s.source.manager.term_source = jpegTermSource;

    jpeg_create_decompress(&s.cinfo);
    struct Destroy {
        jpeg_decompress_struct* cinfo;
        ~Destroy() { jpeg_destroy_decompress(cinfo); }
    } destroy{&s.cinfo};
    s.cinfo.src = &s.source.manager;

    const auto undecodable = [&s] {
        if (s.error.incomplete)
            return failed(Failure::Incomplete, QString::fromLatin1(s.error.message));
        return failed(Failure::Undecodable, QString::fromLatin1(s.error.message));
    };

    if (!jpegReadHeader(s))
        return undecodable();
    const QSize stored(int(s.cinfo.image_width), int(s.cinfo.image_height));
    const int orientation = jpegOrientation(s.cinfo);
    const QSize full = orientation >= 5 ? stored.transposed() : stored;
    if (sizeOnly)
        return sizeRead(full);
    if (tooManyPixels(full))
        return tooLarge(full);

    QColorSpace space;
    JOCTET* profile = nullptr;
    unsigned int profileLength = 0;
    if (jpegReadIccProfile(s, &profile, &profileLength) && profile)
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(profile), int(profileLength)));
    std::free(profile);

    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    const J_COLOR_SPACE output =
        cmyk ? JCS_CMYK : (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB);
    // The decoder's DCT scaling takes all of a reduction but its last halving. From rows at
    // full size the last halving averages blocks of 2 × 2 pixels; DCT-scaled rows are
    // halved with a Lanczos filter, as a box would add its softness to theirs. Both beat
    // DCT scaling the whole way, which blurs and blocks measurably in the upload.
    const int divisor = reduction.divisorFor(full);
    if (!jpegStart(s, divisor > 1 ? divisor / 2 : 1, output))
        return undecodable();
    const int decodedWidth = int(s.cinfo.output_width);
    const int decodedHeight = int(s.cinfo.output_height);
    const bool halving = divisor > 1;
    std::optional<LanczosHalver> halver;
    if (divisor > 2)
        halver.emplace(decodedWidth, decodedHeight);
    const int width = halving ? divideRoundingUp(decodedWidth, 2) : decodedWidth;
    const int height = halving ? divideRoundingUp(decodedHeight, 2) : decodedHeight;

    // Rows go straight into the picture when it needs neither halving nor turning;
    // otherwise a strip at a time, halved, then put in place, so the picture is never held
    // twice, nor at its decoded size.
    QImage pixels = Image::allocatePixels(orientation >= 5 ? QSize(height, width) : QSize(width, height),
                                          QImage::Format_RGB32);
    if (pixels.isNull())
        return failed(Failure::TooLarge, QStringLiteral("not enough memory for the picture"), full);
    constexpr int stripRows = 16; // decoded rows a strip, and picture rows put in place at once
    const bool direct = orientation == 1 && !halving;
    std::vector<uchar> decoded(direct ? 0 : std::size_t(decodedWidth) * 4 * stripRows);
    std::vector<uchar> strip(halving && orientation != 1 ? std::size_t(width) * 4 * stripRows : 0);
    JSAMPROW rows[stripRows];
    JSAMPROW done[stripRows];
    int y = 0;       // picture rows made
    int pending = 0; // of which still in `strip`, to be put in place
    const auto nextRow = [&] {
        return orientation == 1 ? pixels.scanLine(y) : &strip[std::size_t(pending) * width * 4];
    };
    const auto rowMade = [&] {
        ++y;
        if (orientation != 1 && ++pending == stripRows) {
            for (int i = 0; i < pending; ++i)
                done[i] = &strip[std::size_t(i) * width * 4];
            placeRows(done, y - pending, pending, width, height, orientation, pixels);
            pending = 0;
        }
    };
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const int first = int(s.cinfo.output_scanline);
        const int count = std::min(stripRows, decodedHeight - first);
        for (int i = 0; i < count; ++i)
            rows[i] = direct ? pixels.scanLine(first + i) : &decoded[std::size_t(i) * decodedWidth * 4];
        if (!jpegReadScanlines(s, rows, count))
            return undecodable();
        if (cmyk)
            for (int i = 0; i < count; ++i)
                cmykToRgb(rows[i], decodedWidth);
        if (halver) {
            for (int i = 0; i < count; ++i) {
                halver->add(rows[i]);
                for (; halver->ready(); rowMade())
                    halver->take(nextRow(), true);
            }
        } else if (halving) {
            // Strips hold an even number of rows, so pairs never straddle two.
            for (int i = 0; i < count; i += 2, rowMade())
                halveRows(rows[i], rows[std::min(i + 1, count - 1)], decodedWidth, nextRow());
        } else if (orientation != 1) {
            placeRows(rows, first, count, width, height, orientation, pixels);
        }
    }
    for (int i = 0; i < pending; ++i)
        done[i] = &strip[std::size_t(i) * width * 4];
    if (pending > 0)
        placeRows(done, y - pending, pending, width, height, orientation, pixels);
    if (!jpegFinish(s) || s.error.incomplete)
        return undecodable();
    return finished(std::move(pixels), space, divisor, full);
}

// --- PNG -------------------------------------------------------------------------------

struct PngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* device = nullptr;
    std::jmp_buf jump;
    bool endOfData = false;
    char message[256] = {};
};

void pngError(png_structp png, png_const_charp message)
{
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    qstrncpy(s->message, message, sizeof(s->message));
    std::longjmp(s->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, std::size_t length)
{
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    if (s->device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) {
        s->endOfData = true;
        png_error(png, "the data ends before the picture does");
    }
}

struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    bool interlaced = false;
    png_bytep profile = nullptr; // owned by the library
    png_uint_32 profileLength = 0;
};

// Reads the header and sets the library to hand over 8-bit BGRA rows (QImage's byte order).
bool pngReadHeader(PngSession& s, PngHeader& header)
{
    if (setjmp(s.jump))
        return false;
    png_read_info(s.png, s.info);
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &header.width, &header.height, &depth, &colourType, &interlace, nullptr,
                 nullptr);
    header.interlaced = interlace != PNG_INTERLACE_NONE;
    const bool transparentColour = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    header.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;

    if (png_get_valid(s.png, s.info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_get_iCCP(s.png, s.info, &name, &compression, &header.profile, &header.profileLength);
    }

    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(s.png);
    if (transparentColour)
        png_set_tRNS_to_alpha(s.png);
    if (depth == 16)
        png_set_scale_16(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(s.png);
        if (!header.alpha)
            png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(s.png);
        if (!header.alpha)
            png_set_filler(s.png, 0xFF, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    return png_get_rowbytes(s.png, s.info) == png_size_t(header.width) * 4;
}

// Reads the rows one at a time into `row`, averaging blocks of them into `reduced`.
bool pngReadReduced(PngSession& s, const PngHeader& header, uchar* row, BlockAverager& averager,
                    uchar* reduced, qsizetype stride, int divisor)
{
    if (setjmp(s.jump))
        return false;
    const int height = int(header.height);
    for (int y = 0; y < height; ++y) {
        png_read_row(s.png, row, nullptr);
        if (header.alpha)
            premultiplyRow(row, int(header.width));
        if (divisor == 1) {
            std::memcpy(reduced + qsizetype(y) * stride, row, std::size_t(header.width) * 4);
            continue;
        }
        averager.add(row);
        if (averager.rows() == divisor || y + 1 == height)
            averager.flush(reduced + qsizetype(y / divisor) * stride);
    }
    png_read_end(s.png, nullptr);
    return true;
}

// Interlaced rows arrive in passes, so the whole picture is read before it is reduced.
bool pngReadWhole(PngSession& s, png_bytepp rows)
{
    if (setjmp(s.jump))
        return false;
    png_read_image(s.png, rows);
    png_read_end(s.png, nullptr);
    return true;
}

ImageDecoder::Result decodePng(QIODevice& device, ImageDecoder::Reduction reduction, bool sizeOnly)
{
    PngSession s;
    s.device = &device;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, pngError, pngWarning);
    if (!s.png)
        return failed(Failure::Undecodable, QStringLiteral("the PNG decoder could not start"));
    s.info = png_create_info_struct(s.png);
    struct Destroy {
        PngSession* s;
        ~Destroy() { png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr); }
    } destroy{&s};
    if (!s.info)
        return failed(Failure::Undecodable, QStringLiteral("the PNG decoder could not start"));
    png_set_read_fn(s.png, &s, pngRead);

    const auto undecodable = [&s](QSize size = {}) {
        return failed(s.endOfData ? Failure::Incomplete : Failure::Undecodable,
                      QString::fromLatin1(s.message), size);
    };

    PngHeader header;
    if (!pngReadHeader(s, header))
        return undecodable();
    if (header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF)
        return tooLarge(QSize(INT_MAX, INT_MAX));
    const QSize full(int(header.width), int(header.height));
    if (sizeOnly)
        return sizeRead(full);
    if (tooManyPixels(full))
        return tooLarge(full);
    QColorSpace space;
    if (header.profile)
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(header.profile), int(header.profileLength)));

    const QImage::Format format = header.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const int divisor = reduction.divisorFor(full);
    if (header.interlaced) {
        QImage whole = Image::allocatePixels(full, format);
        if (whole.isNull())
            return failed(Failure::TooLarge, QStringLiteral("not enough memory for the picture"), full);
        std::vector<png_bytep> rows(std::size_t(full.height()));
        for (int y = 0; y < full.height(); ++y)
            rows[std::size_t(y)] = whole.scanLine(y);
        if (!pngReadWhole(s, rows.data()))
            return undecodable(full);
        if (header.alpha)
            for (int y = 0; y < full.height(); ++y)
                premultiplyRow(whole.scanLine(y), full.width());
        QImage pixels = divisor == 1 ? std::move(whole) : reducedCopy(whole, divisor);
        if (pixels.isNull())
            return failed(Failure::TooLarge, QStringLiteral("not enough memory for the picture"), full);
        return finished(std::move(pixels), space, divisor, full);
    }

    QImage pixels = Image::allocatePixels(
        QSize(divideRoundingUp(full.width(), divisor), divideRoundingUp(full.height(), divisor)), format);
    if (pixels.isNull())
        return failed(Failure::TooLarge, QStringLiteral("not enough memory for the picture"), full);
    std::vector<uchar> row(std::size_t(full.width()) * 4);
    BlockAverager averager(full.width(), divisor);
    if (!pngReadReduced(s, header, row.data(), averager, pixels.bits(), pixels.bytesPerLine(), divisor))
        return undecodable(full);
    return finished(std::move(pixels), space, divisor, full);
}

// --- other formats ---------------------------------------------------------------------

ImageDecoder::Result decodeWithQt(QIODevice& device, bool sizeOnly)
{
    allowQtDecodingUpToTheLimit();
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    // The size as stored. Qt's BMP reader gives a picture stored top row first a negative
    // height, and no reader turns the size it reports as it turns the picture.
    QSize size = reader.size();
    if (size.width() > 0 && size.height() < 0)
        size.setHeight(-size.height());
    const QSize upright =
        reader.transformation() & QImageIOHandler::TransformationRotate90 ? size.transposed() : size;
    if (sizeOnly)
        return sizeRead(upright);
    if (size.isValid() && tooManyPixels(size))
        return tooLarge(upright);
    // Qt's readers leave the pixels their data does not reach (a file cut short, a
    // run-length picture that skips some) as the memory held them. Handed an image of the
    // size and format they read, they read into it: one that starts out black, or
    // transparent, keeps those pixels defined.
    QImage pixels;
    const QImage::Format format = reader.imageFormat();
    if (size.isValid() && format != QImage::Format_Invalid) {
        pixels = QImage(size, format);
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
            format == QImage::Format_MonoLSB)
            pixels.fill(0u); // the first colour of the table the reader sets
        else
            pixels.fill(pixels.hasAlphaChannel() ? Qt::transparent : Qt::black);
    }
    if (!reader.read(&pixels))
        return failed(Failure::Undecodable, reader.errorString());
    pixels = std::move(pixels).convertToFormat(pixels.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
    const QColorSpace space = pixels.colorSpace();
    size = pixels.size();
    return finished(std::move(pixels), space, 1, size);
}

} // namespace

namespace ImageDecoder {

int Reduction::divisorFor(QSize size) const
{
    if (height <= 0 || size.height() < height)
        return 1;
    const int longest = std::max(size.width(), size.height());
    const int longestNeeded = std::min(longSide, longest);
    for (const int divisor : {8, 4, 2}) {
        if (divideRoundingUp(size.height(), divisor) >= height &&
            divideRoundingUp(longest, divisor) >= longestNeeded)
            return divisor;
    }
    return 1;
}

namespace {

ImageDecoder::Result read(QIODevice& device, ImageDecoder::Reduction reduction, bool sizeOnly)
{
    const QByteArray head = device.peek(pngSignature.size());
    if (head.startsWith(jpegSignature))
        return decodeJpeg(device, reduction, sizeOnly);
    if (head.startsWith(pngSignature))
        return decodePng(device, reduction, sizeOnly);
    if (head.isEmpty())
        return failed(Failure::Unreadable, QStringLiteral("there is nothing to read"));
    return decodeWithQt(device, sizeOnly);
}

ImageDecoder::Result read(const QByteArray& data, ImageDecoder::Reduction reduction, bool sizeOnly)
{
    QByteArray shared = data; // the buffer reads the same bytes without copying them
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, reduction, sizeOnly);
}

} // namespace

Result decode(QIODevice& device, Reduction reduction)
{
    return read(device, reduction, false);
}

Result decode(const QByteArray& data, Reduction reduction)
{
    return read(data, reduction, false);
}

QSize sizeOf(const QByteArray& data)
{
    return read(data, {}, true).size;
}

int exifOrientation(const QByteArray& app1)
{
    // "Exif\0\0", then a TIFF block: byte order, 42, offset of the first directory, whose
    // entries are 12 bytes each: tag, type, count, value.
    static const QByteArray exifHeader("Exif\0\0", 6);
    if (!app1.startsWith(exifHeader))
        return 1;
    const auto* tiff = reinterpret_cast<const uchar*>(app1.constData()) + exifHeader.size();
    const std::size_t size = std::size_t(app1.size() - exifHeader.size());
    if (size < 8)
        return 1;
    bool little = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (!(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    const auto u16 = [&](std::size_t at) -> quint32 {
        return little ? quint32(tiff[at]) | quint32(tiff[at + 1]) << 8
                      : quint32(tiff[at]) << 8 | tiff[at + 1];
    };
    const auto u32 = [&](std::size_t at) -> quint32 {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    if (u16(2) != 42)
        return 1;
    const std::size_t directory = u32(4);
    if (directory > size - 2)
        return 1;
    const quint32 entries = u16(directory);
    for (quint32 i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t(i) * 12;
        if (entry + 12 > size)
            return 1;
        if (u16(entry) != 0x0112)
            continue;
        constexpr quint32 shortType = 3;
        if (u16(entry + 2) != shortType)
            return 1;
        const quint32 value = u16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

} // namespace ImageDecoder
