#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <vector>

namespace vellumora {

class AppRouter;
class PreferenceStore;
class ThemeProvider;

// One slide of the tour: its icon, its background from the top-left to the bottom-right corner,
// and the keys of its texts.
struct TourSlide
{
    QString icon;
    QColor gradientStart;
    QColor gradientEnd;
    QString titleKey;
    QString descriptionKey;
};

// The onboarding tour: three slides in a page view with dots. The controller holds the shown
// slide; the view animates its pages to it and reports swipes back. Finishing or skipping
// records that the tour was seen and replaces the location with the library.
class OnboardingTourController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int totalPages READ totalPages CONSTANT)
    Q_PROPERTY(bool isFirst READ isFirst NOTIFY currentIndexChanged)
    Q_PROPERTY(bool isLast READ isLast NOTIFY currentIndexChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY currentIndexChanged)
    Q_PROPERTY(QVariantList slides READ slides NOTIFY slidesChanged)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY slidesChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY slidesChanged)

public:
    OnboardingTourController(PreferenceStore& prefs, const ThemeProvider& settings,
                             AppRouter& router, QObject* parent = nullptr);

    // The slides in the palette of the theme style: "dark" has its own, every other style the
    // light one.
    static std::vector<TourSlide> slidesFor(const QString& themeStyle);

    int currentIndex() const { return currentIndex_; }
    int totalPages() const { return kTotalPages; }
    bool isFirst() const { return currentIndex_ == 0; }
    bool isLast() const { return currentIndex_ == kTotalPages - 1; }
    QString counterText() const;
    QVariantList slides() const;
    QColor gradientStart() const { return current().gradientStart; }
    QColor gradientEnd() const { return current().gradientEnd; }

    // The next slide, or the end of the tour on the last one.
    Q_INVOKABLE void next();
    // The previous slide; nothing on the first.
    Q_INVOKABLE void previous();
    // A slide by its index (the dots); an index outside the tour does nothing.
    Q_INVOKABLE void goToPage(int index);
    // The page view settled on another slide (a swipe or the end of an animation).
    Q_INVOKABLE void pageChanged(int index);
    Q_INVOKABLE void finish();

    // The seen flag is in the preference store before the navigation starts, so the redirect
    // of that navigation already reads it.
    QCoro::Task<void> finishTour();

signals:
    void currentIndexChanged();
    void slidesChanged();

private:
    static constexpr int kTotalPages = 3;

    TourSlide current() const;

    PreferenceStore& prefs_;
    const ThemeProvider& settings_;
    QPointer<AppRouter> router_;
    int currentIndex_ = 0;
    bool finishing_ = false;
};

} // namespace vellumora
