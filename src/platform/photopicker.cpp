#include "photopicker.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcPicker, "lumivex.picker")

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

} // namespace

FileItemProvider::FileItemProvider(QString path, ImageDecoder::Reduction reduction)
    : m_path(std::move(path))
    , m_reduction(reduction)
{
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
        qCWarning(lcPicker, "%s", qPrintable(*error));
        break;
    case Image::DecodeFailure::Undecodable:
        *error = QStringLiteral("Cannot decode %1: %2").arg(path, result.reason);
        break;
    }
    return std::nullopt;
}

PhotoPicker::PhotoPicker(QObject* parent)
    : QObject(parent)
{}

QUrl PhotoPicker::folder() const
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty() || !QDir(pictures).exists())
        pictures = QDir::homePath();
    return QUrl::fromLocalFile(pictures);
}

QStringList PhotoPicker::nameFilters() const
{
    // Every kind of picture is offered, as a photo library would; the app decides what it
    // accepts once one is picked.
    return {qtTrId("photo_picker_images") +
            QStringLiteral(" (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp *.bmp *.tif *.tiff)")};
}

void PhotoPicker::finishPicking(const QUrl& file)
{
    finish({PickerResult{std::make_shared<FileItemProvider>(file.toLocalFile(), m_reduction)}});
}

void PhotoPicker::cancel()
{
    finish({});
}

void PhotoPicker::finish(const QList<PickerResult>& results)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_delegate)
        m_delegate->picker(*this, results);
}

void PhotoPicker::dismiss(bool animated)
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    emit dismissRequested(animated);
}
