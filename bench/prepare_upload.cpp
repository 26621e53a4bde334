// One photo file through the app's upload preparation, as one process, to be timed and
// measured beside other tools doing the same job:
//
//   prepare_upload IN.jpg|png OUT.jpg
//
// The picker's load (type told by content, decoding at the reduced size the 1280-point
// upload allows, EXIF orientation, conversion to sRGB), the picker's minimum resolution,
// then resized(toHeight: 1280, scale: 1) and jpegUploadData(quality 0.92), as the editing
// screen runs them. Writes the upload bytes to OUT. When the picker refuses the file, or
// nothing can be encoded, prints why on standard error and exits with status 1.
#include "components/imagepreparation.h"
#include "core/picturefile.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdio>

namespace {

// The editing screen's upload: 1280 points high at scale 1, JPEG quality 0.92; the home
// screen's minimum resolution, 300 by 300 points.
constexpr qreal uploadHeight = 1280;
constexpr qreal uploadScale = 1;
constexpr qreal uploadQuality = 0.92;
constexpr qreal minimumSide = 300;

int refuse(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return refuse(QStringLiteral("usage: prepare_upload IN.jpg|png OUT.jpg"));
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    // No screen here: the picture is decoded as small as the upload allows.
    ImageDecoder::Reduction reduction;
    reduction.height = int(std::ceil(uploadHeight * uploadScale));
    const PictureFile::Format format = PictureFile::readFormat(in);
    const bool isJpeg = format == PictureFile::Format::Jpeg;
    if (!isJpeg && format != PictureFile::Format::Png)
        return refuse(QStringLiteral("%1 is neither a PNG nor a JPEG file").arg(in));
    QString error;
    const std::optional<Image> picked = PictureFile::decode(in, &error, reduction);
    if (!picked)
        return refuse(error);
    if (!(picked->size().width() >= minimumSide && picked->size().height() >= minimumSide))
        return refuse(QStringLiteral("%1 is smaller than %2 × %2 points").arg(in).arg(minimumSide));

    const Image redrawn = ImagePreparation::resized(*picked, uploadHeight, uploadScale);
    const std::optional<QByteArray> upload = ImagePreparation::jpegUploadData(redrawn, isJpeg, uploadQuality);
    if (!upload)
        return refuse(QStringLiteral("%1 could not be encoded").arg(in));
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(*upload) != upload->size() || !file.flush())
        return refuse(QStringLiteral("Cannot write %1: %2").arg(out, file.errorString()));
    return 0;
}
