#pragma once

// What the screenshot programs share: the two window sizes, the command line, the look
// and types of the app, waiting for a window to settle, and writing what it shows.
#include "platform/device.h"

#include <QCommandLineParser>
#include <QDir>
#include <QQuickWindow>
#include <QString>

#include <optional>

namespace Screenshots {

struct WindowKind {
    const char* name;
    Device::Idiom idiom;
    QSize size;
};

// Phone (390 × 844) and tablet (820 × 1180).
inline constexpr WindowKind windowKinds[] = {{"phone", Device::Phone, Device::phoneWindowSize},
                                             {"tablet", Device::Pad, Device::tabletWindowSize}};

// Reads `--out DIR` (default `defaultFolder`) and the names of the shots to take
// (`what`, none meaning all), prepares the app's look and QML types, and makes the
// output folder. Nothing when the folder cannot be made (a message says why).
std::optional<QDir> start(QCommandLineParser& parser, const QString& defaultFolder, const QString& what);

// Makes the device look like `kind` to the screens.
void applyWindowKind(const WindowKind& kind);

// Runs the event loop for a while: fonts, images and the first animation frames.
void settle(int milliseconds);

// Writes what `window` shows to `path` and prints the path; false with a message otherwise.
bool saveWindow(QQuickWindow& window, const QString& path);

} // namespace Screenshots
