// The EXIF orientation of a JPEG's APP1 segment. Input: its last byte chooses the form, then
// - form 0: any segment payload. The orientation is 1 to 8, reads no byte outside the
//   payload (it is handed over without a byte to spare), and is what a second reader,
//   written another way, finds.
// - form 1: a well-formed block in either byte order, its first directory anywhere after
//   the header, with some entries and perhaps an orientation among them, of the right
//   type or not, perhaps cut short. The orientation is the one written, when it is
//   complete, a short and 1 to 8; 1 otherwise.

#include "fuzzcheck.h"

#include "core/imagedecoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QBuffer>
#include <QDataStream>

#include <vector>

namespace {

constexpr quint16 orientationTag = 0x0112;
constexpr quint16 shortType = 3;

// The same reading through QDataStream: "Exif\0\0", byte order, 42, the first directory's
// offset, its entry count and 12-byte entries (tag, type, count, value).
int secondReading(const QByteArray& app1)
{
    if (!app1.startsWith(QByteArray("Exif\0\0", 6)))
        return 1;
    const QByteArray tiff = app1.mid(6);
    QDataStream in(tiff);
    if (tiff.startsWith("II"))
        in.setByteOrder(QDataStream::LittleEndian);
    else if (tiff.startsWith("MM"))
        in.setByteOrder(QDataStream::BigEndian);
    else
        return 1;
    quint16 order = 0;
    quint16 magic = 0;
    quint32 directory = 0;
    in >> order >> magic >> directory;
    if (in.status() != QDataStream::Ok || magic != 42 || directory > quint32(tiff.size()) ||
        !in.device()->seek(directory))
        return 1;
    quint16 entries = 0;
    in >> entries;
    for (quint16 i = 0; i < entries && in.status() == QDataStream::Ok; ++i) {
        quint16 tag = 0;
        quint16 type = 0;
        quint32 count = 0;
        quint16 value = 0;
        in >> tag >> type >> count >> value;
        if (in.skipRawData(2) != 2 || in.status() != QDataStream::Ok)
            return 1;
        if (tag == orientationTag)
            return type == shortType && value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

QByteArray number(quint32 value, int bytes, bool little)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        const int shift = little ? 8 * i : 8 * (bytes - 1 - i);
        out += char((value >> shift) & 0xFF);
    }
    return out;
}

// Builds a block from the input; `expected` is the orientation it carries.
QByteArray wellFormed(FuzzedDataProvider& input, int* expected)
{
    const bool little = input.ConsumeBool();
    const int gap = input.ConsumeIntegralInRange(0, 24); // bytes between the header and the directory
    const int entries = input.ConsumeIntegralInRange(0, 12);
    const int orientationAt = input.ConsumeIntegralInRange(0, 12); // beyond the entries: none
    const bool isShort = input.ConsumeIntegralInRange(0, 7) != 0;
    const quint16 value = input.ConsumeIntegralInRange<quint16>(0, 10);
    const int cut = input.ConsumeBool() ? input.ConsumeIntegralInRange(1, 24) : 0;

    QByteArray tiff = (little ? "II" : "MM") + number(42, 2, little) + number(quint32(8 + gap), 4, little);
    tiff += QByteArray::fromStdString(input.ConsumeBytesAsString(std::size_t(gap))).leftJustified(gap, '\0');
    tiff += number(quint32(entries), 2, little);
    *expected = 1;
    for (int i = 0; i < entries; ++i) {
        if (i == orientationAt) {
            tiff += number(orientationTag, 2, little);
            tiff += number(isShort ? shortType : 4, 2, little);
            tiff += number(1, 4, little);
            tiff += number(value, 2, little) + QByteArray(2, '\0');
            if (isShort && value >= 1 && value <= 8)
                *expected = value;
        } else {
            quint16 tag = input.ConsumeIntegral<quint16>();
            if (tag == orientationTag)
                ++tag;
            tiff += number(tag, 2, little);
            tiff += QByteArray::fromStdString(input.ConsumeBytesAsString(10)).leftJustified(10, '\0');
        }
    }
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    if (cut > 0) {
        const qsizetype kept = std::max<qsizetype>(0, app1.size() - cut);
        // The orientation survives a cut only when its whole entry does.
        const qsizetype orientationEnd = 6 + 8 + gap + 2 + qsizetype(orientationAt + 1) * 12;
        if (orientationAt >= entries || kept < orientationEnd)
            *expected = 1;
        app1.truncate(kept);
    }
    return app1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        int expected = 1;
        const QByteArray built = wellFormed(input, &expected);
        // Exactly its bytes, so that reading one past the end shows.
        std::vector<char> exact(built.begin(), built.end());
        const int orientation =
            ImageDecoder::exifOrientation(QByteArray::fromRawData(exact.data(), qsizetype(exact.size())));
        FUZZ_CHECK(orientation == expected, "orientation " + QByteArray::number(orientation) + ", written " +
                                                QByteArray::number(expected) + ": " + built.toHex());
        return 0;
    }
    const std::vector<char> payload = input.ConsumeRemainingBytes<char>();
    const QByteArray app1 = QByteArray::fromRawData(payload.data(), qsizetype(payload.size()));
    const int orientation = ImageDecoder::exifOrientation(app1);
    FUZZ_CHECK(orientation >= 1 && orientation <= 8, "orientation " + QByteArray::number(orientation));
    const int second = secondReading(app1);
    FUZZ_CHECK(orientation == second, "orientation " + QByteArray::number(orientation) +
                                          ", a second reading " + QByteArray::number(second) + ": " +
                                          app1.toHex());
    return 0;
}
