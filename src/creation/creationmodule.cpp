// Anchor of the lumivex_creation library.
namespace Lumivex {
void creationModuleAnchor() {}
} // namespace Lumivex
