#pragma once

#include "ui/gamification/overlays/celebration_overlay.h"

#include <functional>

namespace vellumora {

struct StreakMilestone;

// The streak milestone sheet: the milestone's disc grows in (600 ms, elastic), confetti falls on
// a 3,000 ms clock that repeats while the sheet is open, the flames pulse; the texts and the hint
// toward the next milestone. Its button closes the sheet.
class StreakSheetController : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the streak celebration")
    Q_PROPERTY(QString title MEMBER title_ CONSTANT)
    Q_PROPERTY(QString description MEMBER description_ CONSTANT)
    Q_PROPERTY(QString daysLine MEMBER daysLine_ CONSTANT)
    Q_PROPERTY(QString continueText MEMBER continueText_ CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon_ CONSTANT)
    Q_PROPERTY(QColor color MEMBER color_ CONSTANT)
    Q_PROPERTY(QColor gradientFrom MEMBER gradientFrom_ CONSTANT)
    Q_PROPERTY(QColor gradientTo MEMBER gradientTo_ CONSTANT)
    // The next milestone's icon and colour and "Next reward in N days"; the icon is empty from
    // 365 days on, when the hint is the "maximum reached" text.
    Q_PROPERTY(QString hint MEMBER hint_ CONSTANT)
    Q_PROPERTY(QString hintIcon MEMBER hintIcon_ CONSTANT)
    Q_PROPERTY(QColor hintColor MEMBER hintColor_ CONSTANT)
    Q_PROPERTY(double discScale READ discScale NOTIFY frame)
    Q_PROPERTY(double firePulse READ firePulse NOTIFY frame)
    Q_PROPERTY(QColor flameTop READ flameTop NOTIFY frame)
    Q_PROPERTY(QColor flameBottom READ flameBottom NOTIFY frame)

public:
    static constexpr double kScaleMs = 600;
    static constexpr double kConfettiMs = 3000;
    static constexpr double kFirePulseMs = 800;
    static constexpr int kConfetti = 20;

    using Translate = std::function<QString(const QString&)>;
    // The form of a counted text for `count`, "{count}" filled.
    using Count = std::function<QString(const QString& key, qint64 count)>;

    StreakSheetController(FrameClock& clock, const Translate& translate, const Count& count,
                          int streak, const StreakMilestone& milestone, QObject* parent = nullptr);

    // The sheet body the sheet host loads.
    static QUrl sheetView();
    QUrl view() const override { return sheetView(); }
    void setClose(std::function<void()> close) { close_ = std::move(close); }
    Q_INVOKABLE void close();
    void layoutParticles(const QSizeF& size) override;

    double discScale() const { return discScale_; }
    double firePulse() const { return firePulse_; }
    QColor flameTop() const;
    QColor flameBottom() const;

protected:
    void evaluate() override;
    // Open until closed.
    bool over() const override { return false; }

private:
    struct Piece
    {
        double x;
        double startY;
        double endY;
        double spin;
        QColor color;
    };

    std::function<void()> close_;
    QString title_;
    QString description_;
    QString daysLine_;
    QString continueText_;
    QString icon_;
    QColor color_;
    QColor gradientFrom_;
    QColor gradientTo_;
    QString hint_;
    QString hintIcon_;
    QColor hintColor_;
    std::vector<Piece> pieces_;
    double discScale_ = 0;
    double firePulse_ = 0;
};

} // namespace vellumora
