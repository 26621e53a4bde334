/*
 * Hashes an AppInfo from all six fields that the defaulted operator== compares, so equal records
 * hash alike.
 */
#include "appinfo.h"

size_t qHash(const AppInfo& info, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, info.id);
    seed = combine(seed, info.name);
    seed = combine(seed, info.iconName);
    seed = combine(seed, info.description);
    seed = combine(seed, info.url);
    seed = combine(seed, info.eventName);
    return seed;
}
