#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

namespace vellumora {

// Our own vector pictures for the views: "image://badge/<index>?size=n" draws the status
// badge of that index n pixels square, "&grey=1" in greyscale for a badge not yet earned;
// "image://badge/mascot?size=n" draws the mascot. Without a size the requested size is used.
// Drawn images are kept per picture and size, so a card that comes back draws nothing again.
// Safe to call from the image loading threads.
class BadgeImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char* kName = "badge";
    static constexpr int kDefaultSize = 128;
    static constexpr int kMaxSize = 1024;

    BadgeImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The picture of an id as the views get it; a null image for an unknown id.
    static QImage image(const QString& id, const QSize& requestedSize = {});
    // Greyscale by luminance (0.2126 R, 0.7152 G, 0.0722 B), alpha kept.
    static QImage greyed(const QImage& image);
    // Registers a provider under kName on the engine.
    static void install(QQmlEngine& engine);
    // Drops every drawn image (tests and benchmarks measure cold drawing).
    static void clearCache();
};

} // namespace vellumora
