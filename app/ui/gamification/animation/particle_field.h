#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

class CelebrationOverlay;

// Paints every particle of one overlay in one pass per frame: bursts, sparks, confetti, stars.
// The particles are laid out over `area` (the size of the field's parent, whose coordinates they
// use); the field itself covers only what they reach in that frame, so that a frame paints,
// uploads and blends no more than that rather than the whole window.
class ParticleField : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        vellumora::CelebrationOverlay* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(QSizeF area READ area WRITE setArea NOTIFY areaChanged)
    Q_PROPERTY(int paints READ paints NOTIFY painted)
    Q_MOC_INCLUDE("ui/gamification/overlays/celebration_overlay.h")

public:
    explicit ParticleField(QQuickItem* parent = nullptr);

    CelebrationOverlay* overlay() const { return overlay_; }
    void setOverlay(CelebrationOverlay* overlay);
    QSizeF area() const { return area_; }
    void setArea(const QSizeF& area);
    // How often the field painted (one per frame of its overlay while particles show).
    int paints() const { return paints_; }

    void paint(QPainter* painter) override;

signals:
    void overlayChanged();
    void areaChanged();
    void painted();

private:
    // Lays the particles out for this frame and fits the field around them.
    void relayout();

    QPointer<CelebrationOverlay> overlay_;
    QSizeF area_;
    int paints_ = 0;
};

} // namespace vellumora
