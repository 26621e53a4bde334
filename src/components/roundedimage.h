#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// A picture fitted into the item keeping its proportions and clipped to a rounded
// rectangle around what it covers. Painted in C++, so the rounding shows on every
// scene-graph backend (shader effects need a GPU one). QML: `RoundedImage`.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // The size the fitted picture covers, for layouts that follow it.
    Q_PROPERTY(QSizeF paintedSize READ paintedSize NOTIFY paintedSizeChanged)

public:
    explicit RoundedImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    [[nodiscard]] qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    [[nodiscard]] QSizeF paintedSize() const { return m_paintedSize; }

    void paint(QPainter* painter) override;

    // Where a picture of `imageSize` lands when fitted into `bounds`, centred.
    static QRectF fittedRect(QSizeF imageSize, const QRectF& bounds);

signals:
    void sourceChanged();
    void radiusChanged();
    void paintedSizeChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void updatePaintedSize();
    [[nodiscard]] QString filePath() const;

    QUrl m_source;
    qreal m_radius = 0;
    QSize m_naturalSize;
    QSizeF m_paintedSize;
    QImage m_cache; // rendered at the painted size, device pixels
};
