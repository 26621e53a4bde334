#include "appearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace Appearance {

void applyLight()
{
    QPalette light;
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor black(0x00, 0x00, 0x00);
    const QColor gray(0x8E, 0x8E, 0x93);
    const QColor blue(0x00, 0x7A, 0xFF);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        light.setColor(group, QPalette::Window, white);
        light.setColor(group, QPalette::WindowText, black);
        light.setColor(group, QPalette::Base, white);
        light.setColor(group, QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF7));
        light.setColor(group, QPalette::Text, black);
        light.setColor(group, QPalette::Button, white);
        light.setColor(group, QPalette::ButtonText, black);
        light.setColor(group, QPalette::BrightText, white);
        light.setColor(group, QPalette::Highlight, blue);
        light.setColor(group, QPalette::HighlightedText, white);
        light.setColor(group, QPalette::Link, blue);
        light.setColor(group, QPalette::PlaceholderText, gray);
        light.setColor(group, QPalette::ToolTipBase, white);
        light.setColor(group, QPalette::ToolTipText, black);
    }
    light.setColor(QPalette::Disabled, QPalette::WindowText, gray);
    light.setColor(QPalette::Disabled, QPalette::Text, gray);
    light.setColor(QPalette::Disabled, QPalette::ButtonText, gray);
    QGuiApplication::setPalette(light);
}

} // namespace Appearance
