#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

class CelebrationOverlay;

// Paints every particle of one overlay in one pass per frame: bursts, sparks, confetti, stars.
class ParticleField : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        vellumora::CelebrationOverlay* overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(int paints READ paints NOTIFY painted)
    Q_MOC_INCLUDE("ui/gamification/celebration_overlay.h")

public:
    explicit ParticleField(QQuickItem* parent = nullptr);

    CelebrationOverlay* overlay() const { return overlay_; }
    void setOverlay(CelebrationOverlay* overlay);
    // How often the field painted (one per frame of its overlay).
    int paints() const { return paints_; }

    void paint(QPainter* painter) override;

signals:
    void overlayChanged();
    void painted();

private:
    QPointer<CelebrationOverlay> overlay_;
    int paints_ = 0;
};

} // namespace vellumora
