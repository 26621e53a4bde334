#pragma once

#include <QString>

// A failure reported by a platform client, told to the user or the console through its
// description.
struct PlatformError {
    QString localizedDescription;

    bool operator==(const PlatformError&) const = default;
};
