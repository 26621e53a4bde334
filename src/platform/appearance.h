#pragma once

#include <QPalette>

// Every view is drawn in the light appearance, whatever the desktop's theme: the
// application palette is set to fixed light colours. Call once a QGuiApplication exists.
namespace Appearance {

// The light colours of every role in every group.
QPalette lightPalette();
void applyLight();

} // namespace Appearance
