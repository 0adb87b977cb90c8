/*
 * Converts between the stored text factor and the slider's steps, picks a label key for a step,
 * and turns the theme registry into a list of maps. No state is kept between calls. A stored
 * factor goes through nearestTextSizeStep, and the step it returns is a valid input for the label
 * and factor functions.
 */
#include "ui/settings/appearance/settings_appearance.h"

#include "ui/theme/theme_registry.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace vellumora::settings_appearance {

namespace {
// Without this margin, binary rounding of the decimal steps could decide a tie: for 1.075, steps 1
// and 2 both lie about 0.075 away.
constexpr double kTieTolerance = 1e-9;
} // namespace

int nearestTextSizeStep(double factor)
{
    int best = 0;
    double bestDistance = std::abs(kTextSizeSteps[0] - factor);
    for (int step = 1; step < int(kTextSizeSteps.size()); ++step) {
        const double distance = std::abs(kTextSizeSteps[std::size_t(step)] - factor);
        // Strictly nearer only: a tie (up to rounding of the decimal steps) keeps the smaller.
        if (distance < bestDistance - kTieTolerance) {
            best = step;
            bestDistance = distance;
        }
    }
    return best;
}

QString textSizeLabelKey(int step)
{
    if (step <= 0)
        return QStringLiteral("text_size_small");
    if (step == 1)
        return QStringLiteral("text_size_default");
    // Steps 2, 3 and 4 share this key.
    return QStringLiteral("text_size_large");
}

double textSizeOfStep(int step)
{
    // The clamp comes before the cast because -1 as a size_t would index far outside the array; -1
    // gives 0.85 and 7 gives 1.4.
    return kTextSizeSteps[std::size_t(std::clamp(step, 0, int(kTextSizeSteps.size()) - 1))];
}

QVariantList themeTiles(const QString& storedThemeId)
{
    ThemeRegistry::initialize();
    QVariantList tiles;
    for (const auto& theme : ThemeRegistry::all()) {
        // fromRgba keeps the alpha channel, which QColor's plain QRgb constructor ignores.
        const QColor top = QColor::fromRgba(theme->previewBackgroundColor());
        const QColor accent = QColor::fromRgba(theme->previewAccentColor());
        tiles.append(
            QVariantMap{{QStringLiteral("id"), theme->id()},
                        {QStringLiteral("nameKey"), QStringLiteral("theme_") + theme->id()},
                        {QStringLiteral("top"), top},
                        {QStringLiteral("bottom"), accent},
                        {QStringLiteral("accent"), accent},
                        {QStringLiteral("selected"), theme->id() == storedThemeId}});
    }
    return tiles;
}

} // namespace vellumora::settings_appearance
