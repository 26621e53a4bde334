#pragma once

#include <QString>

// The application's information values (short version, build number, …), compiled in
// from the build system. Each accessor returns the text as it stands; callers that need
// "Unknown" for a missing value get it from the optional forms.
namespace AppInfo {

QString shortVersion();     // e.g. "1.0.0"
QString buildNumber();      // e.g. "1"
QString executableName();   // "lumivex"
QString bundleIdentifier(); // "co.brimwell.lumivex"
QString displayName();      // "Lumivex"

// The app's private data folder (no trailing slash); not created here.
QString dataFolder();

// The operating system's name and version as major.minor.patch, e.g. "Linux 6.1.0".
QString systemName();
QString systemVersion();

} // namespace AppInfo
