#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace vellumora {

class FrameClock;
class OverlayHost;
class TimerScheduler;

// Starts the celebration overlays: every show function puts one overlay on top of its layer and
// returns at once; the overlay plays and takes itself away. Three layers always exist: over the
// window's own stack of pages, over the shell's stack, and over the whole window. A navigator
// layer whose view is not shown falls back to the next one out, the window's layer last, so a
// show never fails in a caller's flow.
class CelebrationService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(vellumora::OverlayHost* rootLayer READ rootLayerPtr CONSTANT)
    Q_PROPERTY(vellumora::OverlayHost* pageLayer READ pageLayerPtr CONSTANT)
    Q_PROPERTY(vellumora::OverlayHost* shellLayer READ shellLayerPtr CONSTANT)
    Q_MOC_INCLUDE("ui/gamification/celebrations/overlay_host.h")

public:
    using Translate = std::function<QString(const QString&)>;
    // The form of a counted text for `count`, "{count}" filled.
    using Count = std::function<QString(const QString& key, qint64 count)>;

    // The stack of pages the caller's screen lives in.
    enum class Navigator { Page, Shell };

    CelebrationService(TimerScheduler& timers, Translate translate, QObject* parent = nullptr);
    ~CelebrationService() override;

    // Frames come from the window once it exists.
    void attachWindow(QQuickWindow* window);
    // Tests and the review tool drive the overlays on a clock of their own.
    void replaceClock(std::unique_ptr<FrameClock> clock);
    // Tests fix the particles: each overlay's generator is seeded from this value onwards.
    void setSeed(std::optional<std::uint32_t> seed) { seed_ = seed; }

    FrameClock& clock() const { return *clock_; }
    TimerScheduler& timers() const { return timers_; }
    const Translate& translator() const { return translate_; }
    // Counted texts come from `count`; without one, from the translator with "{count}" filled.
    void setCounter(Count count) { count_ = std::move(count); }
    QString counted(const QString& key, qint64 count) const;
    OverlayHost& rootLayer() const { return *root_; }
    OverlayHost& pageLayer() const { return *page_; }
    OverlayHost& shellLayer() const { return *shell_; }
    // The layer the overlays of a screen on that navigator go to.
    OverlayHost& navigatorLayer(Navigator navigator) const;

    // An unlocked achievement: `name` translated by the caller; the icon defaults to the star
    // badge, the colour to amber.
    void showAchievementPop(Navigator navigator, const QString& name,
                            const QString& icon = QStringLiteral("stars"),
                            const QColor& color = QColor(0xFF, 0xC1, 0x07));
    void showPlusOne(Navigator navigator, const QString& text = QStringLiteral("+1"));
    void showGoalReached(Navigator navigator, int booksRead, const QString& message);
    // Over the whole window.
    void showLevelUp(const QString& tierLabel, int level, const QColor& color, const QString& icon,
                     const QString& trackName);
    void showLevelUpIn(OverlayHost& layer, const QString& tierLabel, int level, const QColor& color,
                       const QString& icon, const QString& trackName);
    // The bibliophile badge over the whole window.
    void showBadgeUnlock(const QString& badgeName, const QString& label);
    void showBadgeUnlockIn(OverlayHost& layer, const QString& picture, const QColor& color,
                           const QString& badgeName, const QString& label);
    // Without a subtitle the pill reads "📖 Book Complete!".
    void showBookComplete(Navigator navigator, const QString& title, int xp,
                          const std::optional<QString>& subtitle = std::nullopt);
    void showStreakToast(Navigator navigator, int streak);

private:
    OverlayHost* rootLayerPtr() const { return root_; }
    OverlayHost* pageLayerPtr() const { return page_; }
    OverlayHost* shellLayerPtr() const { return shell_; }
    std::uint32_t nextSeed();
    QString text(const char* key) const;

    TimerScheduler& timers_;
    Translate translate_;
    Count count_;
    std::unique_ptr<FrameClock> clock_;
    QPointer<QQuickWindow> window_;
    OverlayHost* root_;
    OverlayHost* page_;
    OverlayHost* shell_;
    std::optional<std::uint32_t> seed_;
};

} // namespace vellumora
