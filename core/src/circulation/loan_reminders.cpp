/*
 * Finds the active loans that are due soon, due today or overdue and writes one notification for
 * each stage a loan is found in. The check takes its look-ahead from the loan settings, picks the
 * sentence by comparing the due date with today, and fills in book, contact and a date spelled out
 * in the same language. Language tables and small text helpers, private to this file, do the
 * wording. Repeated runs are harmless because the dedupe key names the stage, the loan and the due
 * date.
 */
#include "core/circulation/loan_reminders.h"

#include "core/circulation/loan_settings.h"
#include "core/store/circulation/loan_repository.h"
#include "core/store/library/notification_repository.h"
#include "core/store/statistics/calendar_day.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

namespace vellumora::core::circulation {

namespace {

// The three sentences of one language; {book}, {name} and {date} are filled in.
struct ReminderTexts
{
    std::string_view language;
    // The wording for a loan still ahead of its due date; the sentence for today needs no {date},
    // the other two carry it.
    std::string_view dueSoon;
    std::string_view dueToday;
    std::string_view overdue;
};

// How one language writes a day in a sentence: {d} the day of the month, {m} the month's name,
// {y} the year; `firstDay`, when set, stands for the day 1 ("1er" in French).
struct DateWords
{
    std::string_view language;
    std::string_view pattern;
    // January comes first, so month number m is found at index m - 1.
    std::array<std::string_view, 12> months;
    std::string_view firstDay = {};
};

// English must stay first, since the lookup falls back to the first entry. Dates and sentences are
// looked up separately, so a language added here needs its entry in the sentence table too, or one
// half of the reminder comes out in another language.
constexpr std::array<DateWords, 8> kDates = {{
    {"en",
     "{m} {d}, {y}",
     {"January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"}},
    {"fr",
     "{d} {m} {y}",
     {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
      "octobre", "novembre", "décembre"},
     "1er"},
    {"es",
     "{d} de {m} de {y}",
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
      "octubre", "noviembre", "diciembre"}},
    {"de",
     "{d}. {m} {y}",
     {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
      "November", "Dezember"}},
    {"pt-BR",
     "{d} de {m} de {y}",
     {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto", "setembro",
      "outubro", "novembro", "dezembro"}},
    {"it",
     "{d} {m} {y}",
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
      "ottobre", "novembre", "dicembre"}},
    {"tr",
     "{d} {m} {y}",
     {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos", "Eylül", "Ekim",
      "Kasım", "Aralık"}},
    {"bg",
     "{d} {m} {y}",
     {"януари", "февруари", "март", "април", "май", "юни", "юли", "август", "септември", "октомври",
      "ноември", "декември"}},
}};

// Placeholders may stand in whatever order the grammar wants; Turkish puts {name} before {book}.
// Here too the first entry is the fallback.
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
template <typename Entry, std::size_t N>
const Entry& entryFor(const std::array<Entry, N>& entries, std::string_view language)
{
    // Exact tags get a full pass of their own, so a regional entry is not shadowed by an earlier
    // one that shares its primary part. The comparison is case-sensitive.
    for (const auto& t : entries)
        if (t.language == language)
            return t;
    // Without a separator the search gives npos and substr keeps the whole tag, so "pt" is
    // compared as it is with the "pt" cut from "pt-BR".
    const auto primary = language.substr(0, language.find_first_of("-_"));
    for (const auto& t : entries)
        if (t.language.substr(0, t.language.find('-')) == primary)
            return t;
    return entries[0];
}

// Each placeholder of `pattern` replaced in one pass, so a title that itself holds "{name}"
// stays as it is.
std::string fill(std::string_view pattern,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        bool replaced = false;
        for (const auto& [placeholder, value] : values) {
            // Close to the end substr returns a shorter piece, which simply fails to match, so no
            // bounds check is needed.
            if (pattern.substr(i, placeholder.size()) == placeholder) {
                out += value;
                // Skips the placeholder in the pattern and never looks at the inserted value
                // again; that is what leaves braces inside a title alone.
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        // Copies one byte at a time. Multi-byte UTF-8 letters survive because their bytes are
        // passed on unchanged and in order.
        if (!replaced)
            out.push_back(pattern[i++]);
    }
    return out;
}

// "2026-12-23" as digits: year, month 1 to 12 and day 1 to 31; nothing for any other text.
std::optional<std::array<int, 3>> calendarDay(std::string_view text)
{
    // Only the first ten characters are read, so text after the day is ignored.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    std::array<int, 3> parts{};
    // Start and length of the year, month and day within the text.
    const std::array<std::pair<std::size_t, std::size_t>, 3> spans{{{0, 4}, {5, 2}, {8, 2}}};
    for (std::size_t p = 0; p < 3; ++p) {
        for (std::size_t i = spans[p].first; i < spans[p].first + spans[p].second; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. A leading zero
            // vanishes, so "05" becomes 5.
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    }
    // The month must be checked here because the caller uses it as an array index.
    if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31)
        return std::nullopt;
    return parts;
}

} // namespace

std::string LoanReminders::longDate(const std::string& language, const std::string& isoDate)
{
    const auto day = calendarDay(isoDate);
    if (!day)
        return isoDate;
    const DateWords& words = entryFor(kDates, language);
    // French turns 2026-12-01 into "1er décembre 2026", while a language without a special first
    // day writes the plain number, as in "December 1, 2026".
    const std::string dayText = (*day)[2] == 1 && !words.firstDay.empty()
                                    ? std::string(words.firstDay)
                                    : std::to_string((*day)[2]);
    const std::string year = std::to_string((*day)[0]);
    // The pairs only view dayText and year, which outlive the call; the result is a string of its
    // own.
    return fill(
        words.pattern,
        {{"{d}", dayText}, {"{m}", words.months[std::size_t((*day)[1] - 1)]}, {"{y}", year}});
}

int LoanReminders::check(const std::string& language, const std::string& today)
{
    const int ahead = LoanSettings(db_).get().reminderDaysBeforeDue;
    // With 3 reminder days and today 2026-12-20, loans due up to 2026-12-23 are fetched, together
    // with those already past due.
    const auto due = store::LoanRepository(db_).activeDueBy(store::addDays(today, ahead));
    if (due.empty())
        return 0;
    const ReminderTexts& texts = entryFor(kTexts, language);
    // All reminders of one run go into a single write; with nothing due, the early return above
    // avoids opening it.
    return db_.write([&](SQLite::Database& db) {
        int created = 0;
        for (const auto& loan : due) {
            store::NewNotification reminder;
            reminder.eventType = "loan_due_reminder";
            reminder.category = "loans";
            reminder.title = loan.bookTitle;
            reminder.entityType = "loan";
            reminder.entityId = std::to_string(loan.id);
            // Due soon is the starting assumption, and the branches below override it. An overdue
            // loan keeps the event type set above, so only its kind and text tell it from an early
            // reminder.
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
            const std::string date = longDate(language, loan.dueDate);
            reminder.body =
                fill(pattern,
                     {{"{book}", loan.bookTitle}, {"{name}", loan.contactName}, {"{date}", date}});
            // Loan 7 due 2026-12-23 gives "loan_due_soon:7:2026-12-23", later
            // "loan_due_today:7:2026-12-23". A changed due date makes new keys, so an extended
            // loan is reminded afresh.
            reminder.dedupeKey =
                "loan_" + std::string(kind) + ":" + std::to_string(loan.id) + ":" + loan.dueDate;
            // Only notifications that were really added count; one whose key is already known does
            // not.
            if (store::NotificationRepository::add(db, reminder))
                ++created;
        }
        return created;
    });
}

} // namespace vellumora::core::circulation
