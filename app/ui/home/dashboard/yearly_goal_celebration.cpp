/*
 * Decides after a load whether a reached goal is still to be celebrated this year, marks the year
 * in the preference store and starts a timer that calls the show callback.
 */
#include "ui/home/dashboard/yearly_goal_celebration.h"

#include "services/preference_store.h"

#include <QDebug>

#include <limits>

namespace vellumora {

YearlyGoalCelebration::YearlyGoalCelebration(PreferenceStore& prefs, TimerScheduler& timers,
                                             Show show)
    : prefs_(prefs), timers_(timers), show_(std::move(show))
{
}

YearlyGoalCelebration::~YearlyGoalCelebration()
{
    // The timer's callback uses this object, so it must not fire after the object is gone.
    if (pending_)
        timers_.cancel(*pending_);
}

void YearlyGoalCelebration::check(std::int64_t goal, std::int64_t progress, int year,
                                  const QString& message)
{
    if (celebrated_ || goal <= 0 || progress < goal)
        return;
    const QString key = QString::fromLatin1(kYearKey);
    qint64 stored = 0;
    try {
        stored = prefs_.getInt(key).value_or(0);
    } catch (const std::exception& e) {
        // Only this check writes the key; a value of another kind counts as never celebrated.
        qDebug().noquote() << "Yearly goal: unreadable celebrated year: " << e.what();
    }
    // A missing year reads as 0. With 2024 stored, 2024 stops here and 2025 goes on.
    if (stored >= year)
        return;
    try {
        prefs_.setInt(key, year);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Yearly goal: cannot mark the year as celebrated: " << e.what();
        // Without the mark nothing is shown, and celebrated_ stays false, so the next check tries
        // again.
        return;
    }
    celebrated_ = true;
    const int books = int(std::min<std::int64_t>(progress, std::numeric_limits<int>::max()));
    pending_ = timers_.start(kDelay, [this, books, message] {
        // Cleared first, as the timer has fired and the destructor has nothing left to cancel.
        pending_.reset();
        if (show_)
            show_(books, message);
    });
}

} // namespace vellumora
