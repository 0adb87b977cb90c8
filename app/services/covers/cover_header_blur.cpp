/*
 * Turns a book cover into a small blurred, darkened JPEG and answers with that file's address. The
 * key is hashed into a file name, and an existing file is used as it stands. Otherwise the cover
 * is downloaded in the coroutine or read on the thread pool, where it is also decoded small,
 * blurred by repeated box passes and saved. The box passes work on 32-bit pixels, so their callers
 * convert the image first.
 */
#include "services/covers/cover_header_blur.h"

#include "services/http/http_response.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vellumora {

namespace {

// One pass of a running-sum box blur along rows (`horizontal`) or columns, edges clamped.
void boxPass(QImage& image, int radius, bool horizontal)
{
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    // Results are written back in place, so the sums read from this untouched copy of the row or
    // column.
    std::vector<QRgb> line(length);
    const int window = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[l];
        };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        int r = 0, g = 0, b = 0;
        // The first window is centred on pixel 0. Places beyond an edge repeat the edge pixel, so
        // the divisor stays the full window: 13 pixels at a radius of 6.
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = line[std::clamp(i, 0, length - 1)];
            r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            at(i) = qRgb(r / window, g / window, b / window);
            // One step on, one pixel leaves the window and one enters, so the cost per pixel does
            // not grow with the radius.
            const QRgb out = line[std::clamp(i - radius, 0, length - 1)];
            const QRgb in = line[std::clamp(i + radius + 1, 0, length - 1)];
            r += qRed(in) - qRed(out), g += qGreen(in) - qGreen(out), b += qBlue(in) - qBlue(out);
        }
    }
}

// The radii of three box passes whose sum comes closest to a Gaussian of `sigma`: the widths
// are two odd neighbours, as many of the smaller as make the variances add up.
std::array<int, 3> boxRadiiFor(double sigma)
{
    // A sigma of 2 gives an ideal width of about 4.1. That floors to 4, drops to the odd 3, and
    // the wider box is 5; 1.5 rounds to 2 narrow passes, hence radii 1, 1 and 2.
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double smaller =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) /
        (-4.0 * lower - 4);
    const int count = static_cast<int>(std::lround(smaller));
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < count ? lower : upper) - 1) / 2;
    return radii;
}

} // namespace

CoverHeaderBlur::CoverHeaderBlur(QString folder, HttpClient client)
    : folder_(std::move(folder)), client_(std::move(client))
{
}

QString CoverHeaderBlur::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/header_backdrops");
}

QImage CoverHeaderBlur::render(const QImage& cover)
{
    if (cover.isNull())
        return {};
    QImage image =
        cover.scaledToWidth(kWidth, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    // Three box passes each way come close to a Gaussian.
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(image, kRadius, true);
        boxPass(image, kRadius, false);
    }
    QPainter painter(&image);
    // An alpha of 102 out of 255 is 40 %, which takes white from 255 down to 153.
    painter.fillRect(image.rect(), QColor(0, 0, 0, 102));
    return image;
}

QImage CoverHeaderBlur::blurred(const QImage& image, double sigma)
{
    if (image.isNull() || !(sigma >= 0.5))
        return image;
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (const int radius : boxRadiiFor(sigma)) {
        // Small sigmas yield passes of radius 0, which change nothing: a sigma of 1 gives 0, 0 and
        // 1.
        if (radius <= 0)
            continue;
        boxPass(out, radius, true);
        boxPass(out, radius, false);
    }
    return out;
}

QImage CoverHeaderBlur::renderBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Decoding at a fraction of the size is enough for a blur.
    const QSize size = reader.size();
    // A picture of 1200 by 1800 is read at 240 by 360, which leaves render twice the final width
    // to smooth down from.
    if (size.isValid() && size.width() > kWidth * 2)
        reader.setScaledSize(
            QSize(kWidth * 2, std::max(1, size.height() * kWidth * 2 / size.width())));
    return render(reader.read());
}

QCoro::Task<std::optional<QString>> CoverHeaderBlur::backdropFor(QString coverAddress, QString key)
{
    // Hashing gives a file name of fixed length whatever characters the key holds. The file is not
    // compared with the cover again, so a changed cover needs a new key.
    const QString name = QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString target = folder_ + '/' + name + QStringLiteral(".jpg");
    QByteArray downloaded;
    const bool network = coverAddress.startsWith(QLatin1String("http"));
    if (network && !QFileInfo::exists(target)) {
        try {
            HttpRequest request = HttpRequest::make("GET", coverAddress);
            request.responseType = HttpResponseType::Bytes;
            request.maxResponseBytes = 20 * 1024 * 1024;
            const HttpResponse response = co_await client_.send(request);
            downloaded = response.bytes;
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
    }
    // Reading a cover file, rendering and writing the backdrop all happen on the thread pool.
    QFuture<bool> making = QtConcurrent::run(
        [network, coverAddress, folder = folder_, target, downloaded = std::move(downloaded)] {
            // For a local cover this is the first look for the file; for a network one it repeats
            // the check made before the download.
            if (QFileInfo::exists(target))
                return true;
            QByteArray bytes = downloaded;
            if (!network) {
                QFile file(coverAddress);
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                bytes = file.readAll();
            }
            const QImage image = renderBytes(bytes);
            // The order matters: bytes that do not decode leave neither folder nor file behind.
            return !image.isNull() && QDir().mkpath(folder) && image.save(target, "jpeg", 80);
        });
    const bool made = co_await making;
    if (!made)
        co_return std::nullopt;
    co_return QUrl::fromLocalFile(target).toString();
}

} // namespace vellumora
