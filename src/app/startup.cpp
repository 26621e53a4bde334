/*
 * Reads the command line and loads the configuration before any window exists. read() parses the
 * arguments with Qt's parser into an outcome and the text to print: help and version answer,
 * unknown options or stray arguments refuse, and anything else lets the app run. main() calls it
 * twice: first on the raw arguments with onlyInformation set, so that only help and version are
 * acted on, then again once Qt has taken out its own options. loadConfiguration() then finds the
 * file from the arguments, loads it and makes it current, or prints why it could not.
 */
#include "startup.h"

#include "core/appconfig.h"
#include "platform/bundleinfo.h"

#include <QCommandLineParser>

#include <cstdio>

namespace Startup {

namespace {

// The environment the app reads, as --help lists it.
const char* const environmentHelp =
    "Environment:\n"
    "  LUMIVEX_CONFIG          The configuration file, when --config is not given\n"
    "                          (default: $XDG_CONFIG_HOME/lumivex/lumivex.conf).\n"
    "  LUMIVEX_EXTRA_CA_FILE   A PEM file of certificates trusted besides the system's\n"
    "                          by the store lookup (the local stand-in's, in development).\n"
    "  XDG_DATA_HOME           Holds the app's data folder, lumivex/ (user defaults,\n"
    "                          platform.ini, analytics.jsonl); default ~/.local/share.\n"
    "  XDG_CONFIG_HOME         Holds the default configuration file; default ~/.config.\n"
    "  HOME                    Saved pictures go to ~/Pictures/Lumivex (or below the\n"
    "                          Pictures folder named in user-dirs.dirs).\n"
    "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
    "                          The language and region told to the generation service\n"
    "                          and named in the support mail.\n"
    "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM\n"
    "                          Where the window opens; without any, the app stops and\n"
    "                          says to use ./run, which makes a virtual display.\n"
    "  DBUS_SESSION_BUS_ADDRESS\n"
    "                          The session bus whose Secret Service keeps the keychain.\n";

} // namespace

// With onlyInformation, parse errors and stray arguments are passed over and the result keeps its
// defaults, because Qt's own options such as -platform are still among the arguments at that
// point.
CommandLine CommandLine::read(const QStringList& arguments, bool onlyInformation)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("%1 turns a photo into an anime-style picture through its maker's generation service.")
            .arg(BundleInfo::displayName()));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows these options and the environment the app reads."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the app's version and build number."));
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("Reads the configuration from <path> (see README.md for its "
                       "keys) instead of LUMIVEX_CONFIG or the default file."),
        QStringLiteral("path"));
    const QCommandLineOption idiom(QStringLiteral("idiom"),
                                   QStringLiteral("Opens a phone's window (phone, the default) or a tablet's "
                                                  "(pad), and lays the screens out for it."),
                                   QStringLiteral("pad|phone"));
    parser.addOptions({help, version, config, idiom});

    CommandLine result;
    // The parse result is only checked after help and version, so either of them is still answered
    // when other arguments are wrong.
    const bool understood = parser.parse(arguments);
    if (parser.isSet(help)) {
        result.outcome = Outcome::Answered;
        // Qt names the program by the path it was started with, or not at all before the
        // application object exists: the usage line names it as a user types it.
        QString options = parser.helpText();
        // Swaps Qt's first line, the usage line, for one that names the executable; mid() from the
        // first newline keeps everything after it, including that newline.
        options = QStringLiteral("Usage: %1 [options]").arg(BundleInfo::executableName()) +
                  options.mid(options.indexOf(QLatin1Char('\n')));
        result.text = options + QLatin1Char('\n') + QString::fromLatin1(environmentHelp) +
                      QStringLiteral("\nQt's own options (-platform, -qwindowgeometry, …) are taken too.\n");
    } else if (parser.isSet(version)) {
        result.outcome = Outcome::Answered;
        result.text =
            QStringLiteral("%1 %2 (build %3)\n")
                .arg(BundleInfo::executableName(), BundleInfo::shortVersion(), BundleInfo::buildNumber());
    } else if (onlyInformation) {
        return result;
    } else if (!understood) {
        result.outcome = Outcome::Refused;
        // Qt's error text names the unknown option or the missing value, and the hint points to
        // --help.
        result.text = parser.errorText() + QStringLiteral("\nlumivex --help lists the options.\n");
    } else if (!parser.positionalArguments().isEmpty()) {
        result.outcome = Outcome::Refused;
        // Only the first stray argument is named: "lumivex photo.jpg" gives "Unexpected argument
        // 'photo.jpg'".
        result.text = QStringLiteral("Unexpected argument '%1'.\nlumivex --help lists the options.\n")
                          .arg(parser.positionalArguments().constFirst());
    }
    return result;
}

bool loadConfiguration(const QStringList& arguments)
{
    // main() calls this only after read() has accepted the same arguments.
    const QString path = AppConfig::resolvePath(arguments);
    AppConfig::Error error;
    const std::optional<AppConfig> config = AppConfig::load(path, &error);
    // On failure the error's message and a hint go to standard error, the current configuration is
    // left as it was, and main() exits with status 2.
    if (!config) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message));
        std::fprintf(stderr,
                     "Give the file with --config PATH or LUMIVEX_CONFIG; README.md lists its keys.\n");
        return false;
    }
    // From here AppConfig::current() returns the loaded copy, which LumivexApp then hands to its
    // NetworkManager.
    AppConfig::setCurrent(*config);
    return true;
}

} // namespace Startup
