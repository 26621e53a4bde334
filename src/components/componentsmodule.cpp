// Anchor of the lumivex_components library.
namespace Lumivex { void componentsModuleAnchor() {} }
