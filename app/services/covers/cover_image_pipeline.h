#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <array>
#include <functional>
#include <stdexcept>

namespace vellumora {

// Picked bytes that no image decoder recognises.
class CoverFormatError : public std::runtime_error
{
public:
    CoverFormatError() : std::runtime_error("Could not decode picked image") {}
};

// Turns a picked or photographed image into the small JPEG stored as a book's cover: decoded with
// its EXIF orientation baked into the pixels, fitted within 300 x 450 and encoded at the highest
// of three qualities that keeps it within 50 KiB. Pure functions, safe on any thread.
class CoverImagePipeline
{
public:
    static constexpr int kMaxWidth = 300;
    static constexpr int kMaxHeight = 450;
    static constexpr qsizetype kTargetBytes = 51200;
    static constexpr std::array<int, 3> kQualities{85, 75, 65};

    using Encoder = std::function<QByteArray(const QImage&, int quality)>;

    // The size an image of `size` (upright) is stored at: unchanged when it fits, else scaled by
    // the smaller of the two ratios, each side rounded and kept at least 1.
    static QSize fitWithin(QSize size);

    // Decodes upright and already fitted (the decoder scales while it reads, which keeps a
    // 12-megapixel photo cheap). Throws CoverFormatError.
    static QImage decodeFitted(const QByteArray& bytes);

    // The first quality whose result is at most kTargetBytes; else the smallest result (the
    // higher quality of two equal sizes).
    static QByteArray encodeCoverJpeg(const QImage& image, const Encoder& encoder = jpegEncoder);
    static QByteArray jpegEncoder(const QImage& image, int quality);

    // decodeFitted then encodeCoverJpeg; callers run it on the thread pool.
    static QByteArray process(const QByteArray& bytes);
};

} // namespace vellumora
