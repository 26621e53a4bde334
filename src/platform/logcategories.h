#pragma once

#include <QLoggingCategory>

// The platform layer's logging categories, each defined once (logcategories.cpp). Turn one
// on with QT_LOGGING_RULES, e.g. QT_LOGGING_RULES="lumivex.update.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcAttribution) // "lumivex.attribution": install attribution
Q_DECLARE_LOGGING_CATEGORY(lcLinks)       // "lumivex.links": opening links
Q_DECLARE_LOGGING_CATEGORY(lcPicker)      // "lumivex.picker": the photo picker's file reads
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)      // "lumivex.update": the store lookup and the update prompt
