#include "photolibrary.h"

#include "core/mainqueue.h"
#include "core/sharedinstance.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kStatusKey = QStringLiteral("photos/authorizationStatus");

SharedInstance<PhotoLibrary>& instance()
{
    static SharedInstance<PhotoLibrary> shared([] {
        return std::make_shared<DesktopPhotoLibrary>(DesktopPhotoLibrary::defaultFolder(),
                                                     PermissionPrompt::defaultStateFile());
    });
    return shared;
}

} // namespace

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared()
{
    return instance().get();
}

void PhotoLibrary::setSharedForTesting(std::shared_ptr<PhotoLibrary> library)
{
    instance().set(std::move(library));
}

DesktopPhotoLibrary::DesktopPhotoLibrary(QString folder, QString stateFile)
    : m_folder(std::move(folder))
    , m_permission(std::move(stateFile), kStatusKey)
{}

QString DesktopPhotoLibrary::defaultFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return pictures + QStringLiteral("/Lumivex");
}

PhotoLibrary::AuthorizationStatus DesktopPhotoLibrary::authorizationStatus() const
{
    const int stored = m_permission.status();
    if (stored < 0 || stored > 4)
        return AuthorizationStatus::NotDetermined;
    return static_cast<AuthorizationStatus>(stored);
}

void DesktopPhotoLibrary::setAuthorizationStatus(AuthorizationStatus status)
{
    m_permission.setStatus(static_cast<int>(status));
}

void DesktopPhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler)
{
    m_permission.request(QStringLiteral("Lumivex would like to save pictures to your Pictures folder."),
                         static_cast<int>(AuthorizationStatus::Authorized),
                         static_cast<int>(AuthorizationStatus::Denied), [handler](int status) {
                             handler(status >= 0 && status <= 4 ? static_cast<AuthorizationStatus>(status)
                                                                : AuthorizationStatus::NotDetermined);
                         });
}

void DesktopPhotoLibrary::performChanges(QImage picture,
                                         std::function<void(bool, std::optional<QString>)> completion)
{
    const QString folder = m_folder;
    QThreadPool::globalInstance()->start([folder, picture = std::move(picture), completion] {
        const auto written = writeNewPicture(folder, picture);
        if (written.index() == 0)
            completion(true, std::nullopt);
        else
            completion(false, std::get<1>(written));
    });
}

namespace {

// Writes all of `bytes`, going on after a write cut short; false with errno set when the
// file system refuses the rest (a full disk, say).
bool writeAll(const DesktopPhotoLibrary::FileCalls& calls, int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = calls.write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC; // nothing more goes in, yet no reason given
            return false;
        }
        done += written;
    }
    return true;
}

// Whether link() failed because the file system has no hard links (FAT and exFAT, some
// network folders), rather than for a reason that another way would meet too.
bool noHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::variant<QString, QString> DesktopPhotoLibrary::writeNewPicture(const QString& folder,
                                                                    const QImage& picture)
{
    return writeNewPicture(folder, picture, FileCalls());
}

std::variant<QString, QString>
DesktopPhotoLibrary::writeNewPicture(const QString& folder, const QImage& picture, const FileCalls& calls)
{
    using Result = std::variant<QString, QString>;
    if (picture.isNull())
        return Result(std::in_place_index<1>, QStringLiteral("The picture is empty."));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPEG", 95))
            return Result(std::in_place_index<1>, QStringLiteral("The picture could not be encoded."));
    }
    if (!QDir().mkpath(folder))
        return Result(std::in_place_index<1>, QStringLiteral("The folder %1 cannot be created.").arg(folder));

    // Written under a hidden temporary name first, then linked to its final name: link()
    // never replaces an existing file, and a crash leaves only the hidden file behind.
    // The file is created with the mode a new file of the user gets (0666 less the umask),
    // which the final name keeps: a saved picture is an ordinary file of theirs.
    QFile temporary;
    QString created; // the hidden file this call made, removed again whatever happens
    const auto removeTemporary = qScopeGuard([&created] {
        if (!created.isEmpty())
            QFile::remove(created);
    });
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (int attempt = 0; attempt < 10 && created.isEmpty(); ++attempt) {
        temporary.setFileName(QStringLiteral("%1/.lumivex-%2.jpg")
                                  .arg(folder)
                                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        if (temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly, everyone)) {
            created = temporary.fileName();
            // Held until the hidden file is gone: a launch that cleans up leaves it alone.
            ::flock(temporary.handle(), LOCK_EX | LOCK_NB);
        } else if (!temporary.exists())
            return Result(std::in_place_index<1>, temporary.errorString());
    }
    if (created.isEmpty())
        return Result(std::in_place_index<1>,
                      QStringLiteral("No temporary file can be made in %1.").arg(folder));
    // The bytes go to the file directly, so a disk that fills up part-way is reported as
    // what it is, not as a short write without a reason.
    if (!writeAll(calls, temporary.handle(), bytes) || ::fsync(temporary.handle()) != 0)
        return Result(std::in_place_index<1>, systemError(errno));

    const QByteArray source = QFile::encodeName(created);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    bool hardLinks = true;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString name = attempt == 0 ? QStringLiteral("Lumivex-%1.jpg").arg(stamp)
                                          : QStringLiteral("Lumivex-%1-%2.jpg").arg(stamp).arg(attempt + 1);
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray target = QFile::encodeName(path);
        if (hardLinks) {
            if (calls.link(source.constData(), target.constData()) == 0)
                return Result(std::in_place_index<0>, path);
            if (errno == EEXIST)
                continue;
            if (!noHardLinks(errno))
                return Result(std::in_place_index<1>, systemError(errno));
            hardLinks = false;
        }
        // Without hard links the final name is taken by creating it, which fails for a
        // name in use; the picture is then renamed over that empty file of this call's
        // own. A crash in between leaves that empty file, never a part of a picture.
        const int placeholder = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (placeholder < 0) {
            if (errno == EEXIST)
                continue;
            return Result(std::in_place_index<1>, systemError(errno));
        }
        ::close(placeholder);
        // Some network folders refuse to rename a file that is still open.
        temporary.close();
        if (::rename(source.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(target.constData());
            return Result(std::in_place_index<1>, systemError(error));
        }
        created.clear(); // renamed: nothing left to remove
        return Result(std::in_place_index<0>, path);
    }
    return Result(std::in_place_index<1>, QStringLiteral("No free file name is left in %1.").arg(folder));
}

int DesktopPhotoLibrary::removeLeftovers(const QString& folder, const QDateTime& before)
{
    static const QRegularExpression hidden(QStringLiteral("^\\.lumivex-[0-9a-f]{16}\\.jpg$"));
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (!hidden.match(entry.fileName()).hasMatch() || entry.lastModified() >= before)
            continue;
        const QByteArray path = QFile::encodeName(entry.absoluteFilePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}
