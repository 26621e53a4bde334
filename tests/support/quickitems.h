#pragma once

// Finding and tapping the items of a Qt Quick scene by objectName, and saving what a
// window shows for a person to look at.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace QuickItems {

// The first item named `name` below `root` (depth first, in the visual tree) that is
// visible with all its ancestors; nullptr when there is none.
QQuickItem* find(QQuickItem* root, const QString& name);
QQuickItem* find(QQuickWindow* window, const QString& name);
// Every visible item named `name`.
QList<QQuickItem*> findAll(QQuickItem* root, const QString& name);

// A tap in the middle of `item`, once the window has placed its items. False when the
// item is missing or its middle lies outside the window.
bool tap(QQuickItem* item);

// Writes the window's picture to <build>/screenshots/<name>.png; returns the path.
QString screenshot(QQuickWindow* window, const QString& name);
// The same for the part of the window `item` covers, each pixel enlarged to `zoom` × `zoom`
// pixels (none smoothed away), for details a person would otherwise miss.
QString screenshot(QQuickItem* item, const QString& name, int zoom);

} // namespace QuickItems
