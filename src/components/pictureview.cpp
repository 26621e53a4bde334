/*
 * Paints a picture fitted into the item and filled into a rounded rectangle. The picture is either
 * an Image value or a file read through QImageReader. The setters for the picture and the source
 * both go through pictureSizeChanged, which drops the pixel cache, sets the implicit size and asks
 * for a repaint. paint takes the target from paintedRect and the device pixels from pixelsAt, then
 * fills the shape with a brush scaled back to item coordinates. contains uses the same rectangle,
 * so taps register only where the picture is drawn.
 */
#include "pictureview.h"

#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>

namespace {

// What QImageReader opens for a picture's address: a resource's path or a file's.
QString readablePath(const QUrl& source)
{
    // A qrc URL becomes a resource path with a ':' prefix; for example, qrc:/icons/a.svg is read
    // from :/icons/a.svg.
    if (source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + source.path();
    return source.isLocalFile() ? source.toLocalFile() : source.toString();
}

} // namespace

PictureView::PictureView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PictureView::setPicture(const Image& picture)
{
    if (picture == m_picture)
        return;
    m_picture = picture;
    emit pictureChanged();
    pictureSizeChanged();
}

void PictureView::setSource(const QUrl& source)
{
    if (m_source == source)
        return;
    m_source = source;
    // The file's size is read once for each new source, so pictureSize never reopens the file. An
    // empty source leaves the size invalid.
    m_sourceSize = source.isEmpty() ? QSize() : QImageReader(readablePath(source)).size();
    emit sourceChanged();
    pictureSizeChanged();
}

void PictureView::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void PictureView::setVerticalAlignment(Qt::Alignment alignment)
{
    if (m_verticalAlignment == alignment)
        return;
    m_verticalAlignment = alignment;
    emit verticalAlignmentChanged();
    update();
}

QSizeF PictureView::pictureSize() const
{
    if (!m_picture.isNull())
        return m_picture.size();
    return m_sourceSize.isValid() ? QSizeF(m_sourceSize) : QSizeF();
}

void PictureView::pictureSizeChanged()
{
    m_cache = QImage();
    // An empty or invalid size becomes 0×0, so a view with no picture asks layouts for no room.
    const QSizeF size = pictureSize().isEmpty() ? QSizeF(0, 0) : pictureSize();
    setImplicitSize(size.width(), size.height());
    update();
}

QRectF PictureView::fittedRect(QSizeF pictureSize, QSizeF bounds, Qt::Alignment verticalAlignment)
{
    if (pictureSize.isEmpty() || bounds.isEmpty())
        return {};
    const QSizeF fitted = pictureSize.scaled(bounds, Qt::KeepAspectRatio);
    // Any flag other than AlignTop centres the picture. For example, a 100×50 picture in 200×200
    // bounds scales to 200×100 and sits at y 0 with AlignTop, or at y 50 otherwise.
    const qreal y = verticalAlignment.testFlag(Qt::AlignTop) ? 0 : (bounds.height() - fitted.height()) / 2;
    return {(bounds.width() - fitted.width()) / 2, y, fitted.width(), fitted.height()};
}

QRectF PictureView::paintedRect() const
{
    return fittedRect(pictureSize(), size(), m_verticalAlignment);
}

bool PictureView::contains(const QPointF& point) const
{
    return paintedRect().contains(point);
}

QImage PictureView::pixelsAt(QSize size)
{
    // paint asks for the same size on most frames, so the pixels are rebuilt only when the
    // device-pixel size or the picture changes.
    if (m_cache.size() == size)
        return m_cache;
    if (!m_picture.isNull()) {
        m_cache = m_picture.toQImage().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The pixels are laid out by the brush transform below, not by their own scale.
        m_cache.setDevicePixelRatio(1);
    } else {
        // Vector pictures are drawn at the size shown rather than scaled afterwards.
        QImageReader reader(readablePath(m_source));
        reader.setScaledSize(size);
        m_cache = reader.read();
    }
    return m_cache;
}

void PictureView::paint(QPainter* painter)
{
    const QRectF target = paintedRect();
    if (target.isEmpty())
        return;
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // The pixels are made at device resolution: a 100×50 target on a window with ratio 2 asks for
    // 200×100.
    const QImage pixels = pixelsAt((target.size() * scale).toSize());
    if (pixels.isNull())
        return;
    // Filling the rounded shape with the picture keeps its edge antialiased, which a clip
    // path would not.
    QBrush brush(pixels);
    brush.setTransform(QTransform::fromTranslate(target.x(), target.y()).scale(1 / scale, 1 / scale));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(target, m_cornerRadius, m_cornerRadius);
}
