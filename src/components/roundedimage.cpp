/*
 * Paints an image file fitted into the item and filled into a rounded rectangle. setSource reads
 * the file's natural size. updatePaintedSize turns that size and the item's bounds into
 * paintedSize for layouts, and geometryChange keeps it current. paint decodes the file at the
 * device-pixel size shown and keeps the result until that size or the source changes.
 */
#include "roundedimage.h"

#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>

RoundedImage::RoundedImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QString RoundedImage::filePath() const
{
    if (m_source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + m_source.path();
    return m_source.isLocalFile() ? m_source.toLocalFile() : m_source.toString();
}

void RoundedImage::setSource(const QUrl& source)
{
    if (m_source == source)
        return;
    m_source = source;
    // Dropping the cache makes paint decode the new file even when the size shown stays the same.
    m_cache = QImage();
    m_naturalSize = source.isEmpty() ? QSize() : QImageReader(filePath()).size();
    emit sourceChanged();
    updatePaintedSize();
    update();
}

void RoundedImage::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

QRectF RoundedImage::fittedRect(QSizeF imageSize, const QRectF& bounds)
{
    if (imageSize.isEmpty() || bounds.isEmpty())
        return {};
    const QSizeF fitted = imageSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    // For example, a 400×200 image fitted into a 100×100 rectangle at (10,10) becomes 100×50 at
    // (10,35).
    return QRectF(bounds.x() + (bounds.width() - fitted.width()) / 2,
                  bounds.y() + (bounds.height() - fitted.height()) / 2, fitted.width(), fitted.height());
}

void RoundedImage::updatePaintedSize()
{
    const QSizeF size = fittedRect(m_naturalSize, boundingRect()).size();
    // The signal fires only on a real change, so bindings on paintedSize are not re-evaluated for
    // nothing.
    if (size == m_paintedSize)
        return;
    m_paintedSize = size;
    emit paintedSizeChanged();
}

void RoundedImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A move alone changes neither the fit nor the pixels, so only a new size refits and repaints.
    if (newGeometry.size() != oldGeometry.size()) {
        updatePaintedSize();
        update();
    }
}

void RoundedImage::paint(QPainter* painter)
{
    const QRectF target = fittedRect(m_naturalSize, boundingRect());
    if (target.isEmpty())
        return;
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (target.size() * scale).toSize();
    // Decoding waits until paint because the device-pixel size depends on the window's ratio. It
    // happens once for each such size.
    if (m_cache.size() != pixels) {
        // Vector pictures are drawn at the size shown rather than scaled afterwards.
        QImageReader reader(filePath());
        reader.setScaledSize(pixels);
        m_cache = reader.read();
    }
    if (m_cache.isNull())
        return;
    // Filling the rounded shape with the picture keeps its edge antialiased, which a clip
    // path would not.
    QBrush brush(m_cache);
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y()).scale(1 / scale, 1 / scale));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(target, m_radius, m_radius);
}
