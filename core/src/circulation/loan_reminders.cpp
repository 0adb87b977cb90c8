#include "core/circulation/loan_reminders.h"

#include "core/circulation/loan_settings.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/library/notification_repository.h"
#include "core/store/statistics/calendar_day.h"

#include <array>
#include <string_view>

namespace vellumora::core::circulation {

namespace {

// The three sentences of one language; {book}, {name} and {date} are filled in.
struct ReminderTexts
{
    std::string_view language;
    std::string_view dueSoon;
    std::string_view dueToday;
    std::string_view overdue;
};

constexpr std::array<ReminderTexts, 8> kTexts = {{
    {"en", "“{book}”, lent to {name}, is due back on {date}.",
     "“{book}”, lent to {name}, is due back today.",
     "“{book}”, lent to {name}, was due back on {date}."},
    {"fr", "« {book} », prêté à {name}, doit être rendu le {date}.",
     "« {book} », prêté à {name}, doit être rendu aujourd'hui.",
     "« {book} », prêté à {name}, devait être rendu le {date}."},
    {"es", "«{book}», prestado a {name}, debe devolverse el {date}.",
     "«{book}», prestado a {name}, debe devolverse hoy.",
     "«{book}», prestado a {name}, debía devolverse el {date}."},
    {"de", "„{book}“, verliehen an {name}, ist am {date} fällig.",
     "„{book}“, verliehen an {name}, ist heute fällig.",
     "„{book}“, verliehen an {name}, war am {date} fällig."},
    {"pt-BR", "“{book}”, emprestado a {name}, deve ser devolvido em {date}.",
     "“{book}”, emprestado a {name}, deve ser devolvido hoje.",
     "“{book}”, emprestado a {name}, deveria ter sido devolvido em {date}."},
    {"it", "«{book}», prestato a {name}, va restituito il {date}.",
     "«{book}», prestato a {name}, va restituito oggi.",
     "«{book}», prestato a {name}, doveva essere restituito il {date}."},
    {"tr", "{name} kişisine ödünç verilen “{book}” {date} tarihinde iade edilmeli.",
     "{name} kişisine ödünç verilen “{book}” bugün iade edilmeli.",
     "{name} kişisine ödünç verilen “{book}” {date} tarihinde iade edilmeliydi."},
    {"bg", "„{book}“, заета на {name}, трябва да бъде върната на {date}.",
     "„{book}“, заета на {name}, трябва да бъде върната днес.",
     "„{book}“, заета на {name}, трябваше да бъде върната на {date}."},
}};

// The exact tag, else the first language sharing its primary part ("pt" or "pt-PT" find pt-BR,
// "fr_CA" finds fr), else English.
const ReminderTexts& textsFor(std::string_view language)
{
    for (const auto& t : kTexts)
        if (t.language == language)
            return t;
    const auto primary = language.substr(0, language.find_first_of("-_"));
    for (const auto& t : kTexts)
        if (t.language.substr(0, t.language.find('-')) == primary)
            return t;
    return kTexts[0];
}

std::string fill(std::string_view pattern, const protocol::CoreLoan& loan)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.substr(i, 6) == "{book}") {
            out += loan.bookTitle;
            i += 6;
        } else if (pattern.substr(i, 6) == "{name}") {
            out += loan.contactName;
            i += 6;
        } else if (pattern.substr(i, 6) == "{date}") {
            out += loan.dueDate;
            i += 6;
        } else {
            out.push_back(pattern[i++]);
        }
    }
    return out;
}

} // namespace

int LoanReminders::check(const std::string& language, const std::string& today)
{
    const int ahead = LoanSettings(db_).get().reminderDaysBeforeDue;
    const auto due = store::LoanRepository(db_).activeDueBy(store::addDays(today, ahead));
    if (due.empty())
        return 0;
    const ReminderTexts& texts = textsFor(language);
    return db_.write([&](SQLite::Database& db) {
        int created = 0;
        for (const auto& loan : due) {
            store::NewNotification reminder;
            reminder.eventType = "loan_due_reminder";
            reminder.category = "loans";
            reminder.title = loan.bookTitle;
            reminder.entityType = "loan";
            reminder.entityId = std::to_string(loan.id);
            std::string_view kind = "due_soon";
            std::string_view pattern = texts.dueSoon;
            if (loan.dueDate == today) {
                reminder.eventType = "loan_due_today";
                kind = "due_today";
                pattern = texts.dueToday;
            } else if (loan.dueDate < today) {
                kind = "overdue";
                pattern = texts.overdue;
            }
            reminder.body = fill(pattern, loan);
            reminder.dedupeKey =
                "loan_" + std::string(kind) + ":" + std::to_string(loan.id) + ":" + loan.dueDate;
            if (store::NotificationRepository::add(db, reminder))
                ++created;
        }
        return created;
    });
}

} // namespace vellumora::core::circulation
