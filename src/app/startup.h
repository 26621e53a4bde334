#pragma once

#include <QStringList>

// What the process does before any screen (the configuration file) and after the last.
namespace Startup {

// Loads the configuration named by the arguments or the environment and makes it the
// current one. On failure prints one clear line to standard error and returns false.
bool loadConfiguration(const QStringList& arguments);

} // namespace Startup
