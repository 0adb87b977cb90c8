// What a book's details page derives from the book, its copies and its loans: prices, missing
// values, status labels and changes, the copy a quick removal takes, loan dates and due dates.

#include "models/books/copy.h"
#include "models/contacts/loan.h"
#include "ui/catalogue/details/book_details_loan_section.h"
#include "ui/catalogue/details/book_details_rules.h"

#include <gtest/gtest.h>

using namespace vellumora;
namespace R = vellumora::BookDetailsRules;

namespace {

Copy copy(std::int64_t id, const char* status, std::optional<double> price = std::nullopt)
{
    Copy::Fields f;
    f.id = id;
    f.status = QString::fromLatin1(status);
    f.price = price;
    return Copy(f);
}

// The title matters to the status tests, since a status change carries it along with the new
// status.
Book book(std::optional<QString> status = std::nullopt)
{
    Book::Fields f;
    f.id = 3;
    f.title = QStringLiteral("Dune");
    f.readingStatus = status;
    return Book(f);
}

// Prices above zero are reduced to their lowest and highest: 8, 12 and 8 give "8.00 - 12.00 EUR".
// The book's own price is the fallback, and a 0 there means no price as well, so the result is
// empty rather than "0.00 EUR".
TEST(BookDetailsRules, PriceRangeOfTheCopies)
{
    struct Case
    {
        QList<std::optional<double>> copyPrices;
        std::optional<double> bookPrice;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {{12.5}, std::nullopt, "12.50 EUR"},
        {{8.0, 12.0, 8.0}, std::nullopt, "8.00 - 12.00 EUR"},
        {{8.0, 8.0}, std::nullopt, "8.00 EUR"},       // one distinct price
        {{0.0, 9.0, std::nullopt}, 30.0, "9.00 EUR"}, // priced copies win over the book
        {{0.0, std::nullopt}, 30.0, "30.00 EUR"},     // 0 is no price
        {{}, 0.0, std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        QList<Copy> copies;
        // The size is read before the append, so the ids run 1, 2, 3 in list order.
        for (const auto& price : c.copyPrices)
            copies.append(copy(copies.size() + 1, "available", price));
        EXPECT_EQ(R::priceText(copies, c.bookPrice, "EUR", {"en", {}}), c.expected);
    }
}

TEST(BookDetailsRules, MissingValuesAndDates)
{
    EXPECT_EQ(R::orDash(std::nullopt), "-");
    // An optional that holds a null string counts as missing too, not just an empty optional.
    EXPECT_EQ(R::orDash(QString()), "-");
    EXPECT_EQ(R::orDash(QStringLiteral("Gallimard")), "Gallimard");
    EXPECT_EQ(R::yearText(std::nullopt), "-");
    EXPECT_EQ(R::yearText(1965), "1965");
}

TEST(BookDetailsRules, StatusLabelsOutsideTheChoices)
{
    // The brackets show which labels went through translation. An unknown status comes back
    // without them, because it is built from the code itself: underscores become blanks and the
    // letters upper case.
    const auto tr = [](const QString& key) { return "[" + key + "]"; };
    EXPECT_EQ(R::fallbackStatusLabel(std::nullopt, tr), "-");
    EXPECT_EQ(R::fallbackStatusLabel(QStringLiteral("read"), tr), "[reading_status_read]");
    EXPECT_EQ(R::fallbackStatusLabel(QStringLiteral("loaned"), tr), "[availability_loaned]");
    EXPECT_EQ(R::fallbackStatusLabel(QStringLiteral("owned"), tr), "[owned_status]");
    EXPECT_EQ(R::fallbackStatusLabel(QStringLiteral("on_hold_shelf"), tr), "ON HOLD SHELF");
}

TEST(BookDetailsRules, StatusChangesCarryTheirDate)
{
    const QDateTime when(QDate(2025, 1, 31), QTime(15, 30));
    const auto reading = R::statusChange(book(), "reading", when, true);
    EXPECT_EQ(reading["title"], "Dune");
    EXPECT_EQ(reading["reading_status"], "reading");
    // Local time with milliseconds and no zone suffix, so the expected text does not depend on the
    // machine's time zone.
    EXPECT_EQ(reading["started_reading_at"], "2025-01-31T15:30:00.000");
    EXPECT_FALSE(reading.contains("finished_reading_at"));

    const auto readNoDate = R::statusChange(book(), "read", std::nullopt, true);
    // Asking for a date without having one writes an explicit null, which is not the same as
    // leaving the key out. The assertion must stop the test here, since reading an absent key from
    // a const JSON object is undefined.
    ASSERT_TRUE(readNoDate.contains("finished_reading_at"));
    EXPECT_TRUE(readNoDate["finished_reading_at"].is_null());

    const auto direct = R::statusChange(book(), "to_read", std::nullopt, false);
    // With the last argument false no date key is written, not even a null one; two entries
    // remain.
    EXPECT_EQ(direct.size(), 2u);
}

TEST(BookDetailsRules, CopyFactsAndQuickRemoval)
{
    const QList<Copy> mixed = {copy(1, "available"), copy(2, "loaned"), copy(3, "available")};
    // Of the available copies 1 and 3 the last one is taken. When none is available, the last copy
    // of the list is the fallback, which is copy 2 below.
    EXPECT_EQ(R::copyToRemove(mixed)->id(), 3);
    const QList<Copy> none = {copy(1, "loaned"), copy(2, "borrowed")};
    EXPECT_EQ(R::copyToRemove(none)->id(), 2);
    EXPECT_FALSE(R::copyToRemove({}));

    // One loaned or borrowed copy is enough to block deletion, even beside available ones; a lost
    // copy does not block it.
    EXPECT_TRUE(R::copyFacts(mixed).deleteBlocked());
    EXPECT_TRUE(R::copyFacts({copy(1, "borrowed")}).deleteBlocked());
    EXPECT_FALSE(R::copyFacts({copy(1, "available"), copy(2, "lost")}).deleteBlocked());
    EXPECT_FALSE(R::copyFacts({}).hasAvailable);
}

TEST(BookDetailsRules, LoansRunThreeWeeks)
{
    // 21 days from 31 January 2025 end on 21 February. The time of day is dropped from both dates.
    EXPECT_EQ(R::loanDates(QDateTime(QDate(2025, 1, 31), QTime(9, 0))),
              std::make_pair(QString("2025-01-31"), QString("2025-02-21")));
}

// Rows are matched through copyId and contactId; the loan's own id is merely derived, so copy 9
// gives loan 90.
Loan loan(std::int64_t copyId, std::int64_t contactId, QString due)
{
    Loan::Fields f;
    f.id = copyId * 10;
    f.copyId = copyId;
    f.contactId = contactId;
    f.dueDate = std::move(due);
    f.contactName = QStringLiteral("Ada");
    f.status = QStringLiteral("active");
    return Loan(f);
}

TEST(BookLoanSection, DueDatesAgainstTheClock)
{
    using U = BookLoanSection::Urgency;
    const QDateTime afternoon(QDate(2025, 1, 31), QTime(15, 30));
    const QDateTime justAfterMidnight(QDate(2025, 1, 31), QTime(0, 5));
    struct Case
    {
        QString due;
        QDateTime now;
        std::optional<int> days;
        U urgency;
    };
    // Days are whole 24-hour spans from now to the start of the due day, cut towards zero. From 31
    // January 15:30 to 4 February 00:00 is 3 days and 8.5 hours, so 3; due today is 15.5 hours
    // ago, so 0, and due yesterday is 39.5 hours ago, so -1. Up to 3 days is Late, 4 to 7 is Soon
    // and 8 or more Comfortable.
    const Case cases[] = {
        {"2025-01-31", afternoon, 0, U::Late},  // due today: not overdue
        {"2025-01-30", afternoon, -1, U::Late}, // due yesterday: overdue
        {"2025-02-04", afternoon, 3, U::Late},
        {"2025-02-05", afternoon, 4, U::Soon},
        {"2025-02-05", justAfterMidnight, 4, U::Soon},
        {"2025-02-08", justAfterMidnight, 7, U::Soon}, // 8 calendar days ahead
        {"2025-02-09", justAfterMidnight, 8, U::Comfortable},
        {"2025-02-01T12:00:00", afternoon, 0, U::Late}, // a date and time
        {"next week", afternoon, std::nullopt, U::None},
    };
    for (const Case& c : cases) {
        const auto days = BookLoanSection::daysLeft(c.due, c.now);
        EXPECT_EQ(days, c.days) << c.due.toStdString();
        EXPECT_EQ(BookLoanSection::urgencyOf(days), c.urgency) << c.due.toStdString();
    }
}

TEST(BookLoanSection, RowsFollowTheCopiesAndSettings)
{
    const QList<Copy> copies = {copy(1, "loaned"), copy(2, "borrowed")};
    // Three loans for two copies: one overdue with notes on its contact, one with an unreadable
    // due date and a contact without notes, and one for copy 9, which is not in the list.
    BookLoanSection::Input input{
        {loan(1, 7, "2025-01-30"), loan(2, 8, "soon"), loan(9, 7, "2025-01-30")},
        copies,
        {{7, QStringLiteral("Returns books late")}}};
    const QDateTime now(QDate(2025, 1, 31), QTime(15, 30));
    auto rows = BookLoanSection::rows(input, now);
    ASSERT_EQ(rows.size(), 2); // the loan of a copy not in the list is skipped
    EXPECT_TRUE(rows[0].lent);
    EXPECT_EQ(rows[0].copyNumber, 1);
    EXPECT_EQ(rows[0].notes, QString("Returns books late"));
    EXPECT_TRUE(rows[0].overdue);
    // The copy's status decides the direction: "loaned" makes a lent row, "borrowed" a borrowed
    // one.
    EXPECT_FALSE(rows[1].lent);
    EXPECT_EQ(rows[1].copyNumber, 2);
    EXPECT_FALSE(rows[1].notes);
    EXPECT_FALSE(rows[1].overdue); // no date, never overdue

    // Just this key gets a real pattern, so the test can see {date} being filled in; other keys
    // come back unchanged.
    const auto tr = [](const QString& key) {
        return key == "due_on_date" ? QStringLiteral("due: {date}") : key;
    };
    const QVariantMap shown = BookLoanSection::toVariant(rows[0], tr, QLocale(QLocale::English));
    EXPECT_EQ(shown["title"], QString("copy_number 1 · lent_to Ada"));
    EXPECT_EQ(shown["dateText"], QString("due: Jan 30, 2025"));
    EXPECT_EQ(
        shown["accessibleText"],
        QString(
            "copy_number 1 · lent_to Ada. Returns books late. due: Jan 30, 2025. loan_overdue"));

    // The lent row goes and the borrowed one stays. Turning off canBorrow as well then empties the
    // list.
    input.canLend = false;
    EXPECT_EQ(BookLoanSection::rows(input, now).size(), 1);
    input.canBorrow = false;
    EXPECT_TRUE(BookLoanSection::rows(input, now).isEmpty());
    // A fresh Input also puts canLend and canBorrow back to their defaults. With both still off
    // there would be no row for first() to return.
    input = {{loan(1, 7, "2025-01-30")}, {copy(1, "loaned")}, {}};
    EXPECT_FALSE(BookLoanSection::rows(input, now).first().copyNumber); // a single copy
}

} // namespace
