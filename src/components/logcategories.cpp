/*
 * Defines the symbols logging category that the header declares for the components layer.
 */
#include "logcategories.h"

Q_LOGGING_CATEGORY(lcSymbols, "lumivex.symbols")
