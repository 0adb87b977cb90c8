#pragma once

#include <QColor>

// The standard palette colours the celebrations name.
namespace vellumora::celebration::colors {

inline const QColor amber{0xFF, 0xC1, 0x07};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor yellow{0xFF, 0xEB, 0x3B};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor green400{0x66, 0xBB, 0x6A};
inline const QColor green600{0x43, 0xA0, 0x47};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor purple{0x9C, 0x27, 0xB0};
inline const QColor pink{0xE9, 0x1E, 0x63};
inline const QColor goldFrom{0xFF, 0xD7, 0x00};
inline const QColor goldTo{0xFF, 0xA5, 0x00};

} // namespace vellumora::celebration::colors

namespace vellumora::celebration {

// Each channel mixed linearly: (1 − t) · first + t · second.
inline QColor blend(const QColor& first, const QColor& second, double t)
{
    return QColor::fromRgbF(float(first.redF() + (second.redF() - first.redF()) * t),
                            float(first.greenF() + (second.greenF() - first.greenF()) * t),
                            float(first.blueF() + (second.blueF() - first.blueF()) * t),
                            float(first.alphaF() + (second.alphaF() - first.alphaF()) * t));
}

// The pulsing flame's gradient at pulse t: top and bottom colours.
inline QColor flameTop(double t)
{
    return blend(QColor(0xFF, 0xD7, 0x00), QColor(0xF5, 0x9E, 0x0B), t);
}
inline QColor flameBottom(double t)
{
    return blend(QColor(0xEF, 0x44, 0x44), QColor(0xDC, 0x26, 0x26), t);
}

} // namespace vellumora::celebration
