// The loan calls through the core's C exports: lending and returning with the copy's status, the
// joined list, the settings, and reminders that are raised once.

#include "circulation/circulation_fixture.h"

#include "core/circulation/loan_reminders.h"
#include "core/core_context.h"
#include "core/store/statistics/calendar_day.h"
#include "protocol/calls/notification_calls.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::HasSubstr;

namespace {

// Follows a copy out on loan and back, checking the loan list and the copy's own status side by
// side, then covers refused loans, the stored settings and the reminders. Reminders depend on the
// current day, so those tests build their dates relative to today, while the other loans use fixed
// dates. What was raised is read straight from the notifications table in the core's database,
// through the context of the running core.
class LoanCalls : public vellumora::testing::CirculationFixture
{
protected:
    std::vector<protocol::CoreLoan> loans(std::optional<std::string> status = std::nullopt)
    {
        return core.call<protocol::GetAllLoans>(protocol::Unset{}, std::move(status),
                                                protocol::Unset{});
    }

    // Filled by position from the SELECT below. All fields are texts, so changing the order in one
    // place alone would still compile and mix them up silently.
    struct Notification
    {
        std::string eventType, category, title, body, entityId;
    };
    // Ordered by id, that is in the order the notifications were raised, so raised[0] is the first
    // one and back() the newest.
    std::vector<Notification> notifications()
    {
        return core::CoreContext::instance().database()->read([](SQLite::Database& db) {
            SQLite::Statement q(db, "SELECT event_type, category, title, body, entity_id "
                                    "FROM notifications ORDER BY id");
            std::vector<Notification> out;
            while (q.executeStep())
                out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(),
                               q.getColumn(2).getString(), q.getColumn(3).getString(),
                               q.getColumn(4).getString()});
            return out;
        });
    }
};

} // namespace

TEST_F(LoanCalls, LendListAndReturn)
{
    auto book = bookNamed("Le Petit Prince");
    book.isbn = "978-2-07-061275-8";
    book.coverUrl = "https://covers.example/prince.jpg";
    const auto bookId = *core.call<protocol::CreateBook>(book).id;
    const auto copy = addCopy(bookId);
    const auto ann = createContact("Lee", "Ann");

    const auto loanId = core.call<protocol::CreateLoan>(copy, *ann.id, 0, std::string("2024-05-01"),
                                                        std::string("2024-05-22"),
                                                        std::optional<std::string>("signed"));
    // Lending changes the copy as well as adding the loan.
    EXPECT_EQ(copyStatus(copy), "loaned");

    auto listed = loans();
    ASSERT_EQ(listed.size(), 1u);
    // Compared as a whole record, so fields not set here, such as the return date, must be absent.
    // The contact's name and the book's title, cover and ISBN are joined in from their own
    // records: "Lee" and "Ann" come out as "Ann Lee".
    protocol::CoreLoan expected;
    expected.id = loanId;
    expected.copyId = copy;
    expected.contactId = *ann.id;
    expected.libraryId = 0;
    expected.loanDate = "2024-05-01";
    expected.dueDate = "2024-05-22";
    expected.status = "active";
    expected.notes = "signed";
    expected.contactName = "Ann Lee";
    expected.bookTitle = "Le Petit Prince";
    expected.bookId = bookId;
    expected.coverUrl = "https://covers.example/prince.jpg";
    expected.isbn = "978-2-07-061275-8";
    EXPECT_EQ(listed[0], expected);
    EXPECT_EQ(loans("active").size(), 1u);
    EXPECT_TRUE(loans("returned").empty());

    // A copy is on one loan at a time.
    const auto bob = createContact("Bob");
    EXPECT_THAT(errorOf<protocol::CreateLoan>(copy, *bob.id, 0, std::string("2024-05-02"),
                                              std::string("2024-05-09"), std::nullopt),
                HasSubstr("already on loan"));
    // The refused second loan wrote no row.
    EXPECT_EQ(countRows("loans"), 1);

    const auto returnedOn = core.call<protocol::ReturnLoan>(loanId);
    EXPECT_EQ(returnedOn, core::store::localToday());
    EXPECT_EQ(copyStatus(copy), "available");
    // Fetched again, because the earlier list is a copy that doesn't follow the change.
    listed = loans();
    EXPECT_EQ(listed[0].status, "returned");
    EXPECT_EQ(listed[0].returnDate, returnedOn);
    EXPECT_TRUE(loans("active").empty());
    // A loan can be returned once; a second return is refused, as is an unknown loan, each with
    // its own message.
    EXPECT_THAT(errorOf<protocol::ReturnLoan>(loanId), HasSubstr("already returned"));
    EXPECT_THAT(errorOf<protocol::ReturnLoan>(999), HasSubstr("Loan 999 not found"));

    // The copy can go out again; the clean-up removes only returned loans.
    lend(copy, *bob.id);
    // At this point there are two loans, Ann's returned and Bob's running. The clean-up counts and
    // deletes 1 and leaves Bob's.
    EXPECT_EQ(core.call<protocol::CountReturnedLoans>(), 1);
    EXPECT_EQ(core.call<protocol::DeleteReturnedLoans>(), 1u);
    EXPECT_EQ(core.call<protocol::CountReturnedLoans>(), 0);
    ASSERT_EQ(loans().size(), 1u);
    EXPECT_EQ(loans()[0].contactName, "Bob");
}

// Lending turns just an available copy into "loaned". A borrowed one keeps its status, and the
// return must not make it "available", which would lose the fact that it belongs to someone else.
TEST_F(LoanCalls, ACopyThatWasNotAvailableKeepsItsStatus)
{
    const auto copy = addCopy(*createBook("Borrowed, lent on").id, "borrowed");
    const auto loanId = lend(copy, *createContact("Ida").id);
    EXPECT_EQ(copyStatus(copy), "borrowed");
    core.call<protocol::ReturnLoan>(loanId);
    EXPECT_EQ(copyStatus(copy), "borrowed");
}

TEST_F(LoanCalls, RefusedLoansWriteNothing)
{
    const auto copy = addCopy(*createBook("Guarded").id);
    const auto reader = *createContact("Reader").id;
    struct Case
    {
        std::int32_t copyId, contactId;
        std::string loanDate, dueDate, message;
    };
    // One thing is wrong in each row, so the message shows which check refused it: a day that
    // isn't in the calendar (30 February), a month without its leading zero, an empty date, a date
    // with a time attached, a due date one day before the loan, an unknown copy and an unknown
    // contact.
    const std::vector<Case> cases = {
        {copy, reader, "2024-02-30", "2024-03-10", "loan date must be a day"},
        {copy, reader, "2024-5-01", "2024-05-10", "loan date must be a day"},
        {copy, reader, "2024-05-01", "", "due date must be a day"},
        {copy, reader, "2024-05-01", "2024-05-01T10:00:00", "due date must be a day"},
        {copy, reader, "2024-05-10", "2024-05-09", "lies before the loan date"},
        {999, reader, "2024-05-01", "2024-05-10", "Copy 999 not found"},
        {copy, 999, "2024-05-01", "2024-05-10", "Contact 999 not found"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(errorOf<protocol::CreateLoan>(c.copyId, c.contactId, 0, c.loanDate, c.dueDate,
                                                  std::nullopt),
                    HasSubstr(c.message))
            << c.loanDate << " / " << c.dueDate;
    // Checked once after all the refusals: no loan row, and the copy was not left marked as
    // loaned.
    EXPECT_EQ(countRows("loans"), 0);
    EXPECT_EQ(copyStatus(copy), "available");

    // A due date on the loan day itself is fine.
    lend(copy, reader, "2024-05-01", "2024-05-01");
}

TEST_F(LoanCalls, SettingsKeepTheirRangesAndSurviveARestart)
{
    // The values in force before anything was stored.
    EXPECT_EQ(core.call<protocol::GetLoanSettings>(), (protocol::CoreLoanSettings{21, false, 3}));
    EXPECT_EQ(core.call<protocol::UpdateLoanSettings>(30, true, 5),
              (protocol::CoreLoanSettings{30, true, 5}));
    // Pairs of loan days and reminder days, each with one value just outside its range: 0 and 366
    // for the first, 0 and 11 for the second. The last update of this test shows that 1 and 10 are
    // still accepted.
    for (const auto& [days, reminder] :
         std::vector<std::pair<int, int>>{{0, 5}, {366, 5}, {30, 0}, {30, 11}})
        EXPECT_THAT(errorOf<protocol::UpdateLoanSettings>(days, false, reminder),
                    HasSubstr("between"))
            << days << "/" << reminder;
    restartCore();
    // The refused updates all passed false and other numbers, so finding 30, true, 5 shows both
    // that the settings were stored and that no refusal wrote a part of its values.
    EXPECT_EQ(core.call<protocol::GetLoanSettings>(), (protocol::CoreLoanSettings{30, true, 5}));
    EXPECT_EQ(core.call<protocol::UpdateLoanSettings>(1, false, 10),
              (protocol::CoreLoanSettings{1, false, 10}));
}

TEST_F(LoanCalls, RemindersAreRaisedOnceEachInTheLanguageAsked)
{
    // Read once, so that the due dates and the expected texts all count from the same day.
    const std::string today = core::store::localToday();
    const auto reader = *createContact("Lee", "Ann").id;
    // Each loan gets its own book and copy, because a copy can be on one loan at a time. The loan
    // day lies 30 days back, since a due date before it would be refused and "Overdue" needs one
    // two days ago.
    const auto dueIn = [&](const std::string& title, int days) {
        return lend(addCopy(*createBook(title).id), reader, core::store::addDays(today, -30),
                    core::store::addDays(today, days));
    };
    const auto overdue = dueIn("Overdue", -2);
    const auto dueToday = dueIn("Due today", 0);
    const auto soon = dueIn("Due soon", 3); // within the default 3 days
    dueIn("Not yet", 4);
    // Due today but returned before the check, so it must not be reminded of.
    const auto back = dueIn("Already back", 0);
    core.call<protocol::ReturnLoan>(back);

    // Overdue, due today and due in 3 days: the limit itself is included, and the loan due in 4
    // days is left out.
    EXPECT_EQ(core.call<protocol::CheckLoanReminders>(std::string("fr")), 3);
    const auto raised = notifications();
    ASSERT_EQ(raised.size(), 3u);
    // An overdue loan shares its event type with one that is due soon; the due day itself has a
    // type of its own. The wording of the body tells overdue and upcoming apart.
    EXPECT_EQ(raised[0].eventType, "loan_due_reminder");
    EXPECT_EQ(raised[0].title, "Overdue");
    EXPECT_EQ(raised[0].entityId, std::to_string(overdue));
    using core::circulation::LoanReminders;
    // The date goes through longDate because it moves with the day the test runs; its fixed forms
    // are checked in the last test.
    EXPECT_EQ(raised[0].body, "« Overdue », prêté à Ann Lee, devait être rendu le " +
                                  LoanReminders::longDate("fr", core::store::addDays(today, -2)) +
                                  ".");
    EXPECT_EQ(raised[1].eventType, "loan_due_today");
    EXPECT_EQ(raised[1].entityId, std::to_string(dueToday));
    EXPECT_EQ(raised[1].body, "« Due today », prêté à Ann Lee, doit être rendu aujourd'hui.");
    EXPECT_EQ(raised[2].eventType, "loan_due_reminder");
    EXPECT_EQ(raised[2].entityId, std::to_string(soon));
    for (const auto& n : raised)
        EXPECT_EQ(n.category, "loans");

    // Checked again (every 30 s in the application): nothing new.
    EXPECT_EQ(core.call<protocol::CheckLoanReminders>(std::string("fr")), 0);
    EXPECT_EQ(notifications().size(), 3u);
    // Nor once the user dismissed them.
    core.call<protocol::NotificationsDismissAll>();
    EXPECT_EQ(core.call<protocol::CheckLoanReminders>(std::string("fr")), 0);
    // The table gives no rows after the dismissal and the check still raised nothing, so what has
    // been reminded of is remembered apart from these rows.
    EXPECT_TRUE(notifications().empty());

    // More days ahead bring the next loan in; an unknown language writes English.
    core.call<protocol::UpdateLoanSettings>(21, false, 4);
    // The limit of 4 days lets "Not yet" in. It is 1 and not 4 because the three earlier loans
    // have had their reminder, and asking in another language doesn't raise them again.
    EXPECT_EQ(core.call<protocol::CheckLoanReminders>(std::string("xx")), 1);
    EXPECT_EQ(notifications().back().body,
              "“Not yet”, lent to Ann Lee, is due back on " +
                  LoanReminders::longDate("en", core::store::addDays(today, 4)) + ".");
    // A regional tag finds its language.
    dueIn("Hoy", 1);
    core.call<protocol::CheckLoanReminders>(std::string("es-MX"));
    EXPECT_THAT(notifications().back().body, HasSubstr("debe devolverse el"));
    // Matches the start of the year in the Spanish form, as in "5 de marzo de 2027", without
    // fixing the day the test runs.
    EXPECT_THAT(notifications().back().body, HasSubstr(" de 20"));
}

// Covers the details that differ by language: the French "1er" for the first of a month, the
// German dot after the day, and the month before the day in English. A leading zero is dropped, so
// "2027-03-05" gives "5 de marzo de 2027".
TEST(LoanReminderDates, ADueDateIsWrittenAsItsLanguageWritesADay)
{
    using core::circulation::LoanReminders;
    // A tag with a region, such as "fr-CA", uses its base language, and an unknown one falls back
    // to English. Month 13 and "next week" come back unchanged, so a bad stored date doesn't stop
    // a reminder text from being written.
    const struct
    {
        const char* language;
        const char* date;
        const char* written;
    } cases[] = {
        {"en", "2026-12-23", "December 23, 2026"},
        {"fr", "2026-12-23", "23 décembre 2026"},
        {"fr-CA", "2027-01-01", "1er janvier 2027"},
        {"es", "2027-03-05", "5 de marzo de 2027"},
        {"de", "2027-01-01", "1. Januar 2027"},
        {"pt-BR", "2026-08-30", "30 de agosto de 2026"},
        {"it", "2026-12-16", "16 dicembre 2026"},
        {"tr", "2026-02-14", "14 Şubat 2026"},
        {"bg", "2026-11-16", "16 ноември 2026"},
        {"xx", "2026-07-04", "July 4, 2026"},
        // Stored text that is no calendar day is shown as it was written.
        {"fr", "2026-13-01", "2026-13-01"},
        {"de", "next week", "next week"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoanReminders::longDate(c.language, c.date), c.written)
            << c.language << " " << c.date;
}
