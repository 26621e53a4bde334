/*
 * Defines the app layer's two logging categories, each under its dotted name.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcLaunch, "lumivex.launch")
Q_LOGGING_CATEGORY(lcLook, "lumivex.look")
