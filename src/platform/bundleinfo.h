#pragma once

#include <QString>

// The application bundle's information values (short version, build number, …), compiled
// in from the build system, and the system's name and version.
namespace BundleInfo {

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

} // namespace BundleInfo
