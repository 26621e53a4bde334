/*
 * Offers one file on disk as a picker item. Its type is read once, at construction, from the
 * file's leading bytes, so only PNG and JPEG files report a type and can be loaded. loadImage
 * decodes on the global thread pool and calls the completion on that pool thread with either an
 * image or an error message. decode turns each decoder failure kind into a message that names the
 * path.
 */
#include "photopicker.h"

#include "logcategories.h"

#include <QFile>
#include <QThreadPool>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

} // namespace

FileItemProvider::FileItemProvider(QString path, ImageDecoder::Reduction reduction)
    : m_path(std::move(path))
    , m_reduction(reduction)
{
    // Reads 8 bytes, the longer signature's length, which is enough for both checks. If the file
    // cannot be opened the type stays empty, so the item conforms to no type and cannot load.
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly))
        m_type = typeOfContent(file.read(pngSignature.size()));
}

QString FileItemProvider::typeOfContent(const QByteArray& leadingBytes)
{
    if (leadingBytes.startsWith(pngSignature))
        return UniformType::png;
    if (leadingBytes.startsWith(jpegSignature))
        return UniformType::jpeg;
    return {};
}

bool FileItemProvider::hasItemConformingToTypeIdentifier(const QString& type) const
{
    // An empty type never matches, not even a request for the empty type.
    return !m_type.isEmpty() && type == m_type;
}

bool FileItemProvider::canLoadImage() const
{
    // Only the two formats the app accepts are loaded; their decoders are always there.
    return !m_type.isEmpty();
}

void FileItemProvider::loadImage(ImageCompletion completion)
{
    QThreadPool::globalInstance()->start(
        [path = m_path, reduction = m_reduction, completion = std::move(completion)] {
            QString error;
            std::optional<Image> image = decode(path, &error, reduction);
            completion(std::move(image), image ? std::nullopt : std::optional<QString>(error));
        });
}

std::optional<Image> FileItemProvider::decode(const QString& path, QString* error,
                                              ImageDecoder::Reduction reduction)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    ImageDecoder::Result result = ImageDecoder::decode(file, reduction);
    if (!result.image.isNull())
        return std::move(result.image);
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
        // Of the four failure kinds, only this one is also logged as a warning.
        qCWarning(lcPicker, "%s", qPrintable(*error));
        break;
    case Image::DecodeFailure::Undecodable:
        *error = QStringLiteral("Cannot decode %1: %2").arg(path, result.reason);
        break;
    }
    return std::nullopt;
}
