/*
 * Chooses the day's streak celebration from the streak length and two stored preferences, the last
 * day shown and the last milestone celebrated. The preferences are written before anything opens,
 * so a repeated call on the same day ends early. A new milestone opens a sheet through the sheet
 * host; otherwise a streak above 1 goes to the celebration service as a toast.
 */
#include "streak_celebration.h"

#include "celebration_service.h"
#include "services/preference_store.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/gamification/progress/streak_sheet_controller.h"

namespace vellumora {

namespace {

QColor rgb(QRgb value)
{
    // This overload ignores the alpha bits, so a plain 0xRRGGBB value gives an opaque colour.
    return QColor::fromRgb(value);
}

} // namespace

StreakCelebration::StreakCelebration(Deps deps) : d_(std::move(deps)) {}

// The table is built once and lives until the program ends, so pointers to its rows stay valid.
// Both searches below rely on its ascending order.
const std::array<StreakMilestone, 7>& StreakCelebration::milestones()
{
    // clang-format off
    static const std::array<StreakMilestone, 7> table = {{
        {3, "streak_milestone_3", "streak_milestone_3_desc", "local_fire_department",
         rgb(0xF59E0B), {rgb(0xF59E0B), rgb(0xD97706)}},
        {7, "streak_milestone_7", "streak_milestone_7_desc", "whatshot",
         rgb(0xEF4444), {rgb(0xEF4444), rgb(0xDC2626)}},
        {14, "streak_milestone_14", "streak_milestone_14_desc", "star",
         rgb(0x8B5CF6), {rgb(0x8B5CF6), rgb(0x7C3AED)}},
        {30, "streak_milestone_30", "streak_milestone_30_desc", "emoji_events",
         rgb(0xFFD700), {rgb(0xFFD700), rgb(0xFFA500)}},
        {60, "streak_milestone_60", "streak_milestone_60_desc", "military_tech",
         rgb(0xC0C0C0), {rgb(0xE8E8E8), rgb(0xC0C0C0)}},
        {100, "streak_milestone_100", "streak_milestone_100_desc", "diamond",
         rgb(0x0EA5E9), {rgb(0x0EA5E9), rgb(0x0284C7)}},
        {365, "streak_milestone_365", "streak_milestone_365_desc", "auto_awesome",
         rgb(0xEC4899), {rgb(0xEC4899), rgb(0xDB2777)}},
    }};
    // clang-format on
    return table;
}

const StreakMilestone* StreakCelebration::milestoneToCelebrate(int streak, int lastCelebrated)
{
    const auto& table = milestones();
    // Searching from the top finds the largest match first: streak 35 with 7 last celebrated gives
    // 30 and passes over 14. With 30 last celebrated the result is null, also for a later streak
    // of 7.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->days <= streak && it->days > lastCelebrated)
            return &*it;
    return nullptr;
}

const StreakMilestone* StreakCelebration::nextMilestone(int streak)
{
    // The comparison is strict, so a streak of exactly 7 gives 14.
    for (const StreakMilestone& m : milestones())
        if (m.days > streak)
            return &m;
    return nullptr;
}

StreakCelebration::Shown StreakCelebration::showIfNeeded(int streak,
                                                         CelebrationService::Navigator navigator,
                                                         const std::function<bool()>& stillShown)
{
    if (streak <= 0)
        return Shown::Nothing;
    const QString today = d_.today().toString(Qt::ISODate);
    if (d_.prefs.getString(QLatin1String(kLastShownKey)) == today)
        return Shown::Nothing;
    // With no stored milestone 0 is used, which lies below every row of the table.
    const qint64 last = d_.prefs.getInt(QLatin1String(kLastMilestoneKey)).value_or(0);
    const StreakMilestone* milestone = milestoneToCelebrate(streak, int(last));
    // The day counts as celebrated whatever follows.
    d_.prefs.setString(QLatin1String(kLastShownKey), today);
    // Returning here still leaves today recorded, so a later call on the same day shows nothing.
    if (stillShown && !stillShown())
        return Shown::Nothing;
    if (milestone) {
        // Stored before the sheet opens. With 7 stored, a streak of 8 on the next day gets the
        // toast.
        d_.prefs.setInt(QLatin1String(kLastMilestoneKey), milestone->days);
        if (stillShown && !stillShown())
            return Shown::Nothing;
        // The callbacks hold the service and the sheet host themselves, not this object, so the
        // sheet may outlive it.
        const CelebrationService& celebrations = d_.celebrations;
        auto* sheet = new StreakSheetController(
            celebrations.clock(), celebrations.translator(),
            [&celebrations](const QString& key, qint64 count) {
                return celebrations.counted(key, count);
            },
            streak, *milestone);
        SheetHost* sheets = &d_.sheets;
        sheet->setClose([sheets] { sheets->dismiss(); });
        sheets->show(StreakSheetController::sheetView(), sheet);
        sheet->start();
        return Shown::Sheet;
    }
    // A streak of 1 shows nothing, though its day has been recorded.
    if (streak > 1) {
        d_.celebrations.showStreakToast(navigator, streak);
        return Shown::Toast;
    }
    return Shown::Nothing;
}

} // namespace vellumora
