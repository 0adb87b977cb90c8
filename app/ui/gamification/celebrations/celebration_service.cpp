/*
 * Builds the celebration overlays and puts each into one of three layers: root, page or shell. The
 * show methods that take a navigator let navigatorLayer() choose a mounted layer, the "In"
 * variants take the layer from the caller, and the plain level-up and badge calls use the root.
 * Every overlay is built on the one shared frame clock, which must therefore live longer than the
 * layers. Texts pass through text() or counted(), and overlays that need randomness draw a seed
 * from nextSeed().
 */
#include "celebration_service.h"

#include "overlay_host.h"
#include "platform/timer_scheduler.h"
#include "ui/gamification/animation/frame_clock.h"
#include "ui/gamification/overlays/achievement_pop_overlay.h"
#include "ui/gamification/overlays/badge_unlock_overlay.h"
#include "ui/gamification/overlays/book_complete_overlay.h"
#include "ui/gamification/overlays/goal_reached_overlay.h"
#include "ui/gamification/overlays/level_up_overlay.h"
#include "ui/gamification/overlays/plus_one_overlay.h"
#include "ui/gamification/overlays/streak_toast_overlay.h"

#include <QQuickWindow>

#include <random>

namespace vellumora {

CelebrationService::CelebrationService(TimerScheduler& timers, Translate translate, QObject* parent)
    : QObject(parent), timers_(timers), translate_(std::move(translate)),
      clock_(std::make_unique<WindowFrameClock>()), root_(new OverlayHost(this)),
      page_(new OverlayHost(this)), shell_(new OverlayHost(this))
{
}

// The layers and their overlays go before the clock they hold.
CelebrationService::~CelebrationService()
{
    // As children of this object the layers would otherwise be deleted by the QObject base, after
    // the members and so after the clock.
    delete shell_;
    delete page_;
    delete root_;
}

void CelebrationService::attachWindow(QQuickWindow* window)
{
    // Remembered whichever clock is in use; only a WindowFrameClock is also attached to the
    // window.
    window_ = window;
    if (auto* frames = dynamic_cast<WindowFrameClock*>(clock_.get()))
        frames->attach(window);
}

// Call this while no overlay is showing, because overlays hold the old clock and it is destroyed
// here. A new WindowFrameClock is not attached to a window already set; that takes another
// attachWindow().
void CelebrationService::replaceClock(std::unique_ptr<FrameClock> clock)
{
    clock_ = std::move(clock);
}

// Falls back outwards: a shell request goes to the page layer when the shell is not mounted, and
// to the root when neither is. The root is returned without a mounted check.
OverlayHost& CelebrationService::navigatorLayer(Navigator navigator) const
{
    if (navigator == Navigator::Shell && shell_->mounted())
        return *shell_;
    if (page_->mounted())
        return *page_;
    return *root_;
}

std::uint32_t CelebrationService::nextSeed()
{
    // A fixed seed makes runs repeatable yet different per overlay: starting from 7, the overlays
    // get 7, 8, 9. Without one, each gets a random seed.
    if (seed_)
        return (*seed_)++;
    return std::random_device{}();
}

QString CelebrationService::text(const char* key) const
{
    // Without a translator the key itself is shown.
    return translate_ ? translate_(QLatin1String(key)) : QLatin1String(key);
}

QString CelebrationService::counted(const QString& key, qint64 count) const
{
    // The counting function, when set, does the whole job, including any plural form. Otherwise
    // "{count} books" with 25 becomes "25 books", and a text without the placeholder stays as it
    // is.
    if (count_)
        return count_(key, count);
    QString text = translate_ ? translate_(key) : key;
    return text.replace(QStringLiteral("{count}"), QString::number(count));
}

void CelebrationService::showAchievementPop(Navigator navigator, const QString& name,
                                            const QString& icon, const QColor& color)
{
    navigatorLayer(navigator).insert(
        new AchievementPopOverlay(*clock_, name, text("achievement_unlocked"), icon, color));
}

void CelebrationService::showPlusOne(Navigator navigator, const QString& text)
{
    // Looked up once, so that the centre is measured on the same layer that receives the pill.
    OverlayHost& layer = navigatorLayer(navigator);
    // The middle of the layer when shown; later resizing does not move the pill.
    const QPointF centre(layer.size().width() / 2, layer.size().height() / 2);
    layer.insert(new PlusOneOverlay(*clock_, text, centre));
}

void CelebrationService::showGoalReached(Navigator navigator, int booksRead, const QString& message)
{
    // Only the count line is translated here; the message arrives ready to show.
    const QString line = counted(QStringLiteral("goal_books_read_this_year"), booksRead);
    navigatorLayer(navigator).insert(new GoalReachedOverlay(*clock_, message, line, nextSeed()));
}

void CelebrationService::showLevelUp(const QString& tierLabel, int level, const QColor& color,
                                     const QString& icon, const QString& trackName)
{
    showLevelUpIn(*root_, tierLabel, level, color, icon, trackName);
}

void CelebrationService::showLevelUpIn(OverlayHost& layer, const QString& tierLabel, int level,
                                       const QColor& color, const QString& icon,
                                       const QString& trackName)
{
    // Only the heading is translated and upper-cased here; the tier label and track name must
    // arrive translated.
    LevelUpOverlay::Texts texts{text("level_up").toUpper(), tierLabel, trackName};
    layer.insert(new LevelUpOverlay(*clock_, std::move(texts), level, color, icon, nextSeed()));
}

void CelebrationService::showBadgeUnlock(const QString& badgeName, const QString& label)
{
    // This short form has a fixed picture and colour; a caller with another badge uses
    // showBadgeUnlockIn().
    showBadgeUnlockIn(*root_, QStringLiteral("assets/images/badges/bibliophile.svg"),
                      QColor(0xFF, 0x98, 0x00), badgeName, label);
}

void CelebrationService::showBadgeUnlockIn(OverlayHost& layer, const QString& picture,
                                           const QColor& color, const QString& badgeName,
                                           const QString& label)
{
    layer.insert(new BadgeUnlockOverlay(*clock_, picture, color, badgeName, label, nextSeed()));
}

void CelebrationService::showBookComplete(Navigator navigator, const QString& title, int xp,
                                          const std::optional<QString>& subtitle)
{
    // The default subtitle stands in only when none is passed; an empty string counts as given and
    // is kept.
    navigatorLayer(navigator).insert(new BookCompleteOverlay(
        *clock_, title, xp, subtitle.value_or(QString::fromUtf8("📖 Book Complete!")), nextSeed()));
}

void CelebrationService::showStreakToast(Navigator navigator, int streak)
{
    const QString headline = counted(QStringLiteral("days_streak_count"), streak);
    // The toast also takes the timer service, unlike the other overlays, and needs no seed.
    navigatorLayer(navigator).insert(
        new StreakToastOverlay(*clock_, timers_, headline, text("keep_it_up")));
}

} // namespace vellumora
