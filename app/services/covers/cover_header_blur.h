#pragma once

#include "services/http/http_client.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace vellumora {

// The blurred, darkened backdrop of a book page's header, made once per cover version on the
// thread pool and kept as a small file: the view only stretches a finished picture.
class CoverHeaderBlur
{
public:
    // Width of the stored backdrop; the view scales it up, which the blur hides.
    static constexpr int kWidth = 120;
    // The blur's reach at the stored width (a Gaussian of 20 over the full header).
    static constexpr int kRadius = 6;

    explicit CoverHeaderBlur(QString folder = defaultFolder(), HttpClient client = HttpClient());

    static QString defaultFolder();

    // The cover fitted to the backdrop's width, blurred and veiled with 40 % black.
    static QImage render(const QImage& cover);
    // The image blurred as by a Gaussian of `sigma` pixels (three box passes each way), edges
    // clamped; opaque. The image itself for a sigma below 0.5.
    static QImage blurred(const QImage& image, double sigma);
    // Decodes (at a fraction of the size) and renders; a null image when the bytes are no picture.
    static QImage renderBytes(const QByteArray& bytes);

    // The address of the backdrop file for `coverAddress` (a file path or an http address),
    // written under `key` the first time; none when the cover cannot be read.
    QCoro::Task<std::optional<QString>> backdropFor(QString coverAddress, QString key);

private:
    QString folder_;
    HttpClient client_;
};

} // namespace vellumora
