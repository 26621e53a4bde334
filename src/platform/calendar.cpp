#include "calendar.h"

namespace Calendar {

QDateTime adding(const QDateTime& date, qint64 days)
{
    // Local time carries the user's time zone, so a day is a calendar day (23 or 25 hours
    // across a daylight-saving change), not 86 400 seconds. A wall-clock time that falls
    // into a gap is moved forward by Qt, so there is always a result.
    return date.toLocalTime().addDays(days);
}

} // namespace Calendar
