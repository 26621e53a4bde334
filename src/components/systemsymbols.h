#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The system symbols the screens name ("lock.fill", "sparkles", ...) drawn from the
// bundled Material Icons font. QML reaches it as the singleton `SymbolCatalog`; screens
// use the `SystemSymbol` item.
class SystemSymbols : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SymbolCatalog)
    QML_SINGLETON
public:
    using QObject::QObject;

    static constexpr const char* fontFamily = "Material Icons";

    // The text that draws the symbol in the icon font, or an empty text for an unknown
    // name. An unknown name is logged once per name for the life of the process.
    Q_INVOKABLE QString glyph(const QString& name) const;

    // Every name that has a glyph.
    [[nodiscard]] static QStringList knownNames();
    // The font's codepoint for a name, 0 for an unknown one. Logs nothing.
    [[nodiscard]] static char16_t codepoint(const QString& name);
};
