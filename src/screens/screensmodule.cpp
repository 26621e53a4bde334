// Anchor of the lumivex_screens library.
namespace Lumivex {
void screensModuleAnchor() {}
} // namespace Lumivex
