#include "keptfile.h"

#include "console.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

// The files whose last write failed, and so have been reported. Never destroyed: files
// are still written while the statics of the process go at its end.
QSet<QString>& failing()
{
    static auto* paths = new QSet<QString>;
    return *paths;
}

QMutex& failingMutex()
{
    static auto* mutex = new QMutex;
    return *mutex;
}

} // namespace

namespace KeptFile {

bool replace(const QString& path, const QByteArray& content, AtomicFile::Access access)
{
    QString error;
    const QString folder = QFileInfo(path).absolutePath();
    bool written = false;
    if (!QDir().mkpath(folder))
        error = QStringLiteral("the folder %1 cannot be made").arg(folder);
    else
        written = AtomicFile::write(path, content, access, &error);

    QMutexLocker lock(&failingMutex());
    if (written) {
        failing().remove(path);
        return true;
    }
    if (!failing().contains(path)) {
        failing().insert(path);
        Console::print(QStringLiteral("Warning: %1 could not be written (%2); the app keeps working from "
                                      "memory and tries again at the next change.")
                           .arg(path, error));
    }
    return false;
}

} // namespace KeptFile
