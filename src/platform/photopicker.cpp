#include "photopicker.h"

#include "platformservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcPicker, "lumivex.picker")

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

// The platform store's entry for the folder of the last picture picked.
const QString lastFolderKey = QStringLiteral("picker/lastFolder");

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
    const QSettings store(PlatformServices::storeFilePath(), QSettings::IniFormat);
    const QString lastUsed = store.value(lastFolderKey).toString();
    QString folder;
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir())
        folder = lastUsed;
    else if (const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
             !pictures.isEmpty() && QFileInfo(pictures).isDir())
        folder = pictures;
    else
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QStringList PhotoPicker::nameFilters() const
{
    return {QStringLiteral("*.png"),  QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"),
            QStringLiteral("*.heic"), QStringLiteral("*.heif"), QStringLiteral("*.gif"),
            QStringLiteral("*.webp"), QStringLiteral("*.bmp"),  QStringLiteral("*.tif"),
            QStringLiteral("*.tiff")};
}

QString PhotoPicker::filterTitle() const
{
    return qtTrId("photo_picker_images") + QStringLiteral(" (") + nameFilters().join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

QUrl PhotoPicker::locate(const QString& typed, const QUrl& folder) const
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (const QUrl url(path); url.isLocalFile())
        path = url.toLocalFile();
    const QFileInfo found(QDir(folder.toLocalFile()), path);
    if (!found.exists())
        return {};
    return QUrl::fromLocalFile(QDir::cleanPath(found.absoluteFilePath()));
}

bool PhotoPicker::isFolder(const QUrl& url) const
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}

QUrl PhotoPicker::parentOf(const QUrl& folder) const
{
    QDir dir(folder.toLocalFile());
    if (!folder.isLocalFile() || !dir.cdUp())
        return {};
    return QUrl::fromLocalFile(dir.absolutePath());
}

QString PhotoPicker::pathOf(const QUrl& url) const
{
    return QDir::toNativeSeparators(url.toLocalFile());
}

void PhotoPicker::finishPicking(const QUrl& file)
{
    const QString path = file.toLocalFile();
    if (!path.isEmpty()) {
        QSettings store(PlatformServices::storeFilePath(), QSettings::IniFormat);
        store.setValue(lastFolderKey, QFileInfo(path).absolutePath());
    }
    finish({PickerResult{std::make_shared<FileItemProvider>(path, m_reduction)}});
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
