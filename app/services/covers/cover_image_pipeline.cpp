/*
 * Turns the bytes of a picture into a cover JPEG of bounded dimensions, aiming at a target size in
 * bytes. The picture is decoded upright and shrunk to fit, then encoded at one quality after
 * another until a result is small enough. Bytes that do not decode end in a CoverFormatError.
 */
#include "services/covers/cover_image_pipeline.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellumora {

QSize CoverImagePipeline::fitWithin(QSize size)
{
    if (size.width() <= kMaxWidth && size.height() <= kMaxHeight)
        return size;
    // The smaller factor wins so that both sides fit: of 0.5 and 0.4, 0.4 is used. The clamps keep
    // a very thin picture at least one pixel wide and high.
    const double scale =
        std::min(double(kMaxWidth) / size.width(), double(kMaxHeight) / size.height());
    const int width = std::clamp(int(std::lround(size.width() * scale)), 1, kMaxWidth);
    const int height = std::clamp(int(std::lround(size.height() * scale)), 1, kMaxHeight);
    return {width, height};
}

QImage CoverImagePipeline::decodeFitted(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // The orientation turns the stored size; the fit is computed on the upright one.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize fitted = fitWithin(upright);
        // Scaling is applied before the turn, so the fitted size is turned back: stored 3000 by
        // 2000 is judged as 2000 by 3000.
        if (fitted != upright)
            reader.setScaledSize(turned ? fitted.transposed() : fitted);
    }
    QImage image = reader.read();
    if (image.isNull())
        throw CoverFormatError();
    // Decoders that cannot scale while reading leave the full size: fit it here.
    const QSize fitted = fitWithin(image.size());
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QByteArray CoverImagePipeline::jpegEncoder(const QImage& image, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // JPEG has no transparency: covers with an alpha channel are laid on white.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, so drawing is finished before the image
        // is written.
        QPainter(&flat).drawImage(0, 0, image);
        writer.write(flat);
    } else {
        writer.write(image);
    }
    return out;
}

QByteArray CoverImagePipeline::encodeCoverJpeg(const QImage& image, const Encoder& encoder)
{
    QByteArray smallest;
    bool any = false;
    // The first quality that meets the target wins, so the order of the list decides. If none
    // does, the smallest result is returned although it is over the target.
    for (const int quality : kQualities) {
        QByteArray bytes = encoder(image, quality);
        if (bytes.size() <= kTargetBytes)
            return bytes;
        if (!any || bytes.size() < smallest.size()) {
            smallest = std::move(bytes);
            any = true;
        }
    }
    return smallest;
}

QByteArray CoverImagePipeline::process(const QByteArray& bytes)
{
    return encodeCoverJpeg(decodeFitted(bytes));
}

} // namespace vellumora
