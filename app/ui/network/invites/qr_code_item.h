#pragma once

#include "utils/qr_code.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// A QR code of `text`, black on white, drawn at a whole number of pixels per module. Its size is
// `side` unless the code needs more room to keep at least three pixels per module.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int side READ side WRITE setSide NOTIFY sideChanged)

public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    int side() const { return side_; }
    void setSide(int side);

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void sideChanged();

private:
    void updateSize();

    QString text_;
    int side_ = 120;
    QrCode code_;
};

} // namespace vellumora
