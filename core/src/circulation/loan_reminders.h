#pragma once

#include "core/store/database.h"

#include <string>

namespace vellumora::core::circulation {

// Turns loans that are due into notifications of the "loans" category: one reminder when the due
// date comes within the reminder days of the loan settings ("loan_due_reminder"), one on the due
// date itself ("loan_due_today") and one once it has passed ("loan_due_reminder" with an overdue
// text). Each is raised once per loan and due date, however often the check runs and even after
// the user dismissed it: the notification's dedupe key says which one it is. Texts are written in
// the interface language asked for (English when we have no texts for it); the title is the book's
// title, the body the ready-made sentence the notification centre shows.
class LoanReminders
{
public:
    explicit LoanReminders(store::Database& db) : db_(db) {}

    // `today` is a calendar day (store::localToday() in production). Answers the number of new
    // reminders.
    int check(const std::string& language, const std::string& today);

    // A calendar day ("2026-12-23") as the reminders of that language write it in a sentence
    // ("December 23, 2026", "23 décembre 2026"); any other text as it is.
    static std::string longDate(const std::string& language, const std::string& isoDate);

private:
    store::Database& db_;
};

} // namespace vellumora::core::circulation
