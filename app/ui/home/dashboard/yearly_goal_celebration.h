#pragma once

#include "platform/timer_scheduler.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vellumora {

class PreferenceStore;

// The celebration of a reached yearly reading goal, at most once per calendar year on this
// installation: the year is marked as celebrated first, then the overlay follows half a second
// later if its page is still there (this object lives as long as the page's controller).
class YearlyGoalCelebration
{
public:
    static constexpr const char* kYearKey = "yearly_goal_celebrated_year";
    static constexpr std::chrono::milliseconds kDelay{500};

    using Show = std::function<void(int booksRead, const QString& message)>;

    YearlyGoalCelebration(PreferenceStore& prefs, TimerScheduler& timers, Show show);
    ~YearlyGoalCelebration();
    YearlyGoalCelebration(const YearlyGoalCelebration&) = delete;
    YearlyGoalCelebration& operator=(const YearlyGoalCelebration&) = delete;

    // After a load: `goal` and `progress` of this year, `year` the current one. Once this object
    // scheduled a celebration it checks nothing more.
    void check(std::int64_t goal, std::int64_t progress, int year, const QString& message);

    bool celebrated() const { return celebrated_; }

private:
    PreferenceStore& prefs_;
    TimerScheduler& timers_;
    Show show_;
    bool celebrated_ = false;
    std::optional<TimerScheduler::Id> pending_;
};

} // namespace vellumora
