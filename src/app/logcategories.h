#pragma once

#include <QLoggingCategory>

// The app layer's logging categories, each defined once (logcategories.cpp).
Q_DECLARE_LOGGING_CATEGORY(lcLaunch) // "lumivex.launch": the launch services
Q_DECLARE_LOGGING_CATEGORY(lcLook)   // "lumivex.look": fonts and style set up before the window
