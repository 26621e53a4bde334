#pragma once

#include <QString>

// The one configuration step shared by the analytics, push-messaging and
// remote-configuration clients. It runs first at launch; none of those clients may be
// used before it. A client used too early stops a debug build at once (so the mistake
// shows in development) and prints a clear warning in a release build.
namespace PlatformServices {

// Runs the step once; later calls do nothing.
void configure();
[[nodiscard]] bool isConfigured();

// Called by each of the three clients before it does anything. True when configured;
// otherwise fatal in a debug build, a warning naming `who` in a release build, and false.
bool requireConfigured(const char* who);

// The file where platform clients keep their own state (notification permission, device
// token): platform.ini in the app's data folder, apart from the app's user defaults.
QString storeFilePath();

// Tests that install doubles count as configured; `reset` returns to the launch state.
void markConfiguredForTesting();
void resetForTesting();

} // namespace PlatformServices
