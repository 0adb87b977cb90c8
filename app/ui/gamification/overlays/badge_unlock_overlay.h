#pragma once

#include "celebration_overlay.h"

namespace vellumora {

// A new status badge over the whole window: the badge picture with a pulsing glow, a label
// pill and the badge's name over falling confetti (2,500 ms; confetti clock 3,000 ms once; glow
// pulse 800 ms forth and back). A tap skips to the end in 300 ms.
class BadgeUnlockOverlay : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(QString picture MEMBER picture_ CONSTANT)
    // The badge of that picture among ours (its index for the badge images); -1 for another.
    Q_PROPERTY(int pictureIndex READ pictureIndex CONSTANT)
    Q_PROPERTY(QColor color MEMBER color_ CONSTANT)
    Q_PROPERTY(QString badgeName MEMBER badgeName_ CONSTANT)
    Q_PROPERTY(QString label MEMBER label_ CONSTANT)
    Q_PROPERTY(double opacity READ opacity NOTIFY frame)
    Q_PROPERTY(double scale READ scale NOTIFY frame)
    Q_PROPERTY(double glow READ glow NOTIFY frame)

public:
    static constexpr double kDurationMs = 2500;
    static constexpr double kConfettiMs = 3000;
    static constexpr double kPulseMs = 800;
    static constexpr int kConfetti = 50;

    struct Confetti
    {
        double x;
        double y;
        double drift;
        double speed;
        double rotation;
        double spin;
        double size;
        QColor color;
        bool circle;
    };

    // `picture`: the badge's vector picture among the application's assets.
    BadgeUnlockOverlay(FrameClock& clock, QString picture, QColor color, QString badgeName,
                       QString label, std::uint32_t seed, QObject* parent = nullptr);

    QUrl view() const override;
    void tap() override;
    void layoutParticles(const QSizeF& size) override;

    int pictureIndex() const;
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }
    double glow() const { return glow_; }

protected:
    void evaluate() override;

private:
    QString picture_;
    QColor color_;
    QString badgeName_;
    QString label_;
    std::vector<Confetti> confetti_;
    double opacity_ = 0;
    double scale_ = 0;
    double glow_ = 0.3;
};

} // namespace vellumora
