#include "appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace Appearance {

QPalette lightPalette()
{
    // Every role of every group is given, so no colour is left to the desktop's theme,
    // which fills in what a palette leaves out. The values are the standard light ones;
    // where the app's look names none, those of Qt's own light palette.
    struct Role {
        QPalette::ColorRole role;
        QColor enabled;
        QColor disabled;
    };
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor black(0x00, 0x00, 0x00);
    const QColor gray(0x8E, 0x8E, 0x93);
    const QColor blue(0x00, 0x7A, 0xFF);
    const QColor magenta(0xFF, 0x00, 0xFF);
    const QColor disabledFill(0xEF, 0xEF, 0xEF);
    const Role roles[] = {
        {QPalette::Window, white, disabledFill},
        {QPalette::WindowText, black, gray},
        {QPalette::Base, white, disabledFill},
        {QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF7), QColor(0xF7, 0xF7, 0xF7)},
        {QPalette::Text, black, gray},
        {QPalette::Button, white, disabledFill},
        {QPalette::ButtonText, black, gray},
        {QPalette::BrightText, white, white},
        {QPalette::Light, white, white},
        {QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA), QColor(0xCA, 0xCA, 0xCA)},
        {QPalette::Mid, QColor(0xB8, 0xB8, 0xB8), QColor(0xB8, 0xB8, 0xB8)},
        {QPalette::Dark, QColor(0x9F, 0x9F, 0x9F), QColor(0xBE, 0xBE, 0xBE)},
        {QPalette::Shadow, QColor(0x76, 0x76, 0x76), QColor(0xB1, 0xB1, 0xB1)},
        {QPalette::Highlight, blue, QColor(0x91, 0x91, 0x91)},
        {QPalette::HighlightedText, white, white},
        {QPalette::Link, blue, blue},
        {QPalette::LinkVisited, magenta, magenta},
        {QPalette::ToolTipBase, white, white},
        {QPalette::ToolTipText, black, black},
        {QPalette::PlaceholderText, gray, QColor(0x00, 0x00, 0x00, 0x80)},
    };
    QPalette light;
    for (const Role& role : roles) {
        light.setColor(QPalette::Active, role.role, role.enabled);
        light.setColor(QPalette::Inactive, role.role, role.enabled);
        light.setColor(QPalette::Disabled, role.role, role.disabled);
    }
    return light;
}

void applyLight()
{
    QGuiApplication::setPalette(lightPalette());
}

} // namespace Appearance
