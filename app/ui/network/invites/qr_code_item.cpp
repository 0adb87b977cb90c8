/*
 * Paints a QR code as a square of whole-pixel modules, centred on white. Changing the text or the
 * side recomputes the implicit size and then asks for a repaint.
 */
#include "ui/network/invites/qr_code_item.h"

#include <QPainter>

namespace vellumora {

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    updateSize();
}

void QrCodeItem::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    // Encoded before updateSize, which asks the new code how much room it needs.
    code_ = QrCode::encode(text);
    updateSize();
    update();
    emit textChanged();
}

void QrCodeItem::setSide(int side)
{
    if (side == side_)
        return;
    side_ = side;
    updateSize();
    update();
    emit sideChanged();
}

void QrCodeItem::updateSize()
{
    const int side = code_.sideFor(side_);
    setImplicitSize(side, side);
}

void QrCodeItem::paint(QPainter* painter)
{
    // The shorter edge limits the square. The white background is filled first, so an empty code
    // leaves a blank white area.
    const int side = int(std::min(width(), height()));
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
    if (code_.isEmpty())
        return;
    const int pixels = code_.modulePixels(side);
    const QImage image = code_.render(pixels);
    // Centred on whole pixels, so that no module edge is blurred.
    const int x = int(width() - image.width()) / 2;
    // With a height of 120 and an image of 87, 33 pixels remain and y is 16, leaving 17 below.
    const int y = int(height() - image.height()) / 2;
    painter->drawImage(QPoint(x, y), image);
}

} // namespace vellumora
