#pragma once

#include "celebration_service.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace vellumora {

class PreferenceStore;
class SheetHost;
class TimerScheduler;

// A streak length worth a celebration sheet.
struct StreakMilestone
{
    int days;
    const char* titleKey;
    const char* descriptionKey;
    const char* icon;
    QColor color;
    std::array<QColor, 2> gradient;
};

// The reading streak, celebrated at most once per calendar day when the dashboard opens: the
// sheet on a day the streak passed a new milestone, else the toast from two days on. The day and
// the highest milestone celebrated live in the preferences.
class StreakCelebration
{
public:
    static constexpr const char* kLastShownKey = "streak_celebration_last_shown";
    static constexpr const char* kLastMilestoneKey = "streak_last_celebrated_milestone";

    enum class Shown { Nothing, Toast, Sheet };

    struct Deps
    {
        PreferenceStore& prefs;
        CelebrationService& celebrations;
        SheetHost& sheets;
        std::function<QDate()> today;
    };

    explicit StreakCelebration(Deps deps);

    // Ascending by days: 3, 7, 14, 30, 60, 100, 365.
    static const std::array<StreakMilestone, 7>& milestones();
    // The largest milestone the streak reached that is above the last one celebrated.
    static const StreakMilestone* milestoneToCelebrate(int streak, int lastCelebrated);
    // The first milestone above the streak; none from 365 days on.
    static const StreakMilestone* nextMilestone(int streak);

    // Decides and starts the toast (in the layer of `navigator`) or the sheet; `stillShown` says
    // whether the calling screen is still there (nothing opens once it is gone). Preference
    // failures propagate.
    Shown
    showIfNeeded(int streak,
                 CelebrationService::Navigator navigator = CelebrationService::Navigator::Shell,
                 const std::function<bool()>& stillShown = {});

private:
    Deps d_;
};

} // namespace vellumora
