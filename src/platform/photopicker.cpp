/*
 * Implements the picker's dialog helpers (start folder, name filters, typed paths, parent folders)
 * and the one-shot end of a pick. finishPicking() remembers the file's folder in the platform
 * store, builds a FileItemProvider on a global thread pool thread, since its constructor reads the
 * file's first bytes, then posts back to the main queue, where finish() hands the single result to
 * the delegate. m_finished makes only the first finish count, m_picking drops further accepts
 * while a provider is being built, and m_dismissed lets dismiss() emit once.
 */
#include "photopicker.h"

#include "platformservices.h"
#include "settingsfile.h"

#include "core/mainqueue.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

namespace {

// The platform store's entry for the folder of the last picture picked.
const QString lastFolderKey = QStringLiteral("picker/lastFolder");

} // namespace

PhotoPicker::PhotoPicker(QObject* parent)
    : QObject(parent)
{}

QUrl PhotoPicker::folder() const
{
    // Read on every call, so a folder picked in another run or another picker is used as long as
    // it still exists.
    const QString lastUsed =
        SettingsFile::at(PlatformServices::storeFilePath())->value(lastFolderKey).toString();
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
    // "~" becomes the home folder and "~/a" becomes home + "/a"; "~user" forms are left as typed.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    else if (const QUrl url(path); url.isLocalFile())
        path = url.toLocalFile();
    // An absolute path ignores `folder`; a relative one such as "../x" is joined to it.
    const QFileInfo found(QDir(folder.toLocalFile()), path);
    if (!found.exists())
        return {};
    // cleanPath folds "." and ".." segments, so "/a/b/../c" comes back as "/a/c".
    return QUrl::fromLocalFile(QDir::cleanPath(found.absoluteFilePath()));
}

bool PhotoPicker::isFolder(const QUrl& url) const
{
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir();
}

QUrl PhotoPicker::parentOf(const QUrl& folder) const
{
    QDir dir(folder.toLocalFile());
    // cdUp() fails at the root of the file system, which gives the empty URL.
    if (!folder.isLocalFile() || !dir.cdUp())
        return {};
    return QUrl::fromLocalFile(dir.absolutePath());
}

QString PhotoPicker::pathOf(const QUrl& url) const
{
    return QDir::toNativeSeparators(url.toLocalFile());
}

bool PhotoPicker::isPickable(const QUrl& url) const
{
    // A look at the file's entry, which reads nothing from the file itself.
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile();
}

void PhotoPicker::finishPicking(const QUrl& file)
{
    // An accept after the pick ended, or while an earlier accept is still being read, is ignored.
    if (m_finished || m_picking)
        return;
    m_picking = true;
    const QString path = file.toLocalFile();
    // A non-local URL has no local path, so no folder is remembered for it.
    if (!path.isEmpty()) {
        SettingsFile::at(PlatformServices::storeFilePath())
            ->setValue(lastFolderKey, QFileInfo(path).absolutePath());
    }
    // The reduction is copied now, so a setReduction() call made later does not change this pick;
    // the QPointer lets the posted work skip a picker deleted meanwhile.
    QThreadPool::globalInstance()->start([self = QPointer<PhotoPicker>(this), path, reduction = m_reduction] {
        auto provider = std::make_shared<FileItemProvider>(path, reduction);
        MainQueue::async([self, provider = std::move(provider)] {
            if (self) {
                // Cleared before finish(); if cancel() ran first, finish() returns at once and
                // this result is dropped.
                self->m_picking = false;
                self->finish({PickerResult{provider}});
            }
        });
    });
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
