#include "utils/qr_code.h"

#include <qrencode.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <memory>

namespace vellumora {

QrCode QrCode::encode(const QString& text)
{
    QrCode code;
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return code;
    std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!encoded)
        return code;
    code.size_ = encoded->width;
    code.modules_.resize(std::size_t(code.size_) * code.size_);
    for (std::size_t i = 0; i < code.modules_.size(); ++i)
        code.modules_[i] = (encoded->data[i] & 1) != 0;
    return code;
}

int QrCode::modulePixels(int side) const
{
    if (isEmpty())
        return kMinModulePixels;
    return std::max(kMinModulePixels, side / (size_ + 2 * kQuietModules));
}

int QrCode::sideFor(int side) const
{
    if (isEmpty())
        return side;
    return std::max(side, modulePixels(side) * (size_ + 2 * kQuietModules));
}

QImage QrCode::render(int modulePixels) const
{
    const int pixels = std::max(1, modulePixels);
    const int side = (size_ + 2 * kQuietModules) * pixels;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            if (!dark(x, y))
                continue;
            for (int dy = 0; dy < pixels; ++dy) {
                uchar* line = image.scanLine((y + kQuietModules) * pixels + dy);
                std::fill_n(line + (x + kQuietModules) * pixels, pixels, uchar(0));
            }
        }
    }
    return image;
}

QStringList QrCode::decode(const QImage& image)
{
    QStringList texts;
    if (image.isNull())
        return texts;
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    try {
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                    ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
            if (result.isValid())
                texts << QString::fromStdString(result.text());
    } catch (...) {
        // A picture that cannot be read holds no code.
    }
    return texts;
}

} // namespace vellumora
