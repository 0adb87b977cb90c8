#pragma once

#include "core/store/database.h"
#include "protocol/records/loan_records.h"

#include <optional>

namespace vellumora::core::circulation {

// The loan settings, kept as one JSON text in the installation settings (one write changes all
// three together). Defaults: loans of 21 days (what the book screen lends for), no per-book
// durations, reminders 3 days before the due date.
class LoanSettings
{
public:
    static constexpr int kMinDuration = 1;
    static constexpr int kMaxDuration = 365;
    static constexpr int kMinReminderDays = 1;
    static constexpr int kMaxReminderDays = 10;

    explicit LoanSettings(store::Database& db) : db_(db) {}

    protocol::CoreLoanSettings get() const;
    // Throws CoreError for a duration outside 1–365 days or reminder days outside 1–10, storing
    // nothing. Answers what is now stored.
    protocol::CoreLoanSettings update(const protocol::CoreLoanSettings& settings);

    // The days a new loan lasts: `asked` where the settings allow a duration per book (CoreError
    // outside 1–365 days), else the default duration.
    int durationOf(std::optional<int> asked) const;

private:
    store::Database& db_;
};

} // namespace vellumora::core::circulation
