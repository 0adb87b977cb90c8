#pragma once

#include "ui/gamification/progress/gamification_tables.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vellumora {

class CelebrationService;
class OverlayHost;
class TimerScheduler;

// The level of each track; a missing track counts as level 0.
using LevelSnapshot = std::map<GamificationTrack, std::int64_t>;

struct TrackLevelUp
{
    GamificationTrack track;
    std::int64_t level;
    bool operator==(const TrackLevelUp&) const = default;
};

// Celebrates, after a change to the catalogue or a loan, each track whose level rose and a newly
// earned status badge: level-up overlays, then the badge, 4,300 ms apart over the whole window.
// The queue is dropped when the window's layer goes.
class MilestoneCelebration
{
public:
    static constexpr int kSpacingMs = 4300;

    using Translate = std::function<QString(const QString&)>;
    // The levels after the change; none: nothing to compare.
    using Snapshot = std::function<std::optional<LevelSnapshot>()>;

    MilestoneCelebration(CelebrationService& celebrations, Translate translate,
                         Snapshot snapshot = &MilestoneCelebration::snapshot);

    // The levels before a change. The core reports no levels to compare, so there is none.
    static std::optional<LevelSnapshot> snapshot() { return std::nullopt; }
    // The tracks whose level rose, in track order, with their new levels.
    static std::vector<TrackLevelUp> diff(const LevelSnapshot& before, const LevelSnapshot& after);
    // The badge index of the four levels: 3 when the lowest is 5 or more, 2 when it is 3 or
    // more, 1 when the highest is 2 or more, else 0.
    static int statusBadgeIndex(const LevelSnapshot& levels);

    // Returns at once; with a snapshot, compares it with the levels now and plays the queue.
    void celebrate(const std::optional<LevelSnapshot>& before);
    // The queue for two snapshots, played from now (texts resolved at once).
    void play(const LevelSnapshot& before, const LevelSnapshot& after);

private:
    CelebrationService& celebrations_;
    Translate translate_;
    Snapshot after_;
};

} // namespace vellumora

Q_DECLARE_METATYPE(vellumora::LevelSnapshot)
