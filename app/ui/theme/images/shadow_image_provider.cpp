/*
 * Draws one shadow as a small nine-patch picture from the numbers in its id. A valid id gives the
 * picture's size through edge(), and the rings are then painted from the innermost to the
 * outermost, their translucent fills adding up towards the middle.
 */
#include "ui/theme/images/shadow_image_provider.h"

#include <QPainter>
#include <QQmlEngine>
#include <QStringList>

#include <cmath>

namespace vellumora {
namespace {

struct ShadowRings
{
    QColor color;
    double blur = 0;
    double spread = 0;
    int rings = 0;
    double cornerRadius = 0;
};

bool parseShadowRings(const QString& id, ShadowRings& out)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 5 || parts[0].size() != 8)
        return false;
    bool ok = false;
    const uint argb = parts[0].toUInt(&ok, 16);
    if (!ok)
        return false;
    out.color = QColor::fromRgba(argb);
    bool okBlur = false, okSpread = false, okRings = false, okRadius = false;
    out.blur = parts[1].toDouble(&okBlur);
    out.spread = parts[2].toDouble(&okSpread);
    out.rings = parts[3].toInt(&okRings);
    out.cornerRadius = parts[4].toDouble(&okRadius);
    // Bounds keep a bad id from asking for a huge picture.
    return okBlur && okSpread && okRings && okRadius && out.blur >= 0 && out.blur <= 128 &&
           out.spread >= 0 && out.spread <= 64 && out.rings >= 1 && out.rings <= 32 &&
           out.cornerRadius >= 0 && out.cornerRadius <= 128;
}

} // namespace

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    QImage out = image(id);
    if (size)
        *size = out.size();
    return out;
}

int ShadowImageProvider::edge(double blur, double spread, double cornerRadius)
{
    // Spread 2, blur 16 and corner radius 12 give 2 + 8 + 12 = 22, and 23 with the extra pixel.
    return int(std::ceil(spread + blur / 2 + cornerRadius)) + 1;
}

QImage ShadowImageProvider::image(const QString& id)
{
    ShadowRings s;
    if (!parseShadowRings(id, s))
        return {};
    // The picture spans the outer ring: its sides lie `reach` outside the box.
    const double reach = s.spread + s.blur / 2;
    // With an edge of 23 the width is 23 + 1 + 23 = 47 and the height 23 + 64 + 23 = 110.
    const int width = 2 * edge(s.blur, s.spread, s.cornerRadius) + 1;
    const int height = width - 1 + kMiddleRows;
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.color);
    for (int i = 0; i < s.rings; ++i) {
        // The growth rises in equal steps up to `reach`: spread 2, blur 16 and 4 rings give 4, 6,
        // 8 and 10, with insets 6, 4, 2 and 0, so the last ring touches the picture's sides.
        // Adding the same growth to the corner radius keeps the arcs concentric.
        const double grow = s.spread + s.blur * (i + 1) / (2.0 * s.rings);
        const double inset = reach - grow;
        painter.drawRoundedRect(QRectF(inset, inset, width - 2 * inset, height - 2 * inset),
                                s.cornerRadius + grow, s.cornerRadius + grow);
    }
    painter.end();
    return picture;
}

void ShadowImageProvider::install(QQmlEngine& engine)
{
    engine.addImageProvider(QString::fromLatin1(kName), new ShadowImageProvider);
}

} // namespace vellumora
