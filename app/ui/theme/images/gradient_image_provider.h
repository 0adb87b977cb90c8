#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace vellumora {

// Boxes with rounded corners filled with a gradient from the top-left to the bottom-right
// corner (DiagonalGradient.qml) drawn once as pictures, for the software renderer:
// "image://gradient/<start>/<end>/<width>/<height>/<corner radius>" (colours as rrggbb or aarrggbb)
// is the box of that size at the picture's top-left, the picture rounded up to whole pixels. The
// software renderer then copies the picture on every frame instead of filling the path with a
// gradient, which for a grid of generated covers cost most of a scrolling frame. Drawn in bands
// under 96 rows: the painter hands larger fills to helper threads, whose wake-ups cost more than
// the fill. A null image for an id out of range. The Theme singleton installs it.
class GradientImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char* kName = "gradient";

    GradientImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QImage image(const QString& id);
    static void install(QQmlEngine& engine);
};

} // namespace vellumora
