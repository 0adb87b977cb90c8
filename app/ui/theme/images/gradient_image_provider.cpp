/*
 * Paints a rounded box with a diagonal gradient into a picture described wholly by its id. The id
 * is split and checked first, and a failure gives a null image before anything is allocated;
 * otherwise the outline is built as a path and filled band by band. requestImage() adds the size
 * report to image(), and neither keeps state between calls.
 */
#include "ui/theme/images/gradient_image_provider.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vellumora {
namespace {

constexpr int kGradientBandRows = 64;

struct GradientBox
{
    QColor start;
    QColor end;
    double width = 0;
    double height = 0;
    double radius = 0;
};

// "rrggbb" or "aarrggbb", as a QML colour's name without its "#".
bool parseGradientColor(const QString& text, QColor& out)
{
    bool ok = false;
    const uint argb = text.toUInt(&ok, 16);
    // Six digits carry no alpha and get full opacity: "ff8800" becomes 0xffff8800. Eight digits
    // bring their own alpha, and other lengths are refused below.
    out = QColor::fromRgba(text.size() == 6 ? 0xff000000 | argb : argb);
    return ok && (text.size() == 6 || text.size() == 8);
}

bool parseGradientBox(const QString& id, GradientBox& out)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 5 || !parseGradientColor(parts[0], out.start) ||
        !parseGradientColor(parts[1], out.end))
        return false;
    bool okWidth = false, okHeight = false, okRadius = false;
    out.width = parts[2].toDouble(&okWidth);
    out.height = parts[3].toDouble(&okHeight);
    out.radius = parts[4].toDouble(&okRadius);
    // Bounds keep a bad id from asking for a huge picture.
    return okWidth && okHeight && okRadius && out.width > 0 && out.width <= 4096 &&
           out.height > 0 && out.height <= 4096 && out.radius >= 0 && out.radius <= 2048;
}

// The outline DiagonalGradient.qml gives its Shape: straight sides and quarter arcs.
QPainterPath roundedBoxPath(const GradientBox& box)
{
    // A radius over half the shorter side is cut, so a 40 by 20 box with radius 30 gets 10 and the
    // arcs do not overlap.
    const double r = std::min({box.radius, box.width / 2, box.height / 2});
    QPainterPath path;
    path.moveTo(r, 0);
    path.lineTo(box.width - r, 0);
    // Angles count anticlockwise from three o'clock, so 90 with a sweep of -90 runs clockwise from
    // the top to the right side.
    path.arcTo(QRectF(box.width - 2 * r, 0, 2 * r, 2 * r), 90, -90);
    path.lineTo(box.width, box.height - r);
    path.arcTo(QRectF(box.width - 2 * r, box.height - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(r, box.height);
    path.arcTo(QRectF(0, box.height - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

GradientImageProvider::GradientImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage GradientImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    QImage out = image(id);
    if (size)
        *size = out.size();
    return out;
}

QImage GradientImageProvider::image(const QString& id)
{
    GradientBox box;
    if (!parseGradientBox(id, box))
        return {};
    QImage picture(int(std::ceil(box.width)), int(std::ceil(box.height)),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QLinearGradient gradient(0, 0, box.width, box.height);
    gradient.setColorAt(0, box.start);
    gradient.setColorAt(1, box.end);
    const QPainterPath path = roundedBoxPath(box);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // Each pass draws the whole path but the clip lets one band through, so outline and gradient
    // join without a seam; a height of 150 takes passes at 0, 64 and 128. Bands must not overlap,
    // or translucent colours would be blended twice.
    for (int top = 0; top < picture.height(); top += kGradientBandRows) {
        painter.setClipRect(0, top, picture.width(), kGradientBandRows);
        painter.drawPath(path);
    }
    painter.end();
    return picture;
}

void GradientImageProvider::install(QQmlEngine& engine)
{
    // The engine takes ownership of the provider, so nothing here deletes it.
    engine.addImageProvider(QString::fromLatin1(kName), new GradientImageProvider);
}

} // namespace vellumora
