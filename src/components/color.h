#pragma once

#include <QColor>
#include <QObject>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

// The app's palette: a hexadecimal colour text turned into a colour, and the ten named
// colours the screens draw with. Screens never parse colour texts themselves.
class Color {
public:
    // Never fails: a text that is not a colour of a known length gives opaque black.
    static QColor fromHex(QStringView text);
    // How many texts fromHex has read in this process: each named colour adds one, at its
    // first read only.
    static int hexReadCount();

    // Each is parsed once, on first use, and kept for the life of the process.
    static QColor paletteCharcoal();
    static QColor palettePeach();
    static QColor paletteLavender();
    static QColor paletteAccent();
    static QColor paletteApricot();
    static QColor palettePink();
    static QColor paletteGray();
    static QColor paletteBrown();
    static QColor paletteLightOrange();
    static QColor paletteOrchid();
};

// The palette as QML sees it: the singleton `Color` with one constant property per named
// colour (`Color.paletteAccent`, ...), and `fromHex` for tests.
class ColorPalette : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Color)
    QML_SINGLETON
    Q_PROPERTY(QColor paletteCharcoal READ paletteCharcoal CONSTANT)
    Q_PROPERTY(QColor palettePeach READ palettePeach CONSTANT)
    Q_PROPERTY(QColor paletteLavender READ paletteLavender CONSTANT)
    Q_PROPERTY(QColor paletteAccent READ paletteAccent CONSTANT)
    Q_PROPERTY(QColor paletteApricot READ paletteApricot CONSTANT)
    Q_PROPERTY(QColor palettePink READ palettePink CONSTANT)
    Q_PROPERTY(QColor paletteGray READ paletteGray CONSTANT)
    Q_PROPERTY(QColor paletteBrown READ paletteBrown CONSTANT)
    Q_PROPERTY(QColor paletteLightOrange READ paletteLightOrange CONSTANT)
    Q_PROPERTY(QColor paletteOrchid READ paletteOrchid CONSTANT)
public:
    using QObject::QObject;

    static QColor paletteCharcoal() { return Color::paletteCharcoal(); }
    static QColor palettePeach() { return Color::palettePeach(); }
    static QColor paletteLavender() { return Color::paletteLavender(); }
    static QColor paletteAccent() { return Color::paletteAccent(); }
    static QColor paletteApricot() { return Color::paletteApricot(); }
    static QColor palettePink() { return Color::palettePink(); }
    static QColor paletteGray() { return Color::paletteGray(); }
    static QColor paletteBrown() { return Color::paletteBrown(); }
    static QColor paletteLightOrange() { return Color::paletteLightOrange(); }
    static QColor paletteOrchid() { return Color::paletteOrchid(); }

    Q_INVOKABLE static QColor fromHex(const QString& text) { return Color::fromHex(text); }
};
