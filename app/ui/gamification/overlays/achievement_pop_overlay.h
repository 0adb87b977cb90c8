#pragma once

#include "celebration_overlay.h"

namespace vellumora {

// A coloured card that drops in near the top, announces one achievement and rises back out
// (3,000 ms). Only the card takes taps: one skips to the end in 200 ms.
class AchievementPopOverlay : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(QString name MEMBER name_ CONSTANT)
    Q_PROPERTY(QString label MEMBER label_ CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon_ CONSTANT)
    Q_PROPERTY(QColor color MEMBER color_ CONSTANT)
    Q_PROPERTY(double offset READ offset NOTIFY frame)
    Q_PROPERTY(double opacity READ opacity NOTIFY frame)
    Q_PROPERTY(double scale READ scale NOTIFY frame)

public:
    static constexpr double kDurationMs = 3000;

    AchievementPopOverlay(FrameClock& clock, QString name, QString label, QString icon,
                          QColor color, QObject* parent = nullptr);

    QUrl view() const override;
    void tap() override;

    double offset() const { return offset_; }
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }

protected:
    void evaluate() override;

private:
    QString name_;
    QString label_;
    QString icon_;
    QColor color_;
    double offset_ = -100;
    double opacity_ = 0;
    double scale_ = 0.8;
};

} // namespace vellumora
