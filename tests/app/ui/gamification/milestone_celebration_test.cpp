// The milestone celebration: which tracks rose, the badge index of four levels, and the queue of
// overlays 4,300 ms apart over the window, dropped when the window's layer goes.

#include "app/ui/gamification/celebration_fixture.h"

#include "ui/gamification/celebrations/book_celebrations.h"
#include "ui/gamification/celebrations/milestone_celebration.h"
#include "ui/gamification/overlays/badge_unlock_overlay.h"
#include "ui/gamification/overlays/level_up_overlay.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using T = GamificationTrack;

// Names the four tracks explicitly, since a track left out of a snapshot counts as level 0.
LevelSnapshot all(std::int64_t level)
{
    return {{T::Collector, level}, {T::Reader, level}, {T::Lender, level}, {T::Cataloguer, level}};
}

// What the window's layer showed, and when: "level-up <track name> <level>" or "badge <name>".
class ShownOverlays : public QObject
{
public:
    // Listens to the layer's row insertions and writes one line for an insertion, stamped with the
    // test clock's time. Being a QObject, it serves as the connection's receiver, so the
    // connection ends with it. It keeps a reference to the clock and has to be declared after it.
    ShownOverlays(CelebrationClock& c) : c_(c)
    {
        connect(&c.service.rootLayer(), &OverlayHost::rowsInserted, this,
                [this](const QModelIndex&, int first, int) {
                    // Reads just the first inserted row, which fits a queue that adds one overlay
                    // at a time.
                    QObject* o = c_.service.rootLayer().at(first);
                    QString what;
                    // The overlay's type decides the wording; an overlay of another type would
                    // leave `what` empty and show up as a bare time.
                    if (auto* up = qobject_cast<LevelUpOverlay*>(o))
                        what = "level-up " + up->property("trackName").toString() + " " +
                               up->property("level").toString();
                    else if (auto* badge = qobject_cast<BadgeUnlockOverlay*>(o))
                        what = "badge " + badge->property("badgeName").toString() + " " +
                               badge->property("color").value<QColor>().name();
                    entries << what + " @" + QString::number(c_.clock->nowMs());
                });
    }
    QStringList entries;

private:
    CelebrationClock& c_;
};

} // namespace

TEST(MilestoneRules, DiffAndBadgeIndexFollowTheLevels)
{
    using Ups = std::vector<TrackLevelUp>;
    struct Case
    {
        LevelSnapshot before;
        LevelSnapshot after;
        Ups risen;
    };
    // In the first row the lender is missing before and at 1 after, so it counts as risen from 0,
    // while the reader stays at 2 and is left out. The risen tracks are listed in track order.
    const Case cases[] = {
        {{{T::Collector, 1}, {T::Reader, 2}},
         {{T::Collector, 2}, {T::Reader, 2}, {T::Lender, 1}},
         Ups{{T::Collector, 2}, {T::Lender, 1}}},
        // Several steps at once: one entry with the final level; a fall adds nothing.
        {{{T::Reader, 1}, {T::Lender, 4}}, {{T::Reader, 4}, {T::Lender, 2}}, Ups{{T::Reader, 4}}},
        {all(2), all(3),
         Ups{{T::Collector, 3}, {T::Reader, 3}, {T::Lender, 3}, {T::Cataloguer, 3}}},
        {all(3), all(3), Ups{}},
        {{}, {{T::Cataloguer, 1}}, Ups{{T::Cataloguer, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MilestoneCelebration::diff(c.before, c.after), c.risen);

    EXPECT_EQ(MilestoneCelebration::statusBadgeIndex({}), 0);
    EXPECT_EQ(MilestoneCelebration::statusBadgeIndex({{T::Reader, 1}}), 0);
    // One track at 2 is enough for index 1, although the other three count as 0. Index 2 needs the
    // lowest track to rise as well, as the rows below show.
    EXPECT_EQ(MilestoneCelebration::statusBadgeIndex({{T::Reader, 2}}), 1);
    // A missing track counts as 0, so the lowest is 0.
    EXPECT_EQ(
        MilestoneCelebration::statusBadgeIndex({{T::Collector, 9}, {T::Reader, 9}, {T::Lender, 9}}),
        1);
    EXPECT_EQ(MilestoneCelebration::statusBadgeIndex(all(3)), 2);
    EXPECT_EQ(MilestoneCelebration::statusBadgeIndex(all(5)), 3);
}

TEST(MilestoneQueue, RisenTracksPlayInOrder4300MsApartWithoutABadgeWhenItStays)
{
    CelebrationClock c;
    ShownOverlays shown(c);
    // The brackets show in the entries that a track's name went through the translator.
    MilestoneCelebration milestones(c.service, [](const QString& k) { return "[" + k + "]"; });
    // The highest level is 2 before and after and the cataloguer is still at 0, so the badge index
    // stays 1 and no badge joins the queue.
    milestones.play({{T::Collector, 1}, {T::Reader, 2}},
                    {{T::Collector, 2}, {T::Reader, 2}, {T::Lender, 1}});
    // Long enough for a third overlay at 8600 to show itself if one had been queued.
    c.run(10000, 100);
    EXPECT_EQ(shown.entries,
              QStringList({"level-up [track_collector] 2 @0", "level-up [track_lender] 1 @4300"}));
}

TEST(MilestoneQueue, AllTracksRisingEarnTheBibliophileBadgeLast)
{
    CelebrationClock c;
    ShownOverlays shown(c);
    MilestoneCelebration milestones(c.service, [](const QString& k) { return "[" + k + "]"; });
    // The index goes from 1 to 2, so a badge follows the four level-ups: four gaps of 4300 ms put
    // it at 17200, within the 20000 run below.
    milestones.play(all(2), all(3));
    c.run(20000, 100);
    EXPECT_EQ(
        shown.entries,
        QStringList({"level-up [track_collector] 3 @0", "level-up [track_reader] 3 @4300",
                     "level-up [track_lender] 3 @8600", "level-up [track_cataloguer] 3 @12900",
                     "badge [level_bibliophile] #ff9800 @17200"}));
}

TEST(MilestoneQueue, TheRestIsDroppedWhenTheWindowGoes)
{
    CelebrationClock c;
    ShownOverlays shown(c);
    // Mounted explicitly, because the test depends on the unmount that follows.
    c.service.rootLayer().mount();
    MilestoneCelebration milestones(c.service, [](const QString& k) { return k; });
    milestones.play(all(2), all(3));
    // 5000 ms covers the overlays at 0 and 4300 and stops before the one due at 8600.
    c.run(5000, 100);
    EXPECT_EQ(shown.entries.size(), 2);
    c.service.rootLayer().unmount(); // the window closed
    EXPECT_EQ(c.service.rootLayer().count(), 0);
    // Runs past 17200, when the last of the dropped overlays would have been due.
    c.run(20000, 100);
    EXPECT_EQ(shown.entries.size(), 2);
    // No event loop runs here to carry out deferred deletions, so they are delivered by hand.
    // Overlays waiting for deletion could otherwise still hold timers when the count is taken.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(c.timers.pendingCount(), 0u);
}

TEST(MilestoneQueue, TheBookFlowsCelebrateNothingWithoutASnapshot)
{
    CelebrationClock c;
    OverlayBookCelebrations celebrations(c.service, false, [](const QString& k) { return k; });
    const std::optional<QVariant> before = celebrations.snapshot();
    EXPECT_FALSE(before.has_value());
    // An empty snapshot and a value of the wrong type are both ignored: nothing is shown and no
    // timer is started.
    celebrations.celebrate(before);
    celebrations.celebrate(QVariant(1)); // not a snapshot of levels
    c.run(10000, 100);
    EXPECT_EQ(c.service.rootLayer().count(), 0);
    EXPECT_EQ(c.timers.pendingCount(), 0u);
    // Given a snapshot and the levels after, the flow plays what rose.
    MilestoneCelebration later(
        c.service, [](const QString& k) { return k; },
        [] { return std::optional<LevelSnapshot>(all(1)); });
    // Against an empty snapshot the four tracks all rise to 1. The clock is not run, so just the
    // first overlay is up and the rest wait.
    later.celebrate(LevelSnapshot{});
    EXPECT_EQ(c.service.rootLayer().count(), 1);
}
