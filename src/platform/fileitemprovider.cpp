#include "photopicker.h"

#include "logcategories.h"

#include "core/picturefile.h"

#include <QThreadPool>

FileItemProvider::FileItemProvider(QString path, ImageDecoder::Reduction reduction)
    : m_path(std::move(path))
    , m_reduction(reduction)
    , m_type(typeOf(PictureFile::readFormat(m_path)))
{}

QString FileItemProvider::typeOfContent(const QByteArray& leadingBytes)
{
    return typeOf(PictureFile::formatOf(leadingBytes));
}

QString FileItemProvider::typeOf(PictureFile::Format format)
{
    switch (format) {
    case PictureFile::Format::Png:
        return UniformType::png;
    case PictureFile::Format::Jpeg:
        return UniformType::jpeg;
    case PictureFile::Format::Other:
        break;
    }
    return {};
}

bool FileItemProvider::hasItemConformingToTypeIdentifier(const QString& type) const
{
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
    Image::DecodeFailure failure = Image::DecodeFailure::Undecodable;
    std::optional<Image> image = PictureFile::decode(path, error, reduction, &failure);
    if (!image && failure == Image::DecodeFailure::TooLarge)
        qCWarning(lcPicker, "%s", qPrintable(*error));
    return image;
}
