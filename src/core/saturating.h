#pragma once

#include <QtGlobal>

#include <limits>

// Counters kept as 64-bit integers stop at the largest value instead of wrapping round
// to the smallest.
constexpr qint64 saturatingIncrement(qint64 value)
{
    return value == std::numeric_limits<qint64>::max() ? value : value + 1;
}
