// A picked file, as the photo picker loads it: its type told from its first bytes, then,
// when it is a PNG or JPEG, decoded from the file at the reduction the app asks for.
// Input: the file, then two bytes for the reduction (height, long side).
//
// A picture that is accepted is sane: a whole size in points within Image::maximumPixels,
// the header's own size, the scale of the reduction the size allows, its pixels that many
// and of a format the app draws. A refusal says why.

#include "fuzzcheck.h"
#include "picturecheck.h"

#include "core/image.h"
#include "core/imagedecoder.h"
#include "platform/photopicker.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

const QString& pickedPath()
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("picked"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    ImageDecoder::Reduction reduction;
    reduction.height = input.ConsumeIntegral<quint8>() % 97;    // 0 (no reduction) to 96 pixels
    reduction.longSide = input.ConsumeIntegral<quint8>() % 193; // 0 to 192 pixels
    const std::string file = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes = QByteArray::fromRawData(file.data(), qsizetype(file.size()));
    {
        QFile out(pickedPath());
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size(),
                   "the picked file could not be written");
    }

    FileItemProvider provider(pickedPath(), reduction);
    const bool png = provider.hasItemConformingToTypeIdentifier(UniformType::png);
    const bool jpeg = provider.hasItemConformingToTypeIdentifier(UniformType::jpeg);
    FUZZ_CHECK(png == bytes.startsWith("\x89PNG\r\n\x1a\n"), "a PNG told wrongly");
    FUZZ_CHECK(jpeg == bytes.startsWith("\xFF\xD8\xFF"), "a JPEG told wrongly");
    FUZZ_CHECK(provider.canLoadImage() == (png || jpeg), "what loads is not what the app accepts");
    if (!provider.canLoadImage())
        return 0;

    const QSize announced = ImageDecoder::sizeOf(bytes);
    const qint64 announcedPixels = qint64(announced.width()) * announced.height();
    if (announced.isValid() && announcedPixels > largestPictureTried &&
        announcedPixels <= Image::maximumPixels)
        return 0;

    QString error;
    const std::optional<Image> image = FileItemProvider::decode(pickedPath(), &error, reduction);
    if (!image) {
        FUZZ_CHECK(!error.isEmpty() && !error.endsWith(QLatin1String(": ")),
                   "a refusal without a reason: " + error.toUtf8());
        if (announced.isValid() && announcedPixels > Image::maximumPixels)
            FUZZ_CHECK(error.contains(QLatin1String("too large")),
                       "a picture over the limit refused as " + error.toUtf8());
        return 0;
    }

    FUZZ_CHECK(!image->isNull(), "an empty image accepted");
    const QSizeF points = image->size();
    const QSize whole = points.toSize();
    FUZZ_CHECK(QSizeF(whole) == points && !whole.isEmpty(), "a size in points that is not whole");
    FUZZ_CHECK(qint64(whole.width()) * whole.height() <= Image::maximumPixels,
               "a picture over the limit accepted");
    FUZZ_CHECK(whole == announced, "the header announced another size than the picture has");
    const int divisor = reduction.divisorFor(whole);
    FUZZ_CHECK(image->scale() == 1.0 / divisor, "the scale is not the reduction's");
    const QSize pixels((whole.width() + divisor - 1) / divisor, (whole.height() + divisor - 1) / divisor);
    FUZZ_CHECK(image->pixelSize() == pixels, "the pixels are not the reduced size");
    const QByteArray fault = pixelFault(image->toQImage());
    FUZZ_CHECK(fault.isEmpty(), fault);
    return 0;
}
