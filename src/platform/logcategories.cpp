/*
 * Defines each declared category once, under its QT_LOGGING_RULES name.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcAttribution, "lumivex.attribution")
Q_LOGGING_CATEGORY(lcLinks, "lumivex.links")
Q_LOGGING_CATEGORY(lcPicker, "lumivex.picker")
Q_LOGGING_CATEGORY(lcUpdate, "lumivex.update")
