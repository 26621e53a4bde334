/*
 * Builds the live ScreenRecords, whose accessors fetch the shared Analytics and UserDefaults on
 * each call.
 */
#include "screenrecords.h"

ScreenRecords ScreenRecords::live()
{
    return {
        .analytics = []() -> Analytics& { return Analytics::shared(); },
        .defaults = []() -> UserDefaults& { return UserDefaults::standard(); },
    };
}
