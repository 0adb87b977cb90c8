// The book utilities: statuses and the picker model, the book order, ISBN checks, record page
// addresses, loan and reading figures.

#include "app/services/app_services_fixture.h"

#include "platform/connectivity/connectivity.h"
#include "rules/book_sort.h"
#include "rules/book_status.h"
#include "rules/book_url_helper.h"
#include "rules/loan_statistics.h"
#include "rules/reading_statistics.h"
#include "utils/text/isbn_validator.h"

#include <QDir>
#include <QFile>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Runs the book rules on small literal inputs and compares what comes back with values written out
// in the tests. The status tests derive from the fixture, which first loads a two-entry French
// translation file, so they see both translated and untranslated labels. The sorting and loan
// tests build their records with the helpers book() and loan(), and order() turns a sorted list
// into plain strings. The connectivity test swaps the shared Connectivity instance for a fake and
// takes it out again at its end. The remaining tests call functions whose result depends on their
// arguments alone.
class BookStatusTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        // QFile does not create missing folders, so without this the open below fails and the
        // fatal assertion keeps the test body from running.
        QDir().mkpath(path("i18n"));
        QFile file(path("i18n/fr.po"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Just these two keys have a French text. Labels for other keys come back as the key
        // itself, which the tests below rely on.
        file.write("msgid \"to_read_status\"\nmsgstr \"À lire\"\n\n"
                   "msgid \"reading_status_picker_title\"\nmsgstr \"Statut de lecture\"\n");
        // QFile buffers its writes; closing flushes them, so the loader reads the complete file.
        file.close();
        // Loading is a coroutine. Waiting for it here means the tests can ask for labels
        // synchronously.
        awaitTask(TranslationService::loadTranslations(path("i18n")));
    }
    const AppLocale french{QStringLiteral("fr"), {}};
};

TEST_F(BookStatusTest, ListsFollowTheSettingAndTranslateTheirLabels)
{
    // The flag picks the list: false gives the reading statuses, true the inventory statuses.
    const auto reading = getStatusOptions(french, false);
    QStringList values;
    for (const auto& s : reading)
        values.append(s.value);
    // The order is part of the contract, since the picker reports a choice by its index. The last
    // value is the empty string, which stands for having no status.
    EXPECT_EQ(values, (QStringList{"to_read", "reading", "read", "wanting", ""}));
    EXPECT_EQ(reading[0].label, QStringLiteral("À lire"));
    EXPECT_EQ(reading[1].label, QStringLiteral("currently_reading")) << "missing key shows the key";
    EXPECT_EQ(reading[4].icon, QStringLiteral("remove_circle_outline"));
    EXPECT_EQ(reading[4].color, QColor(0x60, 0x7D, 0x8B));

    const auto inventory = getStatusOptions(french, true);
    ASSERT_EQ(inventory.size(), 6);
    EXPECT_EQ(inventory[2].value, QStringLiteral("reference_only"));
    EXPECT_EQ(inventory[2].label, QStringLiteral("status_reference"));
    EXPECT_EQ(inventory[4].icon, QStringLiteral("build_outlined"));
    // The labels of the fixed table are keys, and translation works on a copy. Translating in
    // place would leave the French text there for the next locale.
    EXPECT_EQ(readingStatuses()[0].label, QStringLiteral("to_read_status"))
        << "the fixed table keeps its keys";

    // The empty string is looked up like any other value and finds the last reading entry, so it
    // is not the same as an unknown value.
    EXPECT_EQ(getStatusFromValue(french, "", false)->label, QStringLiteral("no_reading_status"));
    // The search stays in the list the flag picks: "reading" is a valid value, but not in the
    // inventory list, so the optional comes back empty.
    EXPECT_FALSE(getStatusFromValue(french, "reading", true)) << "not an inventory status";
    EXPECT_FALSE(getStatusFromValue(french, "available", false));
    EXPECT_EQ(getStatusFromValue(french, "on_order", true)->color, QColor(0x3F, 0x51, 0xB5));
}

TEST_F(BookStatusTest, PickerMarksTheCurrentValue)
{
    const ReadingStatusPickerModel none(french, std::nullopt, false);
    EXPECT_EQ(none.title(), QStringLiteral("Statut de lecture"));
    ASSERT_EQ(none.entries().size(), 5);
    // Checking all five entries also rules out a second mark: entry 4 must be selected and entries
    // 0 to 3 must not.
    for (qsizetype i = 0; i < none.entries().size(); ++i)
        EXPECT_EQ(none.entries()[i].selected, i == 4) << "none counts as the empty value";

    const ReadingStatusPickerModel reading(french, QStringLiteral("read"), false);
    EXPECT_TRUE(reading.entries()[2].selected);
    EXPECT_FALSE(reading.entries()[4].selected);
    // chosen() turns a row into its value whatever is current: row 1 gives "reading" although the
    // model was built with "read", which is row 2.
    EXPECT_EQ(reading.chosen(1), QStringLiteral("reading"));
}

Book book(const QString& title, std::optional<QString> author)
{
    return Book(Book::Fields{.title = title, .author = std::move(author)});
}

// The list is taken by value because sortWith sorts in place; a caller can pass the same list for
// both directions. A missing author prints as "-", which keeps it apart from a blank one.
QStringList order(QList<Book> books, SortBy by, SortDir dir)
{
    BookSortList::sortWith(books, by, dir);
    QStringList out;
    for (const auto& b : books)
        out.append(b.title() + "|" + b.author().value_or("-"));
    return out;
}

TEST(BookSortTest, OrdersByAuthorAndTitle)
{
    // Lise Morel comes after Paul Durand, so the first name does not lead the order. D precedes A
    // ascending although A is given first, and descending turns them round, so the two Durands are
    // not treated as equal. The blank author of E counts as none: B and E end both lists in their
    // given order.
    const QList<Book> byAuthor = {book("A", "Paul Durand"), book("B", std::nullopt),
                                  book("C", "Lise Morel"), book("D", "durand"), book("E", "   ")};
    EXPECT_EQ(order(byAuthor, SortBy::author, SortDir::asc),
              (QStringList{"D|durand", "A|Paul Durand", "C|Lise Morel", "B|-", "E|   "}));
    EXPECT_EQ(order(byAuthor, SortBy::author, SortDir::desc),
              (QStringList{"C|Lise Morel", "A|Paul Durand", "D|durand", "B|-", "E|   "}))
        << "books without author stay last";

    const QList<Book> byTitle = {book("same", std::nullopt), book("Same", "Zola"),
                                 book("same", "Balzac"),     book("Émile", "X"),
                                 book("zèbre", "Y"),         book("alpha", "Z")};
    // Equal titles (ignoring case) fall to the author ascending, the one without author last,
    // in both directions; titles compare by code units, so an accented capital sorts after z.
    EXPECT_EQ(order(byTitle, SortBy::title, SortDir::asc),
              (QStringList{"alpha|Z", "same|Balzac", "Same|Zola", "same|-", "zèbre|Y", "Émile|X"}));
    // Only the title comparison is turned round. Émile starts with U+00C9 and zèbre with U+007A,
    // so Émile now leads, while the three equal titles keep Balzac, Zola, none.
    EXPECT_EQ(order(byTitle, SortBy::title, SortDir::desc),
              (QStringList{"Émile|X", "zèbre|Y", "same|Balzac", "Same|Zola", "same|-", "alpha|Z"}));
}

TEST(BookSortTest, EqualBooksKeepTheirOrder)
{
    QList<Book> books;
    // Only the id tells these books apart. The length matters: common std::sort implementations
    // use insertion sort on short ranges, so a short list could keep its order even with an
    // unstable sort.
    for (int i = 0; i < 50; ++i)
        books.append(Book(Book::Fields{.id = i, .title = "T", .author = QStringLiteral("A")}));
    // Descending is the harder direction: sorting ascending and reversing the result would put
    // book 49 first.
    BookSortList::sortWith(books, SortBy::title, SortDir::desc);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(books[i].id(), i);
}

TEST(IsbnValidatorTest, ChecksTenAndThirteenDigitForms)
{
    // The weighted sum decides most rows. For 2070360024 it is 132, a multiple of 11, and a last
    // digit of 5 makes it 133. An X in last place counts as 10, so 080442957X gives 209, or 19
    // times 11. 9771234567898 has a correct sum of 140, a multiple of 10, and fails on its prefix:
    // 978 and 979 pass. The full-width digit must not count as a digit, and X has no place in the
    // thirteen-digit form.
    const std::pair<const char*, bool> cases[] = {
        {"2-07-036002-4", true},
        {"978-2-07-036002-4", true},
        {" 978 2070 360024 ", true},
        {"2070360025", false},
        {"080442957x", true},
        {"080442957X", true},
        {"0804429571", false},
        {"9771234567898", false},
        {"97820703600", false},
        {"978207036002", false},
        {"", false},
        {"97820703600２4", false},
        {"X804429570", false},
        {"9780441013593", true},
        {"9790000000001", true},
        {"978044101359X", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsbnValidator::isValid(QString::fromUtf8(text)), valid) << text;
    // Tabs and no-break spaces go as well as plain spaces and hyphens. The x keeps its case, so
    // the check has to accept both forms itself.
    EXPECT_EQ(IsbnValidator::clean(QStringLiteral(" \t978-2 07\u00A0-x- ")),
              QStringLiteral("978207x"));
}

class FakeConnectivity : public Connectivity
{
public:
    explicit FakeConnectivity(bool online) : online_(online) {}
    // The answer is fixed at construction. co_return makes this a coroutine, as the Task return
    // type needs, although it waits for nothing.
    QCoro::Task<bool> hasNetwork() override { co_return online_; }

private:
    bool online_;
};

TEST(BookUrlHelperTest, RecordPageOfEachSource)
{
    // The source data may be JSON text or an object already parsed. A full address is taken as it
    // is, while a short uri or a key is appended to the site's address. Without a source, a key is
    // read as an Open Library one; with a source that is unknown or not a string, the key is
    // ignored. Empty, missing or unreadable data gives no address instead of an error.
    const std::pair<ordered_json, std::optional<QString>> cases[] = {
        {{{"source_data", R"({"source":"inventaire","uri":"wd:Q190192"})"}},
         "https://inventaire.io/entity/wd:Q190192"},
        {{{"source_data", {{"source", "inventaire"}, {"uri", "https://inventaire.io/x"}}}},
         "https://inventaire.io/x"},
        {{{"source_data", R"({"source":"inventaire","uri":""})"}}, std::nullopt},
        {{{"source_data", R"({"source":"bnf","bnf_uri":"https://catalogue.bnf.fr/ark:/1"})"}},
         "https://catalogue.bnf.fr/ark:/1"},
        {{{"source_data", R"({"source":"bnf"})"}}, std::nullopt},
        {{{"source_data", R"({"key":"/works/OL45804W"})"}},
         "https://openlibrary.org/works/OL45804W"},
        {{{"source_data", R"({"source":"openlibrary","key":""})"}}, std::nullopt},
        {{{"source_data", R"({"source":"google","key":"/works/1"})"}}, std::nullopt},
        {{{"source_data", "not json"}}, std::nullopt},
        {{{"source_data", "[1,2]"}}, std::nullopt},
        {{{"source_data", R"({"source":7,"key":"/works/1"})"}}, std::nullopt},
        {{{"title", "no source data"}}, std::nullopt},
    };
    for (const auto& [result, url] : cases)
        EXPECT_EQ(BookUrlHelper::getUrl(result), url) << result.dump();
}

TEST(BookUrlHelperTest, OnlineFollowsTheConnectivitySeam)
{
    Connectivity::replaceInstanceForTests(std::make_unique<FakeConnectivity>(false));
    EXPECT_FALSE(awaitTask(BookUrlHelper::isOnline()));
    // The second fake goes in within the same test, so an answer remembered from the first call
    // would show up here.
    Connectivity::replaceInstanceForTests(std::make_unique<FakeConnectivity>(true));
    EXPECT_TRUE(awaitTask(BookUrlHelper::isOnline()));
    // The instance is shared by the whole process, so a fake left in place would reach the tests
    // that run after this one.
    Connectivity::replaceInstanceForTests(nullptr);
}

// An empty optional as return date is a loan still out, which differs from an empty string.
Loan loan(const char* loanDate, std::optional<QString> returnDate)
{
    return Loan(Loan::Fields{.loanDate = loanDate, .returnDate = std::move(returnDate)});
}

TEST(LoanStatisticsTest, FiguresAndFormats)
{
    const auto empty = LoanStatistics::fromLoans({});
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.active, 0);
    // With no loans there is nothing to divide by, so the rate and the mean have no value instead
    // of 0.
    EXPECT_FALSE(empty.returnRate);
    EXPECT_FALSE(empty.averageDurationDays);

    const auto two =
        LoanStatistics::fromLoans({loan("2024-03-01", "2024-03-04"), loan("2024-03-02", {})});
    EXPECT_EQ(two.total, 2);
    EXPECT_EQ(two.active, 1);
    // One of two loans is back, so the rate is 1 / 2 * 100 = 50. The open loan has no length, and
    // the mean is that of the first alone: March 1 to March 4, 3 days.
    EXPECT_DOUBLE_EQ(*two.returnRate, 50.0);
    EXPECT_DOUBLE_EQ(*two.averageDurationDays, 3.0);

    // An empty return date still counts as returned; dates that do not read are left out of the
    // mean; a return before the loan counts by its length.
    const auto odd = LoanStatistics::fromLoans({loan("2024-03-01", ""),
                                                loan("2024-03-10T12:00:00", "2024-03-09T12:00:00"),
                                                loan("someday", "2024-03-04")});
    EXPECT_EQ(odd.active, 0);
    EXPECT_DOUBLE_EQ(*odd.returnRate, 100.0);
    // Only the second loan has two readable dates. It runs 24 hours backwards and counts as 1 day,
    // and it is divided by 1, not by the 3 returned loans.
    EXPECT_DOUBLE_EQ(*odd.averageDurationDays, 1.0);

    const auto unreadable = LoanStatistics::fromLoans({loan("x", "y")});
    EXPECT_FALSE(unreadable.averageDurationDays);
}

TEST(ReadingStatisticsTest, CountsPagesOfFinishedBooks)
{
    const QDateTime finished(QDate(2024, 1, 2), QTime(10, 0));
    const QList<Book> books = {
        Book(Book::Fields{.title = "read", .readingStatus = "read", .pageCount = 300}),
        Book(Book::Fields{.title = "finished", .finishedReadingAt = finished, .pageCount = 120}),
        Book(Book::Fields{.title = "no count", .finishedReadingAt = finished}),
        Book(Book::Fields{.title = "zero", .readingStatus = "read", .pageCount = 0}),
        Book(Book::Fields{.title = "reading", .readingStatus = "reading", .pageCount = 500}),
    };
    // Either the "read" status or a finishing date makes a book finished: 300 + 120 = 420. A
    // missing page count adds nothing, and the 500 pages of the book still being read stay out.
    EXPECT_EQ(totalPagesReadFromFinishedBooks(books), 420);
}

} // namespace
