#pragma once

#include "celebration_overlay.h"

#include <QMatrix4x4>

namespace vellumora {

// A finished book: its cover swings open and turns into a check mark among twelve twinkling
// stars, with a pill, the title and an XP chip that counts up (2,800 ms; star clock 2,000 ms,
// repeating). A tap skips to the end in 200 ms and still reaches what lies beneath.
class BookCompleteOverlay : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(QString title MEMBER title_ CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle_ CONSTANT)
    Q_PROPERTY(double opacity READ opacity NOTIFY frame)
    Q_PROPERTY(double scale READ scale NOTIFY frame)
    Q_PROPERTY(double cover READ cover NOTIFY frame)
    Q_PROPERTY(QMatrix4x4 coverTransform READ coverTransform NOTIFY frame)
    Q_PROPERTY(bool checked READ checked NOTIFY frame)
    Q_PROPERTY(QString xpText READ xpText NOTIFY frame)
    Q_PROPERTY(double xpOffset READ xpOffset NOTIFY frame)

public:
    static constexpr double kDurationMs = 2800;
    static constexpr double kStarClockMs = 2000;
    static constexpr int kStars = 12;
    // The book's size; the front cover turns about its left edge.
    static constexpr double kBookWidth = 100;
    static constexpr double kBookHeight = 130;
    // The stars' square, with the book in its centre.
    static constexpr double kStarField = 250;

    struct Star
    {
        double angle;
        double distance;
        double size;
        double twinklePhase;
        double spin;
        // Where the star stands once spread out, from the centre: cos(angle) · distance,
        // sin(angle) · distance.
        double reachX;
        double reachY;
    };

    BookCompleteOverlay(FrameClock& clock, QString title, int xp, QString subtitle,
                        std::uint32_t seed, QObject* parent = nullptr);

    QUrl view() const override;
    void tap() override;
    // Stars in the 250-pixel square, whatever the field's size.
    void layoutParticles(const QSizeF& size) override;

    double opacity() const { return opacity_; }
    double scale() const { return scale_; }
    double cover() const { return cover_; }
    // The front cover turned about its left edge by −0.4π · cover, in perspective.
    QMatrix4x4 coverTransform() const;
    bool checked() const { return cover_ > 0.5; }
    double xpCount() const { return xpCount_; }
    QString xpText() const;
    double xpOffset() const { return xpOffset_; }

protected:
    void evaluate() override;

private:
    QString title_;
    int xp_;
    QString subtitle_;
    std::vector<Star> stars_;
    double opacity_ = 0;
    double scale_ = 0.8;
    double cover_ = 0;
    double xpCount_ = 0;
    double xpOffset_ = 0;
};

} // namespace vellumora
