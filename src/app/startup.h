#pragma once

#include <QStringList>

// What the process does before any screen (the configuration file) and after the last.
namespace Startup {

// Loads the configuration named by the arguments or the environment and makes it the
// current one. On failure prints one clear line to standard error and returns false.
bool loadConfiguration(const QStringList& arguments);

// Ends the run while the application object still exists (call it when its event loop
// has returned).
void finish();

} // namespace Startup
