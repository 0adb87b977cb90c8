/*
 * Drives the onboarding tour: it keeps the index of the shown slide, builds the slides in the
 * palette of the current theme and leaves for the library at the end. Buttons, dots and swipes all
 * end in pageChanged(), the one place that changes the index, so its range check covers every
 * path. The slides are built anew on each read, and slidesChanged tells the view to read them
 * again.
 */
#include "ui/shell/tour/onboarding_tour_controller.h"

#include "providers/theme_provider.h"
#include "services/wizard_service.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"

namespace vellumora {

OnboardingTourController::OnboardingTourController(PreferenceStore& prefs,
                                                   const ThemeProvider& settings, AppRouter& router,
                                                   QObject* parent)
    : QObject(parent), prefs_(prefs), settings_(settings), router_(&router)
{
    connect(&settings, &ThemeProvider::changed, this, &OnboardingTourController::slidesChanged);
}

std::vector<TourSlide> OnboardingTourController::slidesFor(const QString& themeStyle)
{
    const bool dark = themeStyle == QLatin1String("dark");
    auto color = [](QRgb rgb) { return QColor::fromRgba(rgb); };
    // The number of entries must equal kTotalPages: current() looks up any index below that
    // constant, and at() throws when the list is shorter.
    return {
        {QStringLiteral("auto_stories"), color(dark ? 0xFF06B6D4 : 0xFF6366F1),
         color(dark ? 0xFF0891B2 : 0xFF8B5CF6), QStringLiteral("onboarding_welcome_title"),
         QStringLiteral("onboarding_welcome_desc")},
        {QStringLiteral("library_books"), color(dark ? 0xFF0891B2 : 0xFF10B981),
         color(dark ? 0xFF0E7490 : 0xFF059669), QStringLiteral("onboarding_books_title"),
         QStringLiteral("onboarding_books_desc")},
        {QStringLiteral("cloud_sync"), color(dark ? 0xFF22D3EE : 0xFFF59E0B),
         color(dark ? 0xFF06B6D4 : 0xFFD97706), QStringLiteral("onboarding_network_title"),
         QStringLiteral("onboarding_network_desc")},
    };
}

QString OnboardingTourController::counterText() const
{
    // The index counts from 0 and the text from 1, so the first slide reads "1 / 3".
    return QStringLiteral("%1 / %2").arg(currentIndex_ + 1).arg(kTotalPages);
}

QVariantList OnboardingTourController::slides() const
{
    QVariantList list;
    for (const TourSlide& slide : slidesFor(settings_.themeStyle())) {
        // The map keys are the names the view reads, so a renamed key must change there too.
        // Titles and descriptions travel as translation keys, not as finished text.
        list.append(QVariantMap{{QStringLiteral("icon"), slide.icon},
                                {QStringLiteral("gradientStart"), slide.gradientStart},
                                {QStringLiteral("gradientEnd"), slide.gradientEnd},
                                {QStringLiteral("titleKey"), slide.titleKey},
                                {QStringLiteral("descriptionKey"), slide.descriptionKey}});
    }
    return list;
}

TourSlide OnboardingTourController::current() const
{
    return slidesFor(settings_.themeStyle()).at(std::size_t(currentIndex_));
}

void OnboardingTourController::next()
{
    if (isLast())
        finish();
    else
        goToPage(currentIndex_ + 1);
}

void OnboardingTourController::previous()
{
    if (currentIndex_ > 0)
        goToPage(currentIndex_ - 1);
}

void OnboardingTourController::goToPage(int index)
{
    pageChanged(index);
}

void OnboardingTourController::pageChanged(int index)
{
    // The repeated index matters as much as the range: when the view reports the slide it was just
    // told to show, the call stops here and no signal goes round again.
    if (index < 0 || index >= kTotalPages || index == currentIndex_)
        return;
    currentIndex_ = index;
    emit currentIndexChanged();
    // The slide list is the same, but gradientStart and gradientEnd depend on the index and notify
    // through this signal; without it the background would keep the previous slide's colours.
    emit slidesChanged();
}

QCoro::Task<void> OnboardingTourController::finishTour()
{
    // Started before the navigation but not awaited, so leaving the tour does not wait for the
    // write to end.
    runDetached(WizardService::markOnboardingTourSeen(prefs_));
    if (router_)
        co_await router_->go(QStringLiteral("/books"));
}

void OnboardingTourController::finish()
{
    // Skip and finish pressed together (or twice) navigate once.
    if (finishing_)
        return;
    // Set before the task starts and never cleared, so one controller leaves the tour through here
    // at most once.
    finishing_ = true;
    runDetached(finishTour());
}

} // namespace vellumora
