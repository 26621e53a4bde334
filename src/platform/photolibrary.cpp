#include "photolibrary.h"

#include "core/mainqueue.h"
#include "core/sharedinstance.h"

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

void onWorker(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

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
    onWorker([folder, picture = std::move(picture), completion] {
        const auto written = writeNewPicture(folder, picture);
        if (written.index() == 0)
            completion(true, std::nullopt);
        else
            completion(false, std::get<1>(written));
    });
}

std::variant<QString, QString> DesktopPhotoLibrary::writeNewPicture(const QString& folder,
                                                                    const QImage& picture)
{
    using Result = std::variant<QString, QString>;
    if (picture.isNull())
        return Result(std::in_place_index<1>, QStringLiteral("The picture is empty."));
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
    if (!picture.save(&temporary, "JPEG", 95) || !temporary.flush() || ::fsync(temporary.handle()) != 0) {
        const QString why = temporary.error() != QFileDevice::NoError
                                ? temporary.errorString()
                                : QString::fromLocal8Bit(std::strerror(errno));
        return Result(std::in_place_index<1>,
                      why.isEmpty() ? QStringLiteral("The picture could not be written.") : why);
    }

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString name = attempt == 0 ? QStringLiteral("Lumivex-%1.jpg").arg(stamp)
                                          : QStringLiteral("Lumivex-%1-%2.jpg").arg(stamp).arg(attempt + 1);
        const QString path = folder + QLatin1Char('/') + name;
        if (::link(QFile::encodeName(temporary.fileName()).constData(),
                   QFile::encodeName(path).constData()) == 0)
            return Result(std::in_place_index<0>, path);
        if (errno != EEXIST)
            return Result(std::in_place_index<1>, QString::fromLocal8Bit(std::strerror(errno)));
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
