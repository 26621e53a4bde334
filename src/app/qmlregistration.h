#pragma once

// What QML needs before the first engine is made. Both are called once per process,
// after the QGuiApplication exists: by main() and by the Qt Quick test runner.

// Bundled fonts, the string table, the light appearance and the controls style.
void prepareLumivexLook();

// The C++ types QML reaches, registered by hand into the module `Lumivex` 1.0:
// singletons Color, Device, Strings, SymbolCatalog, Flags.
void registerLumivexTypes();
