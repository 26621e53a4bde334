/*
 * Replaces a file whole by writing the new content to a hidden temporary file in the same folder,
 * forcing it to the disk, renaming it over the target and then syncing the folder. The temporary
 * is opened with O_EXCL, so a name already in use is never overwritten. removeLeftovers finds old
 * temporaries only through isTemporaryName, so the name write builds and that pattern must keep
 * matching.
 */
#include "atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

// The marker sits between the target's name and the random suffix. isTemporaryName's pattern
// spells out the same marker, so the two must change together.
const QLatin1String kMarker(".tmp-");

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The rename is only durable once the folder's entry is on the disk too. Folders that
// cannot be synced (some network file systems) are taken as they are.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

qsizetype writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    // A partial write goes on from `done`, and EINTR retries the same slice. Any other error stops
    // the loop and returns the short count, leaving errno set for the caller.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += written;
    }
    return done;
}

bool write(const QString& path, const QByteArray& content, Access access, QString* error)
{
    const QFileInfo target(path);
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const mode_t mode = access == Access::Private ? 0600 : 0666; // the umask applies to 0666

    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };

    QByteArray temporary;
    int fd = -1;
    // There are up to 16 tries. The 32-bit random number is printed as eight zero-padded hex
    // digits: 0x3f2a gives ".notes.json.tmp-00003f2a". O_EXCL fails with EEXIST on a taken name,
    // which leads to another try, while any other open error ends at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const QString name =
            QLatin1Char('.') + target.fileName() + kMarker +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        temporary = folder + '/' + QFile::encodeName(name);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return fail(errorText(errno));
    }
    if (fd < 0)
        return fail(QStringLiteral("no free temporary name in %1").arg(target.absolutePath()));

    // errno is captured right after the call that failed, before close can change it, and only the
    // first failure is kept.
    int failure = 0;
    if (writeAll(fd, content) != content.size() || ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    // The rename runs only when writing, syncing and closing all succeeded, so a partial temporary
    // never takes the target's name.
    if (failure == 0 && ::rename(temporary.constData(), finalName.constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temporary.constData());
        return fail(errorText(failure));
    }
    // A folder that cannot be synced does not turn the write into a failure.
    syncFolder(folder);
    return true;
}

bool isTemporaryName(const QString& fileName)
{
    // The pattern needs a leading dot, at least one character, then ".tmp-" and exactly eight
    // lowercase hex digits.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tmp-[0-9a-f]{8}$"));
    return pattern.match(fileName).hasMatch();
}

int removeLeftovers(const QString& folder, const QDateTime& before)
{
    int removed = 0;
    // QDir::Hidden is needed because every temporary name starts with a dot.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (isTemporaryName(entry.fileName()) && entry.lastModified() < before &&
            QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace AtomicFile
