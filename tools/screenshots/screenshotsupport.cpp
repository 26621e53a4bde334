/*
 * Shared steps of the screenshot programs: start reads the command line, prepares the look and
 * creates the output folder; applyWindowKind sets the device idiom and height before a scene
 * loads; settle and saveWindow then wait and capture the window.
 */
#include "screenshotsupport.h"

#include "app/qmlsetup.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <cstdio>

namespace Screenshots {

std::optional<QDir> start(QCommandLineParser& parser, const QString& defaultFolder, const QString& what)
{
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder for the PNGs."), QStringLiteral("dir"),
                      defaultFolder});
    parser.addPositionalArgument(what, QStringLiteral("Names to take (default: all)."));
    // On --help or unknown options this prints and exits the program.
    parser.process(*QCoreApplication::instance());

    prepareLumivexLook();

    QDir out(parser.value(QStringLiteral("out")));
    // Creates the folder and its parents; also true when it already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return std::nullopt;
    }
    return out;
}

void applyWindowKind(const WindowKind& kind)
{
    Device::current().setIdiom(kind.idiom);
    Device::current().setScreenHeight(kind.size.height());
}

void settle(int milliseconds)
{
    QEventLoop loop;
    // The timer is tied to this loop, so it quits only this loop after the given time.
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool saveWindow(QQuickWindow& window, const QString& path)
{
    const QImage image = window.grabWindow();
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace Screenshots
