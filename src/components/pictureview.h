#pragma once

#include "platform/image.h"

#include <QQuickPaintedItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// Draws an `Image` (given as the QVariant a screen's property holds) scaled to fit the
// item while keeping its aspect ratio, at the top of the item and centred across it,
// clipped to a rounded rectangle. Its implicit size is the picture's size in points,
// so layouts can give it the room it asks for. QML: `PictureView { picture: view.generatedImage }`.
class PictureView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant picture READ picture WRITE setPicture NOTIFY pictureChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(QRectF paintedRect READ paintedRect NOTIFY paintedRectChanged)
public:
    explicit PictureView(QQuickItem* parent = nullptr);

    [[nodiscard]] QVariant picture() const { return QVariant::fromValue(m_picture); }
    void setPicture(const QVariant& picture);
    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    // Where the picture lands inside the item; empty without a picture.
    [[nodiscard]] QRectF paintedRect() const;

    void paint(QPainter* painter) override;

    // The largest rectangle of the picture's aspect ratio inside `bounds`, at its top and
    // centred across it.
    static QRectF fittedRect(QSizeF pictureSize, QSizeF bounds);

signals:
    void pictureChanged();
    void cornerRadiusChanged();
    void paintedRectChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    ::Image m_picture;
    qreal m_cornerRadius = 0;
};
