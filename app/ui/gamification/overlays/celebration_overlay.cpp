/*
 * Runs an overlay from start to finish and paints its particles. start() subscribes to the clock
 * and takes a hold on it; each tick then advances the timeline, recomputes the values, announces
 * the frame and ends the run once over() says so. The hold is given back once, in finish() or, if
 * the overlay dies earlier, in the destructor. Bounds and painting read only drawn_, so they show
 * whatever the last layout left there.
 */
#include "celebration_overlay.h"

#include "ui/gamification/animation/frame_clock.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRectF>

#include <cmath>
#include <numbers>

namespace vellumora {

// evaluate() cannot usefully be called here: during base construction the call would reach the
// empty base version, so a member calls it in its own constructor.
CelebrationOverlay::CelebrationOverlay(FrameClock& clock, double durationMs, QObject* parent)
    : QObject(parent), timeline_(durationMs), clock_(&clock)
{
}

CelebrationOverlay::~CelebrationOverlay()
{
    // Torn down with its layer: the timelines go, nothing else happens.
    if (holding_ && clock_)
        clock_->release();
}

void CelebrationOverlay::start()
{
    // A second start would connect and hold twice. The QPointer is null if the clock was destroyed
    // first.
    if (timeline_.started() || !clock_)
        return;
    timeline_.start(clock_->nowMs());
    evaluate();
    connect(clock_, &FrameClock::ticked, this, &CelebrationOverlay::onTick);
    holding_ = true;
    clock_->hold();
}

void CelebrationOverlay::advanceTo(double nowMs)
{
    timeline_.advanceTo(nowMs);
    evaluate();
}

void CelebrationOverlay::onTick()
{
    if (ended_ || !clock_)
        return;
    // The values must be new before frame() goes out, because the view rereads them on that
    // signal. The last frame is announced before finished().
    advanceTo(clock_->nowMs());
    emit frame();
    if (over())
        finish();
}

void CelebrationOverlay::finish()
{
    ended_ = true;
    if (clock_) {
        disconnect(clock_, nullptr, this, nullptr);
        if (holding_)
            clock_->release();
    }
    // Cleared before finished() is emitted, so that an overlay destroyed in answer to the signal
    // does not release the clock a second time.
    holding_ = false;
    emit finished();
}

namespace {

// A particle is drawn when it is not (all but) transparent.
bool particleShows(const ParticleDraw& p)
{
    // Bounds and painting share this test, so a particle left out of one is left out of the other.
    return p.opacity > 0.001;
}

} // namespace

QRectF CelebrationOverlay::particleBounds() const
{
    QRectF bounds;
    for (const ParticleDraw& p : drawn_) {
        if (!particleShows(p))
            continue;
        // Turned about its centre, a particle stays within the circle of its half diagonal; a
        // halo reaches as far as its longer side.
        const QPointF centre = p.topLeft + QPointF(p.width / 2, p.height / 2);
        // A 6 by 8 particle reaches hypot(6, 8) / 2 = 5 from its centre; with a halo it reaches 8.
        double reach = std::hypot(p.width, p.height) / 2;
        if (p.glow > 0)
            reach = std::max(reach, std::max(p.width, p.height));
        bounds |= QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    }
    return bounds;
}

void CelebrationOverlay::paintParticles(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QFont starFont(QStringLiteral("Material Icons"));
    for (const ParticleDraw& p : drawn_) {
        if (!particleShows(p))
            continue;
        const QRectF box(p.topLeft, QSizeF(p.width, p.height));
        painter.save();
        painter.setOpacity(std::clamp(p.opacity, 0.0, 1.0));
        // With the origin at the centre, the rotation turns the particle in place.
        painter.translate(box.center());
        if (p.rotation != 0)
            painter.rotate(p.rotation * 180 / std::numbers::pi);
        const QRectF local(-p.width / 2, -p.height / 2, p.width, p.height);
        if (p.glow > 0) {
            const double r = std::max(p.width, p.height);
            QRadialGradient halo(QPointF(0, 0), r);
            QColor inner = p.color;
            // The halo keeps the particle's colour and fades only in alpha: a colour alpha of 0.9
            // with glow 0.6 starts at 0.54 and ends at 0.
            inner.setAlphaF(inner.alphaF() * p.glow);
            QColor outer = p.color;
            outer.setAlphaF(0);
            halo.setColorAt(0, inner);
            halo.setColorAt(1, outer);
            painter.setBrush(halo);
            painter.drawEllipse(QPointF(0, 0), r, r);
        }
        painter.setBrush(p.color);
        switch (p.shape) {
        case ParticleDraw::Shape::Circle:
            painter.drawEllipse(local);
            break;
        case ParticleDraw::Shape::RoundedRect:
            painter.drawRoundedRect(local, 2, 2);
            break;
        case ParticleDraw::Shape::Star:
            // A pixel size must be above 0, so a width of 0.3, which rounds to 0, becomes 1.
            starFont.setPixelSize(std::max(1, int(std::lround(p.width))));
            painter.setFont(starFont);
            // The star is a glyph, and text takes its colour from the pen, not the brush.
            painter.setPen(p.color);
            painter.drawText(local, Qt::AlignCenter, QString(QChar(0xE838)));
            painter.setPen(Qt::NoPen);
            break;
        }
        painter.restore();
    }
}

} // namespace vellumora
