#pragma once

#include "ui/gamification/animation/overlay_timeline.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <random>
#include <vector>

class QPainter;
class QRectF;
class QSizeF;

namespace vellumora {

class FrameClock;

// One particle as a frame draws it, evaluated from the timeline values.
struct ParticleDraw
{
    enum class Shape { Circle, RoundedRect, Star };
    Shape shape = Shape::Circle;
    QPointF topLeft;
    double width = 0;
    double height = 0;
    QColor color;
    double opacity = 1;
    // Radians about the particle's centre.
    double rotation = 0;
    // A soft halo in the particle's colour at this opacity (0: none).
    double glow = 0;
};

// A member of the celebration overlay family: a short animation that plays its main timeline
// once on the frame clock and then says it finished. The view binds to the values the member
// computes on every frame; particles are drawn by one `ParticleField` per overlay from the list
// the member evaluates. Started by its layer when inserted; a member that takes taps skips.
class CelebrationOverlay : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(double progress READ progress NOTIFY frame)

public:
    CelebrationOverlay(FrameClock& clock, double durationMs, QObject* parent = nullptr);
    ~CelebrationOverlay() override;

    // The QML view that shows this member.
    virtual QUrl view() const = 0;

    // Starts the timelines at the clock's time; the overlay plays from the next tick.
    void start();
    // A tap on what the member lets take taps.
    Q_INVOKABLE virtual void tap() {}

    double progress() const { return timeline_.value(); }
    const celebration::OverlayTimeline& timeline() const { return timeline_; }
    bool ended() const { return ended_; }
    // The values at frame time `nowMs`, without waiting for a tick (tests and benchmarks).
    void advanceTo(double nowMs);

    // Paints the particles as the last layout left them, in the coordinates of the layer.
    void paintParticles(QPainter& painter) const;
    const std::vector<ParticleDraw>& particles() const { return drawn_; }
    // Evaluates the particles for a layer of that size (the field calls it once a frame).
    virtual void layoutParticles(const QSizeF& size) { Q_UNUSED(size); }
    // What the visible particles of the last layout cover, halos and turns included (empty
    // when none shows).
    QRectF particleBounds() const;

signals:
    void frame();
    void finished();

protected:
    // Computes the member's values from the timelines.
    virtual void evaluate() {}
    // Whether the member is over (the main timeline at its end by default).
    virtual bool over() const { return timeline_.finished(); }

    celebration::OverlayTimeline timeline_;
    std::vector<ParticleDraw> drawn_;

private:
    void onTick();
    void finish();

    QPointer<FrameClock> clock_;
    bool holding_ = false;
    bool ended_ = false;
};

// The random numbers an overlay draws its particles from: its own generator, seeded from the
// system unless a test gives the seed.
class ParticleRandom
{
public:
    explicit ParticleRandom(std::uint32_t seed) : engine_(seed) {}
    // Uniform in [a, b).
    double uniform(double a = 0, double b = 1)
    {
        return a + std::uniform_real_distribution<double>(0, 1)(engine_) * (b - a);
    }
    int choice(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

private:
    std::mt19937 engine_;
};

} // namespace vellumora
