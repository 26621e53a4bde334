/*
 * Finds Qt Quick items by objectName with a recursive depth-first walk that keeps only items shown
 * together with every ancestor. It taps an item's centre with a synthetic mouse click once the
 * window has polished, and saves window or item grabs as PNG files under the build tree's
 * screenshots folder. find and findAll share one walk; find stops at the first match.
 */
#include "quickitems.h"

#include <QDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace QuickItems {

namespace {

bool shownWithAncestors(const QQuickItem* item)
{
    // An item with opacity 0 counts as hidden even while its visible flag is true, and so does
    // anything under such an ancestor.
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    }
    return true;
}

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found, bool firstOnly)
{
    // A hidden item's whole subtree is skipped. In first-only mode the walk stops descending once
    // anything has been found.
    if (!item || !item->isVisible() || (firstOnly && !found.isEmpty()))
        return;
    // The parent chain is checked all the way up, past root, so a match under a hidden ancestor of
    // root is still left out.
    if (item->objectName() == name && shownWithAncestors(item))
        found.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, name, found, firstOnly);
}

} // namespace

QQuickItem* find(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    collect(root, name, found, true);
    // value(0) yields nullptr when nothing matched.
    return found.value(0);
}

QQuickItem* find(QQuickWindow* window, const QString& name)
{
    return window ? find(window->contentItem(), name) : nullptr;
}

QList<QQuickItem*> findAll(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    collect(root, name, found, false);
    return found;
}

bool tap(QQuickItem* item)
{
    if (!item || !item->window())
        return false;
    // Positioners and layouts place their children when the window polishes; a tap right
    // after a change would hit where the item was before.
    if (!QQuickTest::qWaitForPolish(item->window()))
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // The centre is checked in scene coordinates against the window's size, so an item scrolled
    // out of view gives false instead of a click somewhere else.
    if (!QRectF(QPointF(0, 0), item->window()->size()).contains(centre))
        return false;
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

namespace {

QString screenshotPath(const QString& name)
{
    const QDir folder(QStringLiteral(LUMIVEX_BINARY_DIR "/screenshots"));
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(name + QStringLiteral(".png"));
}

} // namespace

QString screenshot(QQuickWindow* window, const QString& name)
{
    const QString path = screenshotPath(name);
    if (!window || !window->grabWindow().save(path))
        return {};
    return path;
}

QString screenshot(QQuickItem* item, const QString& name, int zoom)
{
    if (!item || !item->window() || zoom < 1)
        return {};
    const QImage whole = item->window()->grabWindow();
    // The grab is in device pixels, so the scene rectangle is scaled by devicePixelRatio. At ratio
    // 2, a 100×40 item at (10,20) becomes 200×80 pixels at (20,40). The intersection with
    // whole.rect() cuts off any part outside the window.
    const qreal scale = whole.devicePixelRatio();
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect() & whole.rect();
    const QImage part = whole.copy(pixels);
    const QString path = screenshotPath(name);
    if (part.isNull() ||
        !part.scaled(part.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path))
        return {};
    return path;
}

} // namespace QuickItems
