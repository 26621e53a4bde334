#include "app/launchcleanup.h"
#include "app/lumivexapp.h"
#include "app/qmlsetup.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "platform/applifecycle.h"
#include "platform/bundleinfo.h"
#include "platform/console.h"
#include "platform/device.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <cstdio>
#include <optional>

namespace {

// Without a window system Qt would abort with a message about platform plugins; say
// plainly what to do instead.
bool hasWindowSystem(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-platform") == 0)
            return true;
    }
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Prints what the command line alone answered; the process's exit status, or nothing
// when the app is to run.
std::optional<int> finish(const Startup::CommandLine& commandLine)
{
    switch (commandLine.outcome) {
    case Startup::CommandLine::Outcome::Run:
        return std::nullopt;
    case Startup::CommandLine::Outcome::Answered:
        std::fputs(qPrintable(commandLine.text), stdout);
        return 0;
    case Startup::CommandLine::Outcome::Refused:
        std::fputs(qPrintable(commandLine.text), stderr);
        return 2;
    }
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // --help and --version answer anywhere, with or without a display.
    if (const std::optional<int> status = finish(Startup::CommandLine::read(argumentList(argc, argv), true)))
        return *status;
    if (!hasWindowSystem(argc, argv)) {
        std::fprintf(stderr, "lumivex: no display found. Start the app with ./run, which provides a virtual "
                             "display served over VNC on 127.0.0.1 (port 5900 or the next free one), or set "
                             "DISPLAY.\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(BundleInfo::executableName());
    QGuiApplication::setApplicationDisplayName(BundleInfo::displayName());
    QGuiApplication::setApplicationVersion(BundleInfo::shortVersion());

    // Qt has taken its own options out by now: anything else unknown is a mistake.
    if (const std::optional<int> status = finish(Startup::CommandLine::read(QGuiApplication::arguments())))
        return *status;
    if (!Startup::loadConfiguration(QGuiApplication::arguments()))
        return 2;
    // One app per data folder; a second launch brings the running one's window forward.
    SingleInstance instance(BundleInfo::dataFolder());
    if (instance.claim() == SingleInstance::Outcome::Running) {
        Console::print(QStringLiteral("%1 is already running with the data folder %2; %3")
                           .arg(BundleInfo::displayName(), BundleInfo::dataFolder(),
                                instance.runningAppCameForward()
                                    ? QStringLiteral("its window has been brought to the front.")
                                    : QStringLiteral("it did not answer.")));
        return 0;
    }
    LaunchCleanup::startForThisLaunch();
    QString idiomError;
    if (!Device::current().applyArguments(QGuiApplication::arguments(), &idiomError)) {
        std::fprintf(stderr, "%s\n", qPrintable(idiomError));
        return 2;
    }
    // The first window fits the screen (a tablet's is taller than many desktop screens).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Device::current().fitLaunchWindowInto(screen->availableSize());

    prepareLumivexLook(LookFonts::SplashFirst);

    LumivexApp lumivex(AppLifecycle::shared());
    if (!lumivex.show())
        return 1;
    instance.onLaterLaunch([&lumivex] {
        lumivex.bringToFront();
        Console::print(
            QStringLiteral("Another launch with this data folder brought the window to the front."));
    });
    // The fonts the splash screen does not draw with are added once it is on screen,
    // before any other screen is built.
    QObject::connect(
        lumivex.window(), &QQuickWindow::frameSwapped, qApp, [] { addRemainingFonts(); },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    return lumivex.exec();
}
