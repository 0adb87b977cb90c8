#pragma once

#include <QString>
#include <QVariantList>

#include <array>

namespace vellumora {

// The appearance group's rules: the five text sizes the slider offers and the theme tiles.
namespace settings_appearance {

inline constexpr std::array<double, 5> kTextSizeSteps = {0.85, 1.0, 1.15, 1.3, 1.4};

// The step nearest to a stored factor; on a tie the smaller step (1.075 → 1.0).
int nearestTextSizeStep(double factor);
// `text_size_small`, `text_size_default` or `text_size_large`.
QString textSizeLabelKey(int step);
// The factor a slider position stores (positions outside 0..4 take the nearest end).
double textSizeOfStep(int step);

// One tile per registered theme, in registration order: {id, nameKey, top, bottom, accent,
// selected}; `selected` compares the stored theme id, so an unknown id selects none.
QVariantList themeTiles(const QString& storedThemeId);

} // namespace settings_appearance
} // namespace vellumora
