// The service's result picture, as the editing screen takes it: the size its header
// announces (which decides where and whether it is decoded), then Image::fromData. Input:
// the picture's bytes, in any format.
//
// An accepted picture is whole and sane: scale 1, its size in points its pixels, within
// Image::maximumPixels, the size its header announced (where the format tells it), and
// pixels of a format the app draws. One whose header announces more than the limit is refused as too large;
// only empty data is unreadable.

#include "fuzzcheck.h"
#include "picturecheck.h"

#include "core/image.h"
#include "core/imagedecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QSize announced = ImageDecoder::sizeOf(bytes);
    const qint64 announcedPixels = qint64(announced.width()) * announced.height();
    if (announced.isValid() && announcedPixels > largestPictureTried &&
        announcedPixels <= Image::maximumPixels)
        return 0;

    Image::DecodeFailure failure = Image::DecodeFailure::Undecodable;
    const Image image = Image::fromData(bytes, &failure);
    if (image.isNull()) {
        FUZZ_CHECK((failure == Image::DecodeFailure::Unreadable) == bytes.isEmpty(),
                   "unreadable is said of data that is there, or not of data that is not");
        if (announced.isValid() && announcedPixels > Image::maximumPixels)
            FUZZ_CHECK(failure == Image::DecodeFailure::TooLarge,
                       "a picture over the limit refused as another fault");
        return 0;
    }

    const QImage pixels = image.toQImage();
    FUZZ_CHECK(image.scale() == 1.0, "a result picture decoded at another scale");
    FUZZ_CHECK(image.size() == QSizeF(pixels.size()) && !pixels.size().isEmpty(),
               "the size in points is not the pixels'");
    FUZZ_CHECK(qint64(pixels.width()) * pixels.height() <= Image::maximumPixels,
               "a picture over the limit accepted");
    // Some formats (MNG) tell no size before they are decoded.
    if (announced.isValid())
        FUZZ_CHECK(pixels.size() == announced,
                   "the header announced " + QByteArray::number(announced.width()) + " × " +
                       QByteArray::number(announced.height()) + ", the picture is " +
                       QByteArray::number(pixels.width()) + " × " + QByteArray::number(pixels.height()));
    const QByteArray fault = pixelFault(pixels);
    FUZZ_CHECK(fault.isEmpty(), fault);
    return 0;
}
