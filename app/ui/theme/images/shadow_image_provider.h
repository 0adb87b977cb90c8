#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace vellumora {

// The theme's shadows drawn once as a nine-patch picture: "image://shadow/<ring colour as
// aarrggbb>/<blur>/<spread>/<rings>/<corner radius>" gives the stacked translucent rounded
// rectangles of one shadow (see ThemeShadow.qml) around a box whose corners are `edge(...)` pixels
// from the picture's sides, with a plain middle between them one pixel wide and `kMiddleRows`
// high. Every box of that shadow shows the same picture, stretched across and repeated down: a
// grid of shadowed covers draws one picture per cover, not a handful of translucent rectangles
// each, and the software renderer fills each repeat alone (it hands fills of 96 rows or more to
// helper threads, whose wake-ups cost more than the fill). A null image for an id out of range.
// The Theme singleton installs it on every engine that uses the theme.
class ShadowImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char* kName = "shadow";
    static constexpr int kMiddleRows = 64;

    ShadowImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QImage image(const QString& id);
    // How far the picture's fixed corners reach from its sides: the outer ring's reach plus the
    // corner radius, rounded up, and a pixel for the anti-aliased edge (ThemeShadow.qml reckons
    // its borders the same way).
    static int edge(double blur, double spread, double cornerRadius);
    static void install(QQmlEngine& engine);
};

} // namespace vellumora
