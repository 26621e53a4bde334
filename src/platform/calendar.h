#pragma once

#include <QDateTime>

// Date arithmetic on the user's calendar.
namespace Calendar {

// The moment `days` calendar days from `date` (negative: before), keeping the local
// wall-clock time across daylight-saving changes; the result is always valid.
QDateTime adding(const QDateTime& date, qint64 days);

} // namespace Calendar
