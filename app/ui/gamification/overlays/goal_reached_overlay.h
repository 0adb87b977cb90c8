#pragma once

#include "celebration_overlay.h"

namespace vellumora {

// The yearly reading goal: fireworks, a trophy, the headline and the number of books read
// (3,000 ms, the fireworks on a 2,500 ms clock run once). A tap anywhere skips to the end in
// 200 ms and still reaches what lies beneath.
class GoalReachedOverlay : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(QString message MEMBER message_ CONSTANT)
    Q_PROPERTY(QString booksLine MEMBER booksLine_ CONSTANT)
    Q_PROPERTY(double opacity READ opacity NOTIFY frame)
    Q_PROPERTY(double scale READ scale NOTIFY frame)
    Q_PROPERTY(double trophyOffset READ trophyOffset NOTIFY frame)

public:
    static constexpr double kDurationMs = 3000;
    static constexpr double kParticleClockMs = 2500;
    static constexpr int kBursts = 6;
    static constexpr int kParticlesPerBurst = 12;

    // One particle of a burst (`_Firework`): centre as fractions of the layer, angle in
    // radians, distance and size in logical pixels, delay as a fraction of the particle clock.
    struct Firework
    {
        double centreX;
        double centreY;
        double angle;
        double distance;
        QColor color;
        double delay;
        double size;
        // Where one whole burst takes the particle: cos(angle) · distance, sin(angle) · distance.
        double reachX;
        double reachY;
    };

    GoalReachedOverlay(FrameClock& clock, QString message, QString booksLine, std::uint32_t seed,
                       QObject* parent = nullptr);

    QUrl view() const override;
    void tap() override;
    void layoutParticles(const QSizeF& size) override;

    const std::vector<Firework>& fireworks() const { return fireworks_; }
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }
    double trophyOffset() const { return trophyOffset_; }

protected:
    void evaluate() override;

private:
    QString message_;
    QString booksLine_;
    std::vector<Firework> fireworks_;
    double opacity_ = 0;
    double scale_ = 0.5;
    double trophyOffset_ = 0;
};

} // namespace vellumora
