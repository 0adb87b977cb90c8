/*
 * Reads, checks and writes the loan settings as one JSON object under a single key. Reading is
 * forgiving and falls back to a default field by field, whereas writing refuses a value out of
 * range. Nothing is cached, so each call sees what is stored at that moment.
 */
#include "core/circulation/loan_settings.h"

#include "core/base/core_error.h"
#include "core/store/library/settings_repository.h"

#include <nlohmann/json.hpp>

namespace vellumora::core::circulation {

using protocol::CoreLoanSettings;

namespace {

constexpr const char* kKey = "loan_settings";

CoreLoanSettings defaults()
{
    CoreLoanSettings s;
    s.defaultLoanDurationDays = 21;
    s.perBookDurationEnabled = false;
    s.reminderDaysBeforeDue = 3;
    return s;
}

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

CoreLoanSettings LoanSettings::get() const
{
    CoreLoanSettings settings = defaults();
    const auto stored = store::SettingsRepository(db_).get(kKey);
    if (!stored)
        return settings;
    // A value that does not read as expected keeps its default.
    const auto json = nlohmann::json::parse(*stored, nullptr, false);
    // Parsing is told not to throw, so broken text arrives as a discarded value. That is no object
    // and leaves all the defaults in place.
    if (!json.is_object())
        return settings;
    // Fetched as raw JSON so that a wrong type can be tested instead of throwing. A missing key
    // gives null, which fails the test, as does the string "14"; the other fields are still read.
    const auto days = json.value("default_loan_duration_days", nlohmann::json());
    if (days.is_number_integer() && inRange(days.get<int>(), kMinDuration, kMaxDuration))
        settings.defaultLoanDurationDays = days.get<int>();
    const auto perBook = json.value("per_book_duration_enabled", nlohmann::json());
    if (perBook.is_boolean())
        settings.perBookDurationEnabled = perBook.get<bool>();
    const auto reminder = json.value("reminder_days_before_due", nlohmann::json());
    if (reminder.is_number_integer() &&
        inRange(reminder.get<int>(), kMinReminderDays, kMaxReminderDays))
        settings.reminderDaysBeforeDue = reminder.get<int>();
    return settings;
}

CoreLoanSettings LoanSettings::update(const CoreLoanSettings& settings)
{
    // Both ranges are checked before anything is written, so a refused update leaves the old
    // settings whole.
    if (!inRange(settings.defaultLoanDurationDays, kMinDuration, kMaxDuration))
        throw CoreError("The loan duration must lie between 1 and 365 days, not " +
                        std::to_string(settings.defaultLoanDurationDays));
    if (!inRange(settings.reminderDaysBeforeDue, kMinReminderDays, kMaxReminderDays))
        throw CoreError("Reminders come between 1 and 10 days before the due date, not " +
                        std::to_string(settings.reminderDaysBeforeDue));
    const nlohmann::json json = {
        {"default_loan_duration_days", settings.defaultLoanDurationDays},
        {"per_book_duration_enabled", settings.perBookDurationEnabled},
        {"reminder_days_before_due", settings.reminderDaysBeforeDue},
    };
    store::SettingsRepository(db_).set(kKey, json.dump());
    return get();
}

int LoanSettings::durationOf(std::optional<int> asked) const
{
    const auto settings = get();
    // With per-book durations off, the asked value is ignored before its range is checked: asking
    // for 400 then gives the default instead of an error.
    if (!asked || !settings.perBookDurationEnabled)
        return settings.defaultLoanDurationDays;
    if (!inRange(*asked, kMinDuration, kMaxDuration))
        throw CoreError("A loan lasts 1 to 365 days");
    return *asked;
}

} // namespace vellumora::core::circulation
