#pragma once

#include "ui/catalogue/covers/cover_image_item.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// A part of a cover that a CoverImage has decoded: the `window` of that item's box (as it paints
// its image cropped to fill the box) drawn into this item's box with rounded, antialiased
// corners. Several of these share one decode of a cover — the puzzle's tiles and its reference
// picture. The source may stay out of sight (opacity 0); it must be shown to load.
class CoverWindowItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CoverWindow)
    Q_PROPERTY(vellumora::CoverImageItem* source READ source WRITE setSource NOTIFY sourceChanged)
    // In the source's coordinates; empty: the whole box.
    Q_PROPERTY(QRectF window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // The source's image is there to draw.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit CoverWindowItem(QQuickItem* parent = nullptr);

    // The part of the source's image that its box's `window` shows; empty when there is none.
    static QRectF imageRect(QSizeF image, QSizeF box, const QRectF& window);

    CoverImageItem* source() const { return source_; }
    void setSource(CoverImageItem* source);
    QRectF window() const { return window_; }
    void setWindow(const QRectF& window);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    bool ready() const;

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void windowChanged();
    void radiusChanged();
    void readyChanged();

private:
    void sourceStatusChanged();

    QPointer<CoverImageItem> source_;
    QMetaObject::Connection statusConnection_;
    QMetaObject::Connection widthConnection_;
    QMetaObject::Connection heightConnection_;
    QRectF window_;
    qreal radius_ = 0;
    bool ready_ = false;
};

} // namespace vellumora
