#pragma once

// Every view is drawn in the light appearance, whatever the desktop's theme: the
// application palette is set to fixed light colours. Call once a QGuiApplication exists.
namespace Appearance {

void applyLight();

} // namespace Appearance
