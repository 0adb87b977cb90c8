/*
 * Paints the wrong-guess count as a gallows figure or as a shelf of falling books. Each setter
 * ignores an unchanged value, otherwise stores it, signals and asks for a repaint; paint() then
 * picks the style and draws everything afresh from the stored values and the item's size. Nothing
 * is remembered between two paints, which is why a fallen book's position is computed from its
 * number.
 */
#include "ui/games/hangman/hangman_drawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <numbers>
#include <random>

namespace vellumora {

namespace {

// Indexed by book, left to right. With a larger kStages the entries without an initialiser would
// be invalid colours.
const QColor kBookColors[HangmanDrawing::kStages] = {
    QColor(0xD3, 0x2F, 0x2F), QColor(0x19, 0x76, 0xD2), QColor(0x38, 0x8E, 0x3C),
    QColor(0xF5, 0x7C, 0x00), QColor(0x7B, 0x1F, 0xA2), QColor(0x00, 0x79, 0x6B)};

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QPen roundPen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A draw in [0, 1) from 24 bits of the generator: the same seed gives the same draws everywhere.
double unitDraw(std::mt19937& generator)
{
    // Dropping 8 of 32 bits leaves 0 to 16777215, and dividing by 2^24 keeps the result below 1.
    // The standard fixes the output of mt19937 but not that of its distributions, so the scaling
    // is done by hand.
    return static_cast<double>(generator() >> 8) / 16777216.0;
}

} // namespace

HangmanDrawing::HangmanDrawing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The shelf is 240 wide, which leaves 10 on either side at this width.
    setImplicitSize(260, 150);
}

void HangmanDrawing::setErrors(int errors)
{
    if (errors == errors_)
        return;
    // Stored unclamped; the paint methods cope with counts below 0 or above kStages.
    errors_ = errors;
    emit errorsChanged();
    update();
}

void HangmanDrawing::setMode(const QString& mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged();
    update();
}

void HangmanDrawing::setInk(const QColor& color)
{
    if (color == ink_)
        return;
    ink_ = color;
    emit colorsChanged();
    update();
}

void HangmanDrawing::setAccent(const QColor& color)
{
    if (color == accent_)
        return;
    accent_ = color;
    emit colorsChanged();
    update();
}

HangmanDrawing::Fall HangmanDrawing::fallOf(int book)
{
    std::mt19937 generator(static_cast<std::mt19937::result_type>(42 * book));
    const double r1 = unitDraw(generator);
    const double r2 = unitDraw(generator);
    // The first draw shifts the book by 0 to 10 to the right, the second turns it by up to 0.25
    // radians, about 14 degrees, either way. Swapping the draws would move the books.
    return {10 * r1, (r2 - 0.5) * 0.5};
}

void HangmanDrawing::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Any other mode paints the shelf, whereas HangmanController treats an unknown mode as
    // classic.
    if (mode_ == QLatin1String("classic"))
        paintGallows(painter);
    else
        paintShelf(painter);
}

void HangmanDrawing::paintGallows(QPainter* painter) const
{
    // The base follows the item's height, but the beam and the figure have fixed heights from the
    // top. The feet end at 122 and the base lies at h - 10, so below a height of 132 they would
    // reach past it.
    const double cx = width() / 2;
    const double h = height();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(roundPen(ink_, 3));
    painter->drawLine(QPointF(cx - 50, h - 10), QPointF(cx + 20, h - 10));
    painter->drawLine(QPointF(cx - 30, h - 10), QPointF(cx - 30, 20));
    painter->drawLine(QPointF(cx - 30, 20), QPointF(cx + 30, 20));
    painter->drawLine(QPointF(cx + 30, 20), QPointF(cx + 30, 40));

    painter->setPen(roundPen(accent_, 3));
    // Keeps the index into `limbs` in range: 8 errors count as 6 stages, and the last index is 6 -
    // 2 = 4.
    const int stages = std::min(errors_, kStages);
    if (stages >= 1)
        painter->drawEllipse(QPointF(cx + 30, 52), 12, 12);
    const QLineF limbs[] = {
        {cx + 30, 64, cx + 30, 100},  // body
        {cx + 30, 72, cx + 10, 88},   // left arm
        {cx + 30, 72, cx + 50, 88},   // right arm
        {cx + 30, 100, cx + 14, 122}, // left leg
        {cx + 30, 100, cx + 46, 122}, // right leg
    };
    // The head is stage 1, so stage 2 takes limbs[0], the body. Earlier parts are drawn again each
    // time.
    for (int stage = 2; stage <= stages; ++stage)
        painter->drawLine(limbs[stage - 2]);
}

void HangmanDrawing::paintShelf(QPainter* painter) const
{
    const double cx = width() / 2;
    const double y0 = height() - 8;
    painter->setBrush(Qt::NoBrush);
    painter->setPen(roundPen(withOpacity(ink_, 0.2), 2));
    painter->drawLine(QPointF(cx - 120, y0), QPointF(cx + 120, y0));

    const QColor white(Qt::white);
    for (int i = 0; i < kStages; ++i) {
        const QColor color = kBookColors[i];
        // With 2 errors, books 0 and 1 lie on the shelf and 2 to 5 still stand.
        if (i < errors_) {
            const Fall fall = fallOf(i);
            // Without save and restore the shift and turn would carry over to the next book.
            painter->save();
            // Moving before turning makes the book turn about its own centre, the origin of the
            // rectangle below. Book 2 lies at cx - 24 plus its shift.
            painter->translate(cx - 80 + 28 * i + fall.dx, y0 - 6);
            // QPainter turns in degrees, Fall holds radians.
            painter->rotate(fall.angle * 180 / std::numbers::pi);
            painter->setPen(Qt::NoPen);
            painter->setBrush(withOpacity(color, 0.35));
            painter->drawRoundedRect(QRectF(-14, -4, 28, 8), 2, 2);
            painter->restore();
            continue;
        }
        // A step of 42 is a book of 36 and a gap of 6; the six run from cx - 123 to cx + 123.
        const double x = cx - 123 + 42 * i;
        const double top = y0 - 100;
        // Clears the pen left by the shelf line or by the previous book's label, which would
        // otherwise outline this book.
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawRoundedRect(QRectF(x, top, 36, 100), 4, 4);
        // The band at the foot, rounded at its two bottom corners only.
        QPainterPath band;
        band.addRoundedRect(QRectF(x + 2, y0 - 3, 32, 3), 2, 2);
        band.addRect(QRectF(x + 2, y0 - 3, 32, 1.5));
        painter->setBrush(withOpacity(white, 0.6));
        // The square rectangle covers the upper rounded corners. The two shapes overlap, and the
        // path's default odd-even rule would leave the overlap unpainted, so simplified() merges
        // them first.
        painter->drawPath(band.simplified());
        painter->setBrush(withOpacity(white, 0.2));
        painter->drawRoundedRect(QRectF(x + 5, top + 22, 26, 30), 3, 3);
        painter->setPen(roundPen(withOpacity(white, 0.5), 1.5));
        // Two lines across the label, 10.5 and 19.5 below its top, 16 and 10 long and centred on
        // the book.
        const double lineA = top + 22 + 0.35 * 30;
        const double lineB = top + 22 + 0.65 * 30;
        painter->drawLine(QPointF(x + 18 - 8, lineA), QPointF(x + 18 + 8, lineA));
        painter->drawLine(QPointF(x + 18 - 5, lineB), QPointF(x + 18 + 5, lineB));
    }
}

} // namespace vellumora
