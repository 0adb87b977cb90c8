/*
 * Ties one overlay to one painted item: setOverlay turns each frame signal of the overlay into an
 * update(), and the paint that follows hands the overlay the painter and the item's size.
 */
#include "particle_field.h"

#include "celebration_overlay.h"

#include <QPainter>

namespace vellumora {

ParticleField::ParticleField(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void ParticleField::setOverlay(CelebrationOverlay* overlay)
{
    if (overlay_ == overlay)
        return;
    // Otherwise the former overlay's frames would go on repainting this field.
    if (overlay_)
        disconnect(overlay_, nullptr, this, nullptr);
    overlay_ = overlay;
    if (overlay_)
        connect(overlay_, &CelebrationOverlay::frame, this, [this] { update(); });
    update();
    emit overlayChanged();
}

void ParticleField::paint(QPainter* painter)
{
    if (!overlay_)
        return;
    overlay_->paintParticles(*painter, size());
    ++paints_;
    emit painted();
}

} // namespace vellumora
