#include "pngencoder.h"

#include <csetjmp>
#include <vector>

#include <png.h>

namespace {

struct PngWriter {
    QByteArray* bytes = nullptr;
    std::jmp_buf jump;
};

void pngWrite(png_structp png, png_bytep data, std::size_t length)
{
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    writer->bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void pngFlush(png_structp) {}

void pngError(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<PngWriter*>(png_get_error_ptr(png))->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Writes 8-bit RGB or RGBA rows of `pixels` (RGB32, or ARGB32 straight or premultiplied,
// unpremultiplied a row at a time through `row`) into the writer's bytes. Holds nothing
// with a destructor: the library's errors jump back here.
bool pngWriteRows(png_structp png, png_infop info, PngWriter& writer, const QImage& pixels, bool alpha,
                  QRgb* row)
{
    if (setjmp(writer.jump))
        return false;
    png_set_write_fn(png, &writer, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 0);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_bgr(png);
    else if (alpha)
        png_set_swap_alpha(png);
    if (!alpha)
        png_set_filler(png, 0, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    const bool premultiplied = pixels.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* line = pixels.constScanLine(y);
        if (premultiplied) {
            const auto* in = reinterpret_cast<const QRgb*>(line);
            for (int x = 0; x < pixels.width(); ++x)
                row[x] = qUnpremultiply(in[x]);
            line = reinterpret_cast<const uchar*>(row);
        }
        png_write_row(png, line);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

namespace PngEncoder {

std::optional<QByteArray> encode(const QImage& image)
{
    if (image.isNull() || image.width() > PNG_USER_WIDTH_MAX || image.height() > PNG_USER_HEIGHT_MAX)
        return std::nullopt;
    // Straight alpha is what PNG stores: premultiplied pictures, as the app holds them, are
    // unpremultiplied a row at a time; other layouts are converted first.
    const bool alpha = image.hasAlphaChannel();
    const bool direct = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                        image.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage pixels =
        direct ? image : image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (pixels.isNull())
        return std::nullopt;
    std::vector<QRgb> row(std::size_t(pixels.width()));
    QByteArray bytes;
    // Stored blocks add a few bytes per 64 KB; rows one filter byte each.
    bytes.reserve(qsizetype(pixels.width()) * pixels.height() * (alpha ? 4 : 3) + pixels.height() * 2 + 4096);
    PngWriter writer;
    writer.bytes = &bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, pngError, pngWarning);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    const bool written = info && pngWriteRows(png, info, writer, pixels, alpha, row.data());
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!written || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace PngEncoder
