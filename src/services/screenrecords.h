#pragma once

#include "platform/analytics.h"
#include "platform/userdefaults.h"

#include <functional>

// Where a screen's state writes what outlives it: analytics events and the user defaults.
// Every screen's Services struct holds one. `live()` reaches the app's shared instances at
// each use, so a screen made before the platform services are configured logs once they
// are; tests hand in their own.
struct ScreenRecords {
    std::function<Analytics&()> analytics;
    std::function<UserDefaults&()> defaults;

    static ScreenRecords live();
};
