#pragma once

#include "celebration_overlay.h"

namespace vellumora {

// A track reached a new level: over the whole window, a ring fills around the track's icon, a
// medallion shows the level and the tier label rises in, over sparks (4,200 ms; glow pulse
// 1,100 ms forth and back). A tap before the exit moves to it in 200 ms.
class LevelUpOverlay : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(QString eyebrow MEMBER eyebrow_ CONSTANT)
    Q_PROPERTY(QString tierLabel MEMBER tierLabel_ CONSTANT)
    Q_PROPERTY(int level MEMBER level_ CONSTANT)
    Q_PROPERTY(QColor color MEMBER color_ CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon_ CONSTANT)
    Q_PROPERTY(QString trackName MEMBER trackName_ CONSTANT)
    Q_PROPERTY(double presence READ presence NOTIFY frame)
    Q_PROPERTY(double scale READ scale NOTIFY frame)
    Q_PROPERTY(double ring READ ring NOTIFY frame)
    Q_PROPERTY(double medallion READ medallion NOTIFY frame)
    Q_PROPERTY(double textOpacity READ textOpacity NOTIFY frame)
    Q_PROPERTY(double textOffset READ textOffset NOTIFY frame)
    Q_PROPERTY(double glow READ glow NOTIFY frame)

public:
    static constexpr double kDurationMs = 4200;
    static constexpr double kPulseMs = 1100;
    static constexpr double kExitStart = 0.87;
    static constexpr int kSparks = 22;

    struct Spark
    {
        double x;
        double startY;
        double rise;
        double size;
        double delay;
    };

    struct Texts
    {
        QString eyebrow; // "LEVEL UP"
        QString tierLabel;
        QString trackName;
    };

    LevelUpOverlay(FrameClock& clock, Texts texts, int level, QColor color, QString icon,
                   std::uint32_t seed, QObject* parent = nullptr);

    QUrl view() const override;
    void tap() override;
    void layoutParticles(const QSizeF& size) override;

    double presence() const { return presence_; }
    double scale() const { return scale_; }
    double ring() const { return ring_; }
    double medallion() const { return medallion_; }
    double textOpacity() const { return textOpacity_; }
    double textOffset() const { return textOffset_; }
    double glow() const { return glow_; }

protected:
    void evaluate() override;

private:
    QString eyebrow_;
    QString tierLabel_;
    int level_;
    QColor color_;
    QString icon_;
    QString trackName_;
    std::vector<Spark> sparks_;
    double presence_ = 0;
    double scale_ = 0.6;
    double ring_ = 0;
    double medallion_ = 0;
    double textOpacity_ = 0;
    double textOffset_ = 14;
    double glow_ = 0.35;
};

} // namespace vellumora
