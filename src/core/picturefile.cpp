#include "picturefile.h"

#include <QFile>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

} // namespace

namespace PictureFile {

Format formatOf(const QByteArray& leadingBytes)
{
    if (leadingBytes.startsWith(pngSignature))
        return Format::Png;
    if (leadingBytes.startsWith(jpegSignature))
        return Format::Jpeg;
    return Format::Other;
}

Format readFormat(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::Other;
    return formatOf(file.read(signatureLength));
}

std::optional<Image> decode(const QString& path, QString* error, ImageDecoder::Reduction reduction,
                            Image::DecodeFailure* failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        if (failure)
            *failure = Image::DecodeFailure::Unreadable;
        return std::nullopt;
    }
    ImageDecoder::Result result = ImageDecoder::decode(file, reduction);
    if (!result.image.isNull())
        return std::move(result.image);
    if (failure)
        *failure = result.failure;
    switch (result.failure) {
    case Image::DecodeFailure::Unreadable:
        *error = QStringLiteral("Cannot read %1: %2").arg(path, result.reason);
        break;
    case Image::DecodeFailure::Incomplete:
        *error = QStringLiteral("%1 is incomplete: %2").arg(path, result.reason);
        break;
    case Image::DecodeFailure::TooLarge:
        *error = QStringLiteral("%1 is too large to open (%2 × %3 pixels)")
                     .arg(path)
                     .arg(result.size.width())
                     .arg(result.size.height());
        break;
    case Image::DecodeFailure::Undecodable:
        *error = QStringLiteral("Cannot decode %1: %2").arg(path, result.reason);
        break;
    }
    return std::nullopt;
}

} // namespace PictureFile
