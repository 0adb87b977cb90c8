/*
 * Fits a painted item around an overlay's particles. Each frame signal, and each change of overlay
 * or area, runs relayout, which has the particles laid out, moves and sizes the item and schedules
 * a repaint; paint then draws them. With nothing to show, the item is hidden.
 */
#include "particle_field.h"

#include "ui/gamification/overlays/celebration_overlay.h"

#include <QPainter>

namespace vellumora {

ParticleField::ParticleField(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setVisible(false);
}

void ParticleField::setOverlay(CelebrationOverlay* overlay)
{
    if (overlay_ == overlay)
        return;
    if (overlay_)
        disconnect(overlay_, nullptr, this, nullptr);
    overlay_ = overlay;
    if (overlay_)
        connect(overlay_, &CelebrationOverlay::frame, this, &ParticleField::relayout);
    relayout();
    emit overlayChanged();
}

void ParticleField::setArea(const QSizeF& area)
{
    if (area_ == area)
        return;
    area_ = area;
    relayout();
    emit areaChanged();
}

void ParticleField::relayout()
{
    if (!overlay_ || area_.isEmpty()) {
        setVisible(false);
        return;
    }
    overlay_->layoutParticles(area_);
    // Whole pixels, so that the painted image maps onto the window one to one.
    const QRect box =
        overlay_->particleBounds().intersected(QRectF(QPointF(), area_)).toAlignedRect();
    // Particles wholly outside the area leave nothing to paint.
    if (box.isEmpty()) {
        setVisible(false);
        return;
    }
    setPosition(box.topLeft());
    setSize(box.size());
    setVisible(true);
    update();
}

void ParticleField::paint(QPainter* painter)
{
    if (!overlay_)
        return;
    // Particles use the area's coordinates: with the field at (120, 40), one at (130, 50) is drawn
    // at (10, 10).
    painter->translate(-position());
    overlay_->paintParticles(*painter);
    ++paints_;
    emit painted();
}

} // namespace vellumora
