#include "pictureview.h"

#include <QPainter>
#include <QPainterPath>

PictureView::PictureView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PictureView::setPicture(const QVariant& picture)
{
    // Anything but an Image (an empty variant included) shows nothing.
    const ::Image image = picture.canConvert<::Image>() ? picture.value<::Image>() : ::Image();
    if (image == m_picture)
        return;
    m_picture = image;
    const QSizeF size = m_picture.isNull() ? QSizeF(0, 0) : m_picture.size();
    setImplicitSize(size.width(), size.height());
    emit pictureChanged();
    emit paintedRectChanged();
    update();
}

void PictureView::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

QRectF PictureView::fittedRect(QSizeF pictureSize, QSizeF bounds)
{
    if (pictureSize.isEmpty() || bounds.isEmpty())
        return {};
    const QSizeF fitted = pictureSize.scaled(bounds, Qt::KeepAspectRatio);
    return {(bounds.width() - fitted.width()) / 2, 0, fitted.width(), fitted.height()};
}

QRectF PictureView::paintedRect() const
{
    return m_picture.isNull() ? QRectF() : fittedRect(m_picture.size(), size());
}

void PictureView::paint(QPainter* painter)
{
    const QRectF target = paintedRect();
    if (target.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(target, m_cornerRadius, m_cornerRadius);
    painter->setClipPath(clip);
    const QImage pixels = m_picture.toQImage();
    painter->drawImage(target, pixels, QRectF(QPointF(0, 0), QSizeF(pixels.size())));
}

void PictureView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        emit paintedRectChanged();
}
