#include "photopicker.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcPicker, "lumivex.picker")

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

// Qt's JPEG decoder fills a picture that ends early with grey and reports success, so a
// cut-off file is found here: after the frame's first scan starts, an end-of-image marker
// must follow. Segments are walked by their lengths, so an embedded thumbnail (with its
// own scan and end marker inside the EXIF segment) cannot stand in for the picture.
bool jpegIsComplete(const QByteArray& data)
{
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (static_cast<uchar>(data[at]) != 0xFF)
            return false;
        const uchar marker = static_cast<uchar>(data[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9)
            return false; // ends before any scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const int length = (static_cast<uchar>(data[at + 2]) << 8) | static_cast<uchar>(data[at + 3]);
        if (length < 2)
            return false;
        if (marker == 0xDA) // start of scan: entropy-coded data never holds FF D9
            return data.indexOf(QByteArray("\xFF\xD9", 2), at + 2 + length) >= 0;
        at += 2 + length;
    }
    return false;
}

// A PNG's last chunk is IEND; a file cut off before it is incomplete.
bool pngIsComplete(const QByteArray& data)
{
    return data.indexOf(QByteArrayLiteral("IEND"), pngSignature.size()) >= 0;
}

} // namespace

FileItemProvider::FileItemProvider(QString path)
    : m_path(std::move(path))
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
    QThreadPool::globalInstance()->start([path = m_path, completion = std::move(completion)] {
        QString error;
        std::optional<Image> image = decode(path, &error);
        completion(std::move(image), image ? std::nullopt : std::optional<QString>(error));
    });
}

std::optional<Image> FileItemProvider::decode(const QString& path, QString* error)
{
    Image::applyDecodeLimit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    const QString type = typeOfContent(data);
    if ((type == UniformType::jpeg && !jpegIsComplete(data)) ||
        (type == UniformType::png && !pngIsComplete(data))) {
        *error = QStringLiteral("%1 is incomplete").arg(path);
        return std::nullopt;
    }

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize pixels = reader.size();
    const qint64 limit = qint64(Image::decodeLimitMegabytes) * 1024 * 1024;
    if (pixels.isValid() && qint64(pixels.width()) * pixels.height() * 4 > limit) {
        *error = QStringLiteral("%1 is too large to open (%2 × %3 pixels)")
                     .arg(path)
                     .arg(pixels.width())
                     .arg(pixels.height());
        qCWarning(lcPicker, "%s", qPrintable(*error));
        return std::nullopt;
    }
    QImage decoded;
    if (!reader.read(&decoded)) {
        *error = QStringLiteral("Cannot decode %1: %2").arg(path, reader.errorString());
        return std::nullopt;
    }
    decoded.setDevicePixelRatio(1.0);
    return Image(std::move(decoded));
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
    finish({PickerResult{std::make_shared<FileItemProvider>(file.toLocalFile())}});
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
