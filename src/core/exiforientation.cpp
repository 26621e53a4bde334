/*
 * Supports EXIF orientation in two parts. placeRows copies decoded rows, a batch at a time,
 * straight into their places in the upright picture, so a decoder can turn the picture while
 * decoding. exifOrientation reads the orientation tag from an APP1 block and returns 1 for
 * anything it cannot read. placeRows treats pixels as 32-bit words.
 */
#include "exiforientation.h"

#include "imagedecoder.h"

#include <cstring>

namespace ImageDecoder {

void placeRows(const uchar* const* rows, int y0, int count, int width, int height, int orientation,
               QImage& out)
{
    // For 2 to 4, rows stay rows. Orientation 2 mirrors each row in place, 3 mirrors it and moves
    // it to height-1-y, and 4 copies it unchanged to height-1-y.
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
    // Here `out` has `width` rows. For example, orientation 6 with a 4 × 3 stored picture sends
    // stored row 0, pixel 0, to out row 0, column 2.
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
    // The directory offset counts from the start of the TIFF block, just after the six-byte
    // header.
    const std::size_t directory = u32(4);
    // Two bytes must remain at the offset for the entry count.
    if (directory > size - 2)
        return 1;
    const quint32 entries = u16(directory);
    for (quint32 i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + std::size_t(i) * 12;
        // Each entry is bounds-checked before any of its fields are read.
        if (entry + 12 > size)
            return 1;
        // Tag 0x0112 is the EXIF orientation tag.
        if (u16(entry) != 0x0112)
            continue;
        constexpr quint32 shortType = 3;
        if (u16(entry + 2) != shortType)
            return 1;
        // The value is a SHORT in the block's byte order, held in the entry's value field at
        // offset 8. Values outside 1 to 8 count as upright.
        const quint32 value = u16(entry + 8);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

} // namespace ImageDecoder
