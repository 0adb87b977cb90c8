/*
 * Turns the rises between two level snapshots into a timed run of overlays on the window's layer.
 * The later snapshot comes from a function given at construction; both are then compared, and each
 * rise becomes a closure holding its finished texts and colours. A queue object parented to the
 * layer plays the closures one by one on the timer scheduler. From then on it needs only the
 * service, the layer and the scheduler, so the object that started it may go earlier.
 */
#include "milestone_celebration.h"

#include "celebration_service.h"
#include "overlay_host.h"
#include "platform/timer_scheduler.h"

#include <QObject>

#include <algorithm>
#include <memory>

namespace vellumora {

namespace {

std::int64_t levelOf(const LevelSnapshot& levels, GamificationTrack track)
{
    const auto it = levels.find(track);
    return it == levels.end() ? 0 : it->second;
}

// One celebration's queue: plays its entries 4,300 ms apart while the window's layer is there,
// and goes with the first entry that finds it gone (or when the layer says it went).
class MilestoneQueue : public QObject
{
public:
    MilestoneQueue(OverlayHost& layer, TimerScheduler& timers,
                   std::vector<std::function<void()>> entries)
        : layer_(&layer), timers_(timers), entries_(std::move(entries))
    {
        // Both signals are needed: the layer's destructor does not emit unmounted, so a layer
        // destroyed while still mounted is noticed only through destroyed.
        connect(&layer, &OverlayHost::unmounted, this, &MilestoneQueue::drop);
        connect(&layer, &QObject::destroyed, this, &MilestoneQueue::drop);
    }
    ~MilestoneQueue() override
    {
        // The layer may delete this queue as its child while a timer waits, and the timer's
        // callback holds a bare this.
        if (pending_)
            timers_.cancel(*pending_);
    }

    void playNext()
    {
        // The timer that led here has fired, so its id is forgotten before drop could try to
        // cancel it.
        pending_.reset();
        if (!layer_ || next_ >= entries_.size()) {
            drop();
            return;
        }
        entries_[next_++]();
        // The queue goes as soon as the last entry has started, without another wait: with two
        // entries they start at 0 and 4,300 ms, and drop follows the second at once.
        if (next_ >= entries_.size()) {
            drop();
            return;
        }
        pending_ = timers_.start(std::chrono::milliseconds(MilestoneCelebration::kSpacingMs),
                                 [this] { playNext(); });
    }

private:
    void drop()
    {
        if (pending_)
            timers_.cancel(*pending_);
        pending_.reset();
        entries_.clear();
        // Deletion is deferred because drop runs inside playNext or a signal of the layer. A
        // second call before then finds nothing pending and no entries.
        deleteLater();
    }

    QPointer<OverlayHost> layer_;
    TimerScheduler& timers_;
    std::vector<std::function<void()>> entries_;
    std::size_t next_ = 0;
    std::optional<TimerScheduler::Id> pending_;
};

} // namespace

MilestoneCelebration::MilestoneCelebration(CelebrationService& celebrations, Translate translate,
                                           Snapshot snapshot)
    : celebrations_(celebrations), translate_(std::move(translate)), after_(std::move(snapshot))
{
}

std::vector<TrackLevelUp> MilestoneCelebration::diff(const LevelSnapshot& before,
                                                     const LevelSnapshot& after)
{
    std::vector<TrackLevelUp> risen;
    // Walking the table instead of the map gives the result its track order. A track that rises
    // from 1 to 3 yields one entry with level 3, and a fall yields none.
    for (const gamification::TrackInfo& info : gamification::tracks()) {
        const std::int64_t now = levelOf(after, info.track);
        if (now > levelOf(before, info.track))
            risen.push_back({info.track, now});
    }
    return risen;
}

int MilestoneCelebration::statusBadgeIndex(const LevelSnapshot& levels)
{
    // Any track's level serves as the start for both bounds. Levels 5, 3, 4, 3 give a lowest of 3
    // and so index 2; levels 2, 0, 0, 0 give index 1 through the highest.
    std::int64_t lowest = levelOf(levels, GamificationTrack::Collector);
    std::int64_t highest = lowest;
    for (const gamification::TrackInfo& info : gamification::tracks()) {
        lowest = std::min(lowest, levelOf(levels, info.track));
        highest = std::max(highest, levelOf(levels, info.track));
    }
    if (lowest >= 5)
        return 3;
    if (lowest >= 3)
        return 2;
    if (highest >= 2)
        return 1;
    return 0;
}

void MilestoneCelebration::celebrate(const std::optional<LevelSnapshot>& before)
{
    // An empty std::function would throw when called, so it is tested along with the earlier
    // snapshot.
    if (!before || !after_)
        return;
    const std::optional<LevelSnapshot> after = after_();
    if (!after)
        return;
    play(*before, *after);
}

void MilestoneCelebration::play(const LevelSnapshot& before, const LevelSnapshot& after)
{
    // Everything the overlays show is resolved now: the calling screen may be gone when they
    // play.
    CelebrationService* service = &celebrations_;
    OverlayHost* layer = &celebrations_.rootLayer();
    const QStringList tiers = gamification::trackTierNames(translate_);
    std::vector<std::function<void()>> entries;
    for (const TrackLevelUp& up : diff(before, after)) {
        // The enum value is the index here, so the table must list the tracks in enum order.
        const auto& info = gamification::tracks()[std::size_t(up.track)];
        const QString label = gamification::trackLevelLabel(up.level, tiers);
        const QColor color = gamification::levelColor(up.level);
        const QString name = translate_(QLatin1String(info.nameKey));
        const QString icon = QLatin1String(info.icon);
        const int level = int(up.level);
        entries.push_back([service, layer, label, level, color, icon, name] {
            service->showLevelUpIn(*layer, label, level, color, icon, name);
        });
    }
    const int oldBadge = statusBadgeIndex(before);
    const int newBadge = statusBadgeIndex(after);
    // Only the badge finally reached is shown: going from index 0 to 2 announces 2 and leaves out
    // 1.
    if (oldBadge < newBadge) {
        const gamification::BadgeInfo& badge = gamification::getBadgeInfo(newBadge);
        const QString picture = QLatin1String(badge.asset);
        const QColor color = QColor::fromRgb(badge.color);
        const QString name = translate_(QLatin1String(badge.nameKey));
        const QString label = translate_(QStringLiteral("new_badge_unlocked"));
        entries.push_back([service, layer, picture, color, name, label] {
            service->showBadgeUnlockIn(*layer, picture, color, name, label);
        });
    }
    if (entries.empty())
        return;
    auto* queue = new MilestoneQueue(*layer, celebrations_.timers(), std::move(entries));
    // The parent is set before playing starts, so the layer owns the queue from its first entry
    // on. That entry runs before play returns.
    queue->setParent(layer);
    queue->playNext();
}

} // namespace vellumora
