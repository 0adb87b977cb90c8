#pragma once

#include "celebration_overlay.h"

namespace vellumora {

// A small gold pill ("+1" unless told otherwise) that pops up at the point it was given and
// floats 80 pixels upwards while it shrinks and fades (1,200 ms). It takes no taps.
class PlusOneOverlay : public CelebrationOverlay
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the celebration service")
    Q_PROPERTY(QString text MEMBER text_ CONSTANT)
    Q_PROPERTY(QPointF centre MEMBER centre_ CONSTANT)
    Q_PROPERTY(double offset READ offset NOTIFY frame)
    Q_PROPERTY(double opacity READ opacity NOTIFY frame)
    Q_PROPERTY(double scale READ scale NOTIFY frame)

public:
    static constexpr double kDurationMs = 1200;

    PlusOneOverlay(FrameClock& clock, QString text, QPointF centre, QObject* parent = nullptr);

    QUrl view() const override;

    double offset() const { return offset_; }
    double opacity() const { return opacity_; }
    double scale() const { return scale_; }

protected:
    void evaluate() override;

private:
    QString text_;
    QPointF centre_;
    double offset_ = 0;
    double opacity_ = 0;
    double scale_ = 0.5;
};

} // namespace vellumora
