#include "launchcleanup.h"

#include "core/atomicfile.h"
#include "platform/bundleinfo.h"
#include "platform/photolibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>

namespace LaunchCleanup {

namespace {

// Earlier versions kept these files through QSettings and QSaveFile, which leave
// "NAME.XXXXXX" when cut short, and QSettings its lock "NAME.lock".
int removeEarlierVersionsLeftovers(const QString& folder, const QDateTime& launch)
{
    static const QRegularExpression leftover(
        QStringLiteral("^(defaults\\.ini|platform\\.ini|remoteconfig\\.json|keychain\\.json)"
                       "(\\.[A-Za-z0-9]{6}|(?<=\\.ini)\\.lock)$"));
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (leftover.match(entry.fileName()).hasMatch() && entry.lastModified() < launch &&
            QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace

int removeLeftovers(const QString& dataFolder, const QString& picturesFolder, const QDateTime& launch)
{
    int removed = 0;
    for (const QString& folder : {dataFolder, dataFolder + QStringLiteral("/private")}) {
        removed += AtomicFile::removeLeftovers(folder, launch);
        removed += removeEarlierVersionsLeftovers(folder, launch);
    }
    removed += DesktopPhotoLibrary::removeLeftovers(picturesFolder, launch);
    return removed;
}

void startForThisLaunch()
{
    // Listing folders may take a while (a Pictures folder on a network share): not on the
    // main thread.
    QThreadPool::globalInstance()->start([launch = QDateTime::currentDateTimeUtc()] {
        removeLeftovers(BundleInfo::dataFolder(), DesktopPhotoLibrary::defaultFolder(), launch);
    });
}

} // namespace LaunchCleanup
