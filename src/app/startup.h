#pragma once

#include <QStringList>

// What the process does before any screen (the command line, the configuration file).
namespace Startup {

// The command line `lumivex` takes besides Qt's own options (-platform, …).
struct CommandLine {
    enum class Outcome {
        Run,      // nothing asked of the command line alone: start the app
        Answered, // --help or --version: printed, the process ends well
        Refused,  // a mistyped option or value: said why, the process ends with an error
    };

    Outcome outcome = Outcome::Run;
    // For standard output (help, version) or standard error (why refused).
    QString text;

    // Reads `arguments` (the program's name first). With `onlyInformation` only --help and
    // --version are looked for and everything else is left for later: so they answer
    // before a display is looked for, even among Qt's own options.
    static CommandLine read(const QStringList& arguments, bool onlyInformation = false);
};

// Loads the configuration named by the arguments or the environment and makes it the
// current one. On failure prints one clear line to standard error and returns false.
bool loadConfiguration(const QStringList& arguments);

} // namespace Startup
