// The Lanczos resampler with fuzzed sizes. Input: the source's size and pixel format, the
// target size, and either one colour or the pixels themselves.
//
// The result has the target size and the documented format (RGB32 with alpha 255 for
// opaque sources, premultiplied ARGB32 with no channel above its alpha otherwise); a
// source of one colour comes back that colour everywhere, and a source brought to its own
// size comes back as it was (each within 1 of a step). Reads and writes outside the
// pictures show through AddressSanitizer.

#include "fuzzcheck.h"
#include "picturecheck.h"

#include "core/resampler.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>

namespace {

const QImage::Format sourceFormats[] = {
    QImage::Format_RGB32,
    QImage::Format_ARGB32,
    QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB888,
    QImage::Format_BGR888,
    QImage::Format_Grayscale8,
    QImage::Format_Grayscale16,
    QImage::Format_RGB16,
    QImage::Format_RGBA8888,
    QImage::Format_RGBX8888,
    QImage::Format_RGBA8888_Premultiplied,
    QImage::Format_RGBA64,
    QImage::Format_A2RGB30_Premultiplied,
    QImage::Format_Alpha8,
    QImage::Format_Indexed8,
    QImage::Format_Mono,
};

// Small, so that a run tries many; now and then long, for filters far wider or narrower
// than the picture.
int sideOf(FuzzedDataProvider& input, bool longer, int largest)
{
    return longer ? input.ConsumeIntegralInRange(1, 700) : input.ConsumeIntegralInRange(1, largest);
}

int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

QRgb rawPixel(const QImage& image, int x, int y)
{
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// Whether every pixel of a 32-bit picture is the first one.
bool isOneColour(const QImage& image)
{
    const QRgb first = rawPixel(image, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rawPixel(image, x, y) != first)
                return false;
    return true;
}

QByteArray describe(const QImage& source, QSize target)
{
    return "format " + QByteArray::number(int(source.format())) + ", " + QByteArray::number(source.width()) +
           " × " + QByteArray::number(source.height()) + " to " + QByteArray::number(target.width()) + " × " +
           QByteArray::number(target.height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const QImage::Format format = input.PickValueInArray(sourceFormats);
    const bool longSource = input.ConsumeIntegralInRange(0, 7) == 0;
    const bool longTarget = input.ConsumeIntegralInRange(0, 7) == 0;
    const int fromWidth = sideOf(input, longSource, 48);
    const int fromHeight = sideOf(input, false, 48);
    const QSize from(fromWidth, fromHeight);
    QSize to = from;
    if (input.ConsumeIntegralInRange(0, 3) != 0) {
        const int toWidth = sideOf(input, longTarget, 96);
        const int toHeight = sideOf(input, false, 96);
        to = QSize(toWidth, toHeight);
    }
    const bool oneColour = input.ConsumeBool();
    const bool opaqueColour = input.ConsumeBool();
    QRgb colour = input.ConsumeIntegral<quint32>();
    if (opaqueColour)
        colour |= 0xFF000000u;

    QImage straight(from, QImage::Format_ARGB32);
    if (oneColour) {
        straight.fill(colour);
    } else {
        const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();
        uchar* bits = straight.bits();
        const qsizetype length = straight.sizeInBytes();
        for (qsizetype i = 0; i < length && !bytes.empty(); ++i)
            bits[i] = bytes[std::size_t(i) % bytes.size()];
        if (bytes.empty())
            straight.fill(colour);
    }
    const QImage source = straight.convertToFormat(format, Qt::ThresholdDither | Qt::ThresholdAlphaDither);

    const QImage result = Resampler::lanczos3(source, to);
    const bool opaque = !source.hasAlphaChannel();
    const QImage::Format filterFormat = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    FUZZ_CHECK(result.size() == to, "the result has another size: " + describe(source, to));
    FUZZ_CHECK(result.format() == filterFormat, "the result has another format: " + describe(source, to));
    const QByteArray fault = pixelFault(result);
    FUZZ_CHECK(fault.isEmpty(), fault + ": " + describe(source, to));

    // The source as the filter reads it.
    const QImage expected = source.convertToFormat(filterFormat);
    if (isOneColour(expected)) {
        const QRgb want = rawPixel(expected, 0, 0);
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x)
                FUZZ_CHECK(largestChannelDifference(rawPixel(result, x, y), want) <= 1,
                           "one colour " + QByteArray::number(want, 16) + " came back as " +
                               QByteArray::number(rawPixel(result, x, y), 16) + " at " +
                               QByteArray::number(x) + "," + QByteArray::number(y) + ": " +
                               describe(source, to));
    }
    if (to == from) {
        for (int y = 0; y < to.height(); ++y)
            for (int x = 0; x < to.width(); ++x)
                FUZZ_CHECK(largestChannelDifference(rawPixel(result, x, y), rawPixel(expected, x, y)) <= 1,
                           "brought to its own size, pixel " + QByteArray::number(x) + "," +
                               QByteArray::number(y) + " changed: " + describe(source, to));
    }
    return 0;
}
