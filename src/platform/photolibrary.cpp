#include "photolibrary.h"

#include "mainqueue.h"
#include "sharedinstance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QMutex& libraryMutex()
{
    static QMutex mutex;
    return mutex;
}

SharedInstance<PhotoLibrary>& instance()
{
    static SharedInstance<PhotoLibrary> shared([] {
        return std::make_shared<DesktopPhotoLibrary>(DesktopPhotoLibrary::defaultFolder(),
                                                     DesktopPhotoLibrary::defaultStateFile());
    });
    return shared;
}

DesktopPhotoLibrary::Asker& installedAsker()
{
    static DesktopPhotoLibrary::Asker asker;
    return asker;
}

const QString kStatusKey = QStringLiteral("photos/authorizationStatus");

void onWorker(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

} // namespace

std::shared_ptr<PhotoLibrary> PhotoLibrary::shared() { return instance().get(); }

void PhotoLibrary::setSharedForTesting(std::shared_ptr<PhotoLibrary> library) { instance().set(std::move(library)); }

DesktopPhotoLibrary::DesktopPhotoLibrary(QString folder, QString stateFile)
    : m_folder(std::move(folder))
    , m_stateFile(std::move(stateFile))
{
}

QString DesktopPhotoLibrary::defaultFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return pictures + QStringLiteral("/Lumivex");
}

QString DesktopPhotoLibrary::defaultStateFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.lumivex");
    return folder + QStringLiteral("/platform/permissions.ini");
}

void DesktopPhotoLibrary::setAsker(Asker asker)
{
    QMutexLocker lock(&libraryMutex());
    installedAsker() = std::move(asker);
}

PhotoLibrary::AuthorizationStatus DesktopPhotoLibrary::authorizationStatus() const
{
    QSettings state(m_stateFile, QSettings::IniFormat);
    const int stored = state.value(kStatusKey, 0).toInt();
    if (stored < 0 || stored > 4)
        return AuthorizationStatus::NotDetermined;
    return static_cast<AuthorizationStatus>(stored);
}

void DesktopPhotoLibrary::setAuthorizationStatus(AuthorizationStatus status)
{
    QSettings state(m_stateFile, QSettings::IniFormat);
    state.setValue(kStatusKey, static_cast<int>(status));
    state.sync();
}

void DesktopPhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler)
{
    const AuthorizationStatus current = authorizationStatus();
    if (current != AuthorizationStatus::NotDetermined) {
        onWorker([handler, current] { handler(current); });
        return;
    }
    Asker asker;
    {
        QMutexLocker lock(&libraryMutex());
        asker = installedAsker();
    }
    if (!asker) {
        onWorker([handler] { handler(AuthorizationStatus::Denied); });
        return;
    }
    // The question is a piece of user interface, so it is asked on the main thread; the
    // answer still reaches the handler on a worker thread.
    MainQueue::async([this, asker, handler] {
        asker(QStringLiteral("Lumivex would like to save pictures to your Pictures folder."),
              [this, handler](bool granted) {
                  const AuthorizationStatus answer =
                      granted ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
                  setAuthorizationStatus(answer);
                  onWorker([handler, answer] { handler(answer); });
              });
    });
}

void DesktopPhotoLibrary::performChanges(QImage picture, std::function<void(bool, std::optional<QString>)> completion)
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

std::variant<QString, QString> DesktopPhotoLibrary::writeNewPicture(const QString& folder, const QImage& picture)
{
    using Result = std::variant<QString, QString>;
    if (picture.isNull())
        return Result(std::in_place_index<1>, QStringLiteral("The picture is empty."));
    if (!QDir().mkpath(folder))
        return Result(std::in_place_index<1>, QStringLiteral("The folder %1 cannot be created.").arg(folder));

    // Written under a hidden temporary name first, then linked to its final name: link()
    // never replaces an existing file, and a crash leaves only the hidden file behind.
    QTemporaryFile temporary(folder + QStringLiteral("/.lumivex-XXXXXX.jpg"));
    if (!temporary.open())
        return Result(std::in_place_index<1>, temporary.errorString());
    if (!picture.save(&temporary, "JPEG", 95) || !temporary.flush() || ::fsync(temporary.handle()) != 0) {
        const QString why = temporary.error() != QFileDevice::NoError ? temporary.errorString()
                                                                      : QString::fromLocal8Bit(std::strerror(errno));
        return Result(std::in_place_index<1>, why.isEmpty() ? QStringLiteral("The picture could not be written.") : why);
    }
    temporary.close();

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QString name = attempt == 0 ? QStringLiteral("Lumivex-%1.jpg").arg(stamp)
                                          : QStringLiteral("Lumivex-%1-%2.jpg").arg(stamp).arg(attempt + 1);
        const QString path = folder + QLatin1Char('/') + name;
        if (::link(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) == 0)
            return Result(std::in_place_index<0>, path);
        if (errno != EEXIST)
            return Result(std::in_place_index<1>, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return Result(std::in_place_index<1>, QStringLiteral("No free file name is left in %1.").arg(folder));
}
