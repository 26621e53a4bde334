#pragma once

#include <QLoggingCategory>

// The components layer's logging categories, each defined once (logcategories.cpp).
Q_DECLARE_LOGGING_CATEGORY(lcSymbols) // "lumivex.symbols": system symbol names without a glyph
