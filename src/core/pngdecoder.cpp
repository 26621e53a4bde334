/*
 * Decodes a PNG through libpng into 32-bit pixels in QImage's byte order, then hands them to
 * finished with the colour space from the file's ICC profile and the reduction divisor. decodePng
 * owns the session and every C++ object. pngReadHeader sets up the library's transforms. A
 * non-interlaced picture is then read and averaged row by row by pngReadReduced; an interlaced one
 * is read whole by pngReadWhole and reduced afterwards. PngSession carries the device, jump
 * buffer, end-of-data flag and message, so errors raised inside the callbacks reach decodePng's
 * undecodable lambda.
 */
#include "pngdecoder.h"

#include "decodedpicture.h"
#include "rowreduction.h"

#include <QColorSpace>

#include <climits>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

// The library reports fatal errors by a long jump back into the function that set it up.
// Each function below that sets a jump point therefore holds nothing with a destructor
// between the jump point and the library calls, and every C++ object lives in its caller.

namespace ImageDecoder {

namespace {

// Works in place on 4-byte QRgb pixels; rows are premultiplied as they arrive, so the reduction
// averages premultiplied values.
void premultiplyRow(uchar* row, int width)
{
    auto* pixels = reinterpret_cast<QRgb*>(row);
    for (int x = 0; x < width; ++x)
        pixels[x] = qPremultiply(pixels[x]);
}

// Reached by libpng's callbacks through both the error pointer and the io pointer, each set to
// this session; each reading function sets `jump` again before calling into the library.
struct PngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* device = nullptr;
    std::jmp_buf jump;
    // Set only by pngRead, so a short read reports Incomplete while any other library error
    // reports Undecodable.
    bool endOfData = false;
    // A plain buffer with no destructor, filled just before the long jump; qstrncpy cuts longer
    // messages to 255 characters and a terminator.
    char message[256] = {};
};

void pngError(png_structp png, png_const_charp message)
{
    auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
    qstrncpy(s->message, message, sizeof(s->message));
    // Never returns: control resumes at the most recent setjmp, which then returns 1.
    std::longjmp(s->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep data, std::size_t length)
{
    auto* s = static_cast<PngSession*>(png_get_io_ptr(png));
    // Any short read, including a failed one, counts as the end of the data; png_error does not
    // return.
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
    // Valid only while s.info exists, which is why decodePng copies it into a QByteArray before
    // decoding rows.
    png_bytep profile = nullptr; // owned by the library
    png_uint_32 profileLength = 0;
};

// Reads the header and sets the library to hand over 8-bit BGRA rows (QImage's byte order).
bool pngReadHeader(PngSession& s, PngHeader& header)
{
    // Nonzero only when pngError has jumped back here, in which case the header could not be read.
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
    // A tRNS chunk also counts as alpha, so a palette picture with a transparent entry decodes to
    // premultiplied ARGB32.
    header.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;

    if (png_get_valid(s.png, s.info, PNG_INFO_iCCP)) {
        png_charp name = nullptr;
        int compression = 0;
        png_get_iCCP(s.png, s.info, &name, &compression, &header.profile, &header.profileLength);
    }

    // The transforms below bring every colour type and depth to 8-bit RGB, e.g. 16-bit grey with
    // alpha is scaled to 8 bits and its grey copied to all three channels.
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
    // On little-endian machines a QRgb lies in memory as B, G, R, A, so blue comes first and the
    // 0xFF filler follows; on big-endian ones alpha leads.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(s.png);
        if (!header.alpha)
            png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(s.png);
        if (!header.alpha)
            png_set_filler(s.png, 0xFF, PNG_FILLER_BEFORE);
    }
    // Makes png_read_row and png_read_image combine the interlace passes into whole rows.
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    // Confirms the transforms give 4 bytes a pixel, e.g. 400 bytes for width 100; any other layout
    // is refused.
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
        // A partial block at the bottom is flushed too: height 10 with divisor 4 flushes after
        // rows 3, 7 and 9 into target rows 0, 1 and 2.
        if (averager.rows() == divisor || y + 1 == height)
            averager.flush(reduced + qsizetype(y / divisor) * stride);
    }
    // Reads the chunks after the pixel data, so a damaged trailer still fails the decode.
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

} // namespace

ImageDecoder::Result decodePng(QIODevice& device, ImageDecoder::Reduction reduction, bool sizeOnly)
{
    PngSession s;
    s.device = &device;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, pngError, pngWarning);
    if (!s.png)
        return failed(Failure::Undecodable, QStringLiteral("the PNG decoder could not start"));
    s.info = png_create_info_struct(s.png);
    // Declared right after the info struct is created, so the library's structures are freed on
    // every return below; the info struct is passed only when it exists.
    struct Destroy {
        PngSession* s;
        ~Destroy() { png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr); }
    } destroy{&s};
    if (!s.info)
        return failed(Failure::Undecodable, QStringLiteral("the PNG decoder could not start"));
    png_set_read_fn(s.png, &s, pngRead);

    // Takes the size where it is known so the failure can report it.
    const auto undecodable = [&s](QSize size = {}) {
        return failed(s.endOfData ? Failure::Incomplete : Failure::Undecodable,
                      QString::fromLatin1(s.message), size);
    };

    PngHeader header;
    if (!pngReadHeader(s, header))
        return undecodable();
    // Checked before the casts to int; such a size is reported as INT_MAX by INT_MAX.
    if (header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF)
        return tooLarge(QSize(INT_MAX, INT_MAX));
    const QSize full(int(header.width), int(header.height));
    // Answered before the pixel limit, so the size of a picture too large to decode is still
    // given.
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
        // An interlaced picture needs a full-size buffer whatever the divisor, since its rows
        // arrive in passes.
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

    // Sizes round up so a partial block keeps its row and column: width 1001 with divisor 2 gives
    // 501.
    QImage pixels = Image::allocatePixels(
        QSize(divideRoundingUp(full.width(), divisor), divideRoundingUp(full.height(), divisor)), format);
    if (pixels.isNull())
        return failed(Failure::TooLarge, QStringLiteral("not enough memory for the picture"), full);
    // The row buffer and averager live here, outside the functions that set a jump point.
    std::vector<uchar> row(std::size_t(full.width()) * 4);
    BlockAverager averager(full.width(), divisor);
    if (!pngReadReduced(s, header, row.data(), averager, pixels.bits(), pixels.bytesPerLine(), divisor))
        return undecodable(full);
    return finished(std::move(pixels), space, divisor, full);
}

} // namespace ImageDecoder
