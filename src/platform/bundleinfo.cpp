/*
 * Returns the identity strings compiled in from bundleinfo_values.h and works out runtime facts
 * from Qt: a data folder with a fallback under the home directory, the system's name, and a
 * version cut down to three numeric parts.
 */
#include "bundleinfo.h"

#include "bundleinfo_values.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>

namespace BundleInfo {

QString shortVersion()
{
    return QStringLiteral(LUMIVEX_SHORT_VERSION);
}
QString buildNumber()
{
    return QStringLiteral(LUMIVEX_BUILD_NUMBER);
}
QString executableName()
{
    return QStringLiteral(LUMIVEX_EXECUTABLE_NAME);
}
QString bundleIdentifier()
{
    return QStringLiteral(LUMIVEX_BUNDLE_IDENTIFIER);
}
QString displayName()
{
    return QStringLiteral(LUMIVEX_DISPLAY_NAME);
}

QString dataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // When Qt finds no writable app-data location, the folder falls back to .lumivex under the
    // home directory.
    return folder.isEmpty() ? QDir::homePath() + QStringLiteral("/.lumivex") : folder;
}

QString systemName()
{
    const QString type = QSysInfo::productType();
    if (type == QLatin1String("ios"))
        return QStringLiteral("iOS");
    if (type == QLatin1String("android"))
        return QStringLiteral("Android");
    // Desktops other than Linux return the kernel type exactly as Qt reports it.
    return QSysInfo::kernelType() == QLatin1String("linux") ? QStringLiteral("Linux")
                                                            : QSysInfo::kernelType();
}

QString systemVersion()
{
    // The product version on mobile systems, the kernel version on desktops; always
    // padded or cut to three numeric components.
    const QString type = QSysInfo::productType();
    QString raw = (type == QLatin1String("ios") || type == QLatin1String("android"))
                      ? QSysInfo::productVersion()
                      : QSysInfo::kernelVersion();
    QStringList parts;
    for (const QString& piece : raw.split(QLatin1Char('.'))) {
        QString digits;
        // Only the leading digits of a piece count: "0-13-amd64" gives "0", and a piece with no
        // leading digit gives "0".
        for (QChar c : piece) {
            if (!c.isDigit())
                break;
            digits.append(c);
        }
        parts.append(digits.isEmpty() ? QStringLiteral("0") : digits);
        // Stopping at three parts drops the rest, e.g. "6.1.0-13-amd64.x" splits into "6", "1",
        // "0-13-amd64", "x" and yields "6.1.0".
        if (parts.size() == 3)
            break;
    }
    // Short versions are padded, e.g. "17" becomes "17.0.0"; an empty string splits into one empty
    // piece and becomes "0.0.0".
    while (parts.size() < 3)
        parts.append(QStringLiteral("0"));
    return parts.join(QLatin1Char('.'));
}

} // namespace BundleInfo
