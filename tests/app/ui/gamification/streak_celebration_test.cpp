// The streak celebration over real preferences: what a call shows and stores, day by day, and
// the milestone sheet's texts.

#include "app/services/app_services_fixture.h"
#include "app/ui/gamification/celebration_fixture.h"

#include "services/preference_store.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/gamification/celebrations/streak_celebration.h"
#include "ui/gamification/overlays/streak_toast_overlay.h"
#include "ui/gamification/progress/streak_sheet_controller.h"

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using Shown = StreakCelebration::Shown;
// The stored form of call()'s default day; the two have to be changed together.
constexpr const char* kDay = "2024-03-05";

// Runs the streak celebration against the fixture's preferences, with a day chosen by the test.
// The overlay layer and the sheet host belong to the fixture, so what one call shows is still
// there for the next unless it is dismissed.
class Streaks : public AppServicesTest
{
protected:
    Shown call(int streak, QDate day = QDate(2024, 3, 5))
    {
        // A new celebration for each call, so it can know about earlier days only through the
        // preferences, as after a restart.
        StreakCelebration streaks({prefs(), c.service, sheets, [day] { return day; }});
        return streaks.showIfNeeded(streak, CelebrationService::Navigator::Page);
    }
    std::optional<QString> lastShown()
    {
        return prefs().getString("streak_celebration_last_shown");
    }
    std::optional<qint64> lastMilestone()
    {
        return prefs().getInt("streak_last_celebrated_milestone");
    }
    StreakSheetController* sheet()
    {
        // Null when the host has no controller or one of another type.
        return qobject_cast<StreakSheetController*>(sheets.controller());
    }

    CelebrationClock c;
    SheetHost sheets;
};

} // namespace

TEST_F(Streaks, ATableOfDaysStreaksAndWhatWasStored)
{
    // The stored fields are what the preferences hold before the call, and `day` and `milestone`
    // what they should hold after it. An empty optional means that the key is absent, which is not
    // the same as 0.
    struct Case
    {
        std::optional<QString> storedDay;
        std::optional<qint64> storedMilestone;
        int streak;
        Shown shown;
        std::optional<QString> day;
        std::optional<qint64> milestone;
    };
    // The rows show these rules: a streak of 0 or less changes nothing, and a day already stored
    // shows nothing. Otherwise the day is stored, even for a streak of 1 that shows nothing. The
    // largest milestone reached counts, 30 for 40 days and 365 for 400. A sheet needs one above
    // the stored milestone, so 7 days after a stored 30 bring just the toast.
    const QString today = kDay;
    // clang-format off
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0, Shown::Nothing, std::nullopt, std::nullopt},
        {"2024-03-04", 7, -3, Shown::Nothing, "2024-03-04", 7},
        {std::nullopt, std::nullopt, 1, Shown::Nothing, today, std::nullopt},
        {std::nullopt, std::nullopt, 40, Shown::Sheet, today, 30},
        {std::nullopt, std::nullopt, 400, Shown::Sheet, today, 365},
        {"2024-03-04", 3, 5, Shown::Toast, today, 3},
        {"2024-03-04", std::nullopt, 3, Shown::Sheet, today, 3},
        {"2024-03-04", 3, 4, Shown::Toast, today, 3},
        {"2024-03-04", 30, 7, Shown::Toast, today, 30},
        {"2024-03-04", 365, 700, Shown::Toast, today, 365},
        {today, std::nullopt, 40, Shown::Nothing, today, std::nullopt},
    };
    // clang-format on
    for (const Case& k : cases) {
        // The preferences last for the whole test, so both keys are cleared to keep one row from
        // deciding the next.
        prefs().remove("streak_celebration_last_shown");
        prefs().remove("streak_last_celebrated_milestone");
        if (k.storedDay)
            prefs().setString("streak_celebration_last_shown", *k.storedDay);
        if (k.storedMilestone)
            prefs().setInt("streak_last_celebrated_milestone", *k.storedMilestone);
        EXPECT_EQ(call(k.streak), k.shown) << k.streak;
        EXPECT_EQ(lastShown(), k.day) << k.streak;
        EXPECT_EQ(lastMilestone(), k.milestone) << k.streak;
    }
}

TEST_F(Streaks, FortyDaysShowTheThirtyDaySheetOnceAndSkipTheSmallerMilestonesForGood)
{
    ASSERT_EQ(call(40), Shown::Sheet);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->property("title").toString(), "[streak_milestone_30]");
    EXPECT_EQ(sheet()->property("daysLine").toString(), "[days_count 40]");
    // The next milestone is 60, and 60 - 40 leaves 20 days.
    EXPECT_EQ(sheet()->property("hint").toString(), "[next_reward_in_days 20]");
    EXPECT_EQ(sheet()->property("hintIcon").toString(), "military_tech");
    EXPECT_EQ(sheet()->property("color").value<QColor>(), QColor("#FFD700"));

    // A second call the same day shows nothing.
    sheets.dismiss();
    // The day stored by the first call stops this one, although the sheet has been dismissed.
    EXPECT_EQ(call(40), Shown::Nothing);
    EXPECT_FALSE(sheets.showing());
    // Tomorrow the toast; 3, 7 and 14 never come.
    EXPECT_EQ(call(41, QDate(2024, 3, 6)), Shown::Toast);
    // The toast is the one overlay in the window's layer; the sheet before it went to the sheet
    // host.
    EXPECT_EQ(c.service.rootLayer().count(), 1);
    // The dates keep pace with the streak: 40 days on 5 March makes 60 on 25 March, which is the
    // next milestone above the stored 30.
    EXPECT_EQ(call(60, QDate(2024, 3, 25)), Shown::Sheet);
    EXPECT_EQ(lastMilestone(), 60);
}

TEST_F(Streaks, TheLastMilestoneSheetSaysTheMaximumIsReached)
{
    ASSERT_EQ(call(400), Shown::Sheet);
    EXPECT_EQ(sheet()->property("title").toString(), "[streak_milestone_365]");
    // No milestone lies beyond 365, so there are no days to count down and the icon is left out.
    EXPECT_EQ(sheet()->property("hint").toString(), "[max_streak_reached]");
    EXPECT_TRUE(sheet()->property("hintIcon").toString().isEmpty());
    // Its confetti follows the same paths on every showing.
    sheet()->layoutParticles({});
    // A copy, because the controller it comes from goes away with the dismissed sheet.
    const auto first = sheet()->particles();
    sheets.dismiss();
    // Both keys have to go: the stored day would block a second showing, and the stored milestone
    // would turn it into a toast.
    prefs().remove("streak_celebration_last_shown");
    prefs().remove("streak_last_celebrated_milestone");
    ASSERT_EQ(call(400), Shown::Sheet);
    sheet()->layoutParticles({});
    // Checked before the loop, which indexes this list by the positions of the first one.
    ASSERT_EQ(sheet()->particles().size(), 20u);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(sheet()->particles()[i].topLeft, first[i].topLeft);
    // The continue button closes the sheet.
    QMetaObject::invokeMethod(sheet(), "close");
    EXPECT_FALSE(sheets.showing());
}

TEST_F(Streaks, AScreenThatWentShowsNothingButTheDayCounts)
{
    StreakCelebration streaks({prefs(), c.service, sheets, [] { return QDate(2024, 3, 5); }});
    // The last argument asks whether the screen is still there. 30 days would bring a sheet, but
    // the answer is false and nothing is shown.
    EXPECT_EQ(streaks.showIfNeeded(30, CelebrationService::Navigator::Page, [] { return false; }),
              Shown::Nothing);
    // The day is stored all the same, so another call on this date would show nothing.
    EXPECT_EQ(lastShown(), QString(kDay));
    // The milestone waits for the next day the dashboard opens.
    EXPECT_EQ(lastMilestone(), std::nullopt);
    EXPECT_FALSE(sheets.showing());
}
