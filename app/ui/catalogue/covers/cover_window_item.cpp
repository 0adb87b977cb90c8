/*
 * Draws a section of the image another item has decoded, without loading anything itself.
 * setSource() follows the source's status and box size, and each such change ends in a repaint.
 * paint() uses imageRect() to turn the window from box coordinates into image pixels and fills a
 * rounded rectangle with that part.
 */
#include "ui/catalogue/covers/cover_window_item.h"

#include <QPainter>

namespace vellumora {

CoverWindowItem::CoverWindowItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setFillColor(Qt::transparent);
}

QRectF CoverWindowItem::imageRect(QSizeF image, QSizeF box, const QRectF& window)
{
    const QRectF shown = CoverImageItem::coverSourceRect(image, box);
    if (shown.isEmpty())
        return {};
    const QRectF part = window.isEmpty() ? QRectF(QPointF(0, 0), box) : window;
    // k is the number of image pixels per unit of the box. A 400x600 image in a 200x300 box has k
    // = 2, so the window (100, 0, 50, 50) reads (200, 0, 100, 100) of the image.
    const qreal k = shown.width() / box.width();
    return {shown.x() + part.x() * k, shown.y() + part.y() * k, part.width() * k,
            part.height() * k};
}

void CoverWindowItem::setSource(CoverImageItem* source)
{
    if (source == source_)
        return;
    // The former source must no longer trigger repaints here. On the first call the handles are
    // empty, and disconnecting them does nothing.
    disconnect(statusConnection_);
    disconnect(widthConnection_);
    disconnect(heightConnection_);
    source_ = source;
    if (source_) {
        statusConnection_ = connect(source_, &CoverImageItem::statusChanged, this,
                                    &CoverWindowItem::sourceStatusChanged);
        // The window is given in the source's box: a new box moves what it shows.
        widthConnection_ = connect(source_, &QQuickItem::widthChanged, this, [this] { update(); });
        heightConnection_ =
            connect(source_, &QQuickItem::heightChanged, this, [this] { update(); });
    }
    emit sourceChanged();
    // The new source may already hold its image, or there may be none now, and no signal would
    // tell.
    sourceStatusChanged();
}

void CoverWindowItem::setWindow(const QRectF& window)
{
    if (window == window_)
        return;
    window_ = window;
    emit windowChanged();
    update();
}

void CoverWindowItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, radius_))
        return;
    radius_ = radius;
    emit radiusChanged();
    update();
}

bool CoverWindowItem::ready() const
{
    return source_ && !source_->image().isNull();
}

void CoverWindowItem::sourceStatusChanged()
{
    // The source sets or clears its image before it reports a status, so ready() is up to date
    // here. ready_ holds the value last announced.
    if (ready() != ready_) {
        ready_ = ready();
        emit readyChanged();
    }
    update();
}

void CoverWindowItem::paint(QPainter* painter)
{
    if (!ready())
        return;
    const QImage& image = source_->image();
    const QRectF target = boundingRect();
    const QRectF part =
        imageRect(image.size(), QSizeF(source_->width(), source_->height()), window_);
    if (target.isEmpty() || part.isEmpty())
        return;
    // The image as a brush mapped onto the target, so the rounded edge is antialiased (a clip
    // path is not).
    QTransform map;
    // The call made last acts on a point first: move the part to the origin, scale it, then move
    // it to the target. With the part (200, 0, 100, 100) and a 50x50 target at the origin, image
    // point (300, 100) lands on (50, 50).
    map.translate(target.x(), target.y());
    map.scale(target.width() / part.width(), target.height() / part.height());
    map.translate(-part.x(), -part.y());
    QBrush brush(image);
    brush.setTransform(map);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawRoundedRect(target, radius_, radius_);
}

} // namespace vellumora
