/*
 * Opens a path only when it is a regular file, then either reads its first bytes to tell PNG from
 * JPEG or hands the open file to ImageDecoder::decode and turns each failure into a message naming
 * the path. Both readFormat and decode go through openRegularFile, so a pipe, device or socket is
 * refused before any byte is read. On Unix the check is made on the very descriptor that is then
 * read; elsewhere it is made by path before opening.
 */
#include "picturefile.h"

#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray jpegSignature("\xFF\xD8\xFF", 3);

#if defined(Q_OS_UNIX)
// Only reached once S_ISREG has failed, so it names the kind of non-regular file for the message.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}
#endif

} // namespace

namespace PictureFile {

// startsWith is false when the bytes are shorter than a signature, so a short read can only match
// the shorter JPEG signature.
Format formatOf(const QByteArray& leadingBytes)
{
    if (leadingBytes.startsWith(pngSignature))
        return Format::Png;
    if (leadingBytes.startsWith(jpegSignature))
        return Format::Jpeg;
    return Format::Other;
}

bool openRegularFile(QFile& file, const QString& path, QString* error)
{
#if defined(Q_OS_UNIX)
    // Opened without waiting (a pipe's open would wait for a writer) and looked at through
    // the descriptor itself, so what is read is what was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // `error` is written on every failing path without a null check, so callers must pass one.
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status {};
    // When fstat itself fails, `status` stays zeroed, so kindOf sees mode 0 and the message says
    // "not a regular file".
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = QStringLiteral("it is %1, not a picture file").arg(kindOf(status.st_mode));
        ::close(fd);
        return false;
    }
    // Reads of a regular file wait for the disk as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    // After a successful open the QFile owns the descriptor and closes it itself; it is closed
    // here only when handing it over failed.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    return true;
#else
    // Checked through QFileInfo before opening, so a non-regular path is refused without being
    // opened.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("it is not a picture file");
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
#endif
}

Format readFormat(const QString& path)
{
    QFile file;
    QString error;
    // Every failure to open, including a path that is not a regular file, maps to Other; the
    // reason is dropped.
    if (!openRegularFile(file, path, &error))
        return Format::Other;
    // A file shorter than signatureLength gives fewer bytes: a 3-byte file holding the JPEG
    // signature still reads as Jpeg, while an empty one gives Other.
    return formatOf(file.read(signatureLength));
}

std::optional<Image> decode(const QString& path, QString* error, ImageDecoder::Reduction reduction,
                            Image::DecodeFailure* failure)
{
    QFile file;
    QString why;
    // An open failure is reported as Unreadable, the same kind as a read error inside the decoder.
    if (!openRegularFile(file, path, &why)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, why);
        if (failure)
            *failure = Image::DecodeFailure::Unreadable;
        return std::nullopt;
    }
    ImageDecoder::Result result = ImageDecoder::decode(file, reduction);
    // A non-null image means success; result.failure is only looked at when there is no image.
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
    // TooLarge carries the picture's size rather than a reason, so the message shows its
    // dimensions.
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
