#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace vellumora {

// QR codes: encoding a text into modules, drawing them at a whole number of pixels per module,
// and reading the codes a picture holds.
class QrCode
{
public:
    // A whole module count per pixel keeps every module edge sharp; below 3 pixels a long link is
    // no longer read reliably from a screen.
    static constexpr int kMinModulePixels = 3;
    // White border around the modules, in modules.
    static constexpr int kQuietModules = 2;

    QrCode() = default;

    // Medium error correction, byte mode (UTF-8). An empty code for an empty text or a text too
    // long for any QR version.
    static QrCode encode(const QString& text);

    bool isEmpty() const { return size_ == 0; }
    // Modules per side, quiet zone excluded.
    int size() const { return size_; }
    bool dark(int x, int y) const { return modules_[std::size_t(y) * size_ + x]; }

    // The pixels per module for a square of `side` pixels: as many as fit, never fewer than
    // kMinModulePixels.
    int modulePixels(int side) const;
    // The side in pixels for a square of at least `side` pixels (grows when the code needs it).
    int sideFor(int side) const;
    // The code in black on white, quiet zone included, `modulePixels` per module (8-bit grey).
    QImage render(int modulePixels) const;

    // The texts of the QR codes found in `image` (any format; read in grey). Runs anywhere;
    // never throws.
    static QStringList decode(const QImage& image);

private:
    int size_ = 0;
    std::vector<bool> modules_;
};

} // namespace vellumora
