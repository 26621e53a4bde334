#pragma once

#include "components/picturetype.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A picture fitted into the item keeping its proportions, centred across it and clipped to
// a rounded rectangle around what it covers. Painted in C++, so the rounding shows on every
// scene-graph backend (shader effects need a GPU one). The picture is either an `Image`
// (`picture`, as a screen's property holds it) or an image file (`source`, drawn at the
// size shown, so vector pictures stay sharp); `picture` wins when both are given. It sits
// in the middle of the item, or at its top with `verticalAlignment: Qt.AlignTop`. Its
// implicit size is the picture's size in points, so layouts can give it the room it asks
// for. Only the picture drawn takes pointer events (a tap handler on the item): the room
// the fitted picture leaves empty does not. QML:
// `PictureView { picture: view.shownPicture; cornerRadius: 12 }`.
class PictureView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    // The picture type, not the painted item's render target of the same name.
    using Image = ::Image;

    Q_PROPERTY(Image picture READ picture WRITE setPicture NOTIFY pictureChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(Qt::Alignment verticalAlignment READ verticalAlignment WRITE setVerticalAlignment NOTIFY
                   verticalAlignmentChanged)

    explicit PictureView(QQuickItem* parent = nullptr);

    [[nodiscard]] Image picture() const { return m_picture; }
    // A null picture shows nothing.
    void setPicture(const Image& picture);
    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] Qt::Alignment verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(Qt::Alignment alignment);

    // Where the picture lands inside the item; empty without a picture.
    [[nodiscard]] Q_INVOKABLE QRectF paintedRect() const;
    // Hit testing: inside the picture drawn, not merely inside the item.
    [[nodiscard]] bool contains(const QPointF& point) const override;

    void paint(QPainter* painter) override;

    // The largest rectangle of the picture's aspect ratio inside `bounds`, centred across
    // it, at its top (Qt::AlignTop) or in its middle (anything else).
    static QRectF fittedRect(QSizeF pictureSize, QSizeF bounds, Qt::Alignment verticalAlignment);

signals:
    void pictureChanged();
    void sourceChanged();
    void cornerRadiusChanged();
    void verticalAlignmentChanged();

private:
    // The picture's size in points: the Image's, else the file's.
    [[nodiscard]] QSizeF pictureSize() const;
    void pictureSizeChanged();
    // The picture's pixels at `size`, made once for each size and picture.
    [[nodiscard]] QImage pixelsAt(QSize size);

    Image m_picture;
    QUrl m_source;
    QSize m_sourceSize;
    qreal m_cornerRadius = 0;
    Qt::Alignment m_verticalAlignment = Qt::AlignVCenter;
    QImage m_cache;
};
