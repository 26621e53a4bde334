#include "jpegdecoder.h"

#include "decodedpicture.h"
#include "exiforientation.h"
#include "resampler.h"
#include "rowreduction.h"

#include <QColorSpace>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

// The library reports fatal errors by a long jump back into the function that set it up.
// Each function below that sets a jump point therefore holds nothing with a destructor
// between the jump point and the library calls, and every C++ object lives in its caller.

namespace ImageDecoder {

namespace {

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

} // namespace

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
    const int width = halving ? divideRoundingUp(decodedWidth, 2) : decodedWidth;
    const int height = halving ? divideRoundingUp(decodedHeight, 2) : decodedHeight;
    std::optional<Resampler::Lanczos3Rows> halver;
    if (divisor > 2)
        halver.emplace(QSize(decodedWidth, decodedHeight), QSize(width, height), QSizeF(2, 2));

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

} // namespace ImageDecoder
