// A book's details page over the real core: its load, metadata card, rating and private switch,
// status changes with their dates, loans, actions and the value it closes with.

#include "app/ui/catalogue/details/book_details_fixture.h"

#include "services/api/api_service.h"
#include "services/translation_service.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Drives the controller of a book's details page against the real core and checks the stored data,
// the recorded messages and the value the page closes with. A test usually creates a book, scripts
// the sheets through answer, opens the page and awaits one action. It then reads the book back
// from the store or looks at the page's maps. The fixture's now stands in for the clock, so loan
// and reading dates are fixed. The changed flag decides whether closing tells the lists to
// refresh.
class BookDetails : public BookDetailsTest
{
protected:
    std::int64_t bookWith(nlohmann::ordered_json fields)
    {
        const auto created = awaitTask(api->createBook(fields));
        return created.data["id"].get<std::int64_t>();
    }
    // Sets the copies of a book: the owned book's first copy is made with it.
    QList<std::int64_t> copyIds(std::int64_t bookId)
    {
        QList<std::int64_t> ids;
        // The id is read without a check, which holds because these copies come back from the
        // store.
        for (const Copy& c : awaitTask(copies->getBookCopies(bookId)))
            ids.append(*c.id());
        return ids;
    }
};

TEST_P(BookDetails, ShowsTheMetadataCardWithPricesAndMissingValues)
{
    // The price row exists only while commerce is enabled, so the setting comes before the page is
    // opened.
    awaitTask(settings->setCommerceEnabled(true));
    const auto id = bookWith({{"title", "Solaris"}, {"author", "Stanisław Lem"}});
    const auto first = copyIds(id);
    // An owned book already has one copy, so that copy gets its price by an update. Two more are
    // created, which makes the three copies counted below.
    awaitTask(copies->updateCopy(first.first(),
                                 {{"book_id", id}, {"price", 8.0}, {"status", "available"}}));
    createCopy(id, {{"price", 12.0}});
    createCopy(id, {{"price", 8.0}});
    open(id);
    ASSERT_TRUE(page->loaded());
    EXPECT_EQ(page->bookMap()["title"], QString("Solaris"));
    // The prices 8, 12 and 8 are shown as a range from the lowest to the highest, with two
    // decimals and the currency.
    EXPECT_EQ(metadataValue("price"), "8.00 - 12.00 " + settings->currency());
    EXPECT_EQ(metadataValue("year"), QString("-"));
    EXPECT_EQ(metadataValue("publisher"), QString("-"));
    EXPECT_EQ(metadataValue("isbn"), QString("-"));
    EXPECT_FALSE(metadataValue("pages").isValid()); // no page count: the rating stands alone
    EXPECT_EQ(page->actions()["copyCount"], 3);
    // The copies text is built from the translations, so they have to be loaded before it is read.
    awaitTask(TranslationService::loadTranslations());
    EXPECT_EQ(page->actions()["quickCopiesText"], QString("3 copies"));

    awaitTask(settings->setCommerceEnabled(false));
    // The row goes without reopening the page, so the card has to read the setting each time it is
    // asked for.
    EXPECT_FALSE(metadataValue("price").isValid());
}

TEST_P(BookDetails, ABookAtHandShowsAtOnceAndAMissingOneNever)
{
    Book::Fields f;
    f.id = 999;
    f.title = QStringLiteral("Handed over");
    // Book 999 is not in the store; it is only handed to the page. The load that follows therefore
    // fails, and the handed book must survive it.
    page = std::make_unique<BookDetailsController>(deps(), 999, Book(f));
    EXPECT_TRUE(page->loaded()); // drawn before the load answers
    awaitTask(page->fetchBookDetails());
    EXPECT_EQ(page->bookMap()["title"], QString("Handed over")); // the failed load keeps it

    // Here no book is handed over and the id is unknown, so a failed load leaves the page
    // unloaded.
    open(424242);
    EXPECT_FALSE(page->loaded());
}

TEST_P(BookDetails, RatingAndPrivateSwitchAndTheCloseValue)
{
    const auto id = bookWith({{"title", "Kindred"}});
    open(id);
    awaitTask(page->updateRating(8));
    EXPECT_EQ(page->rating(), 8);
    EXPECT_EQ(stored(id).userRating(), 8);
    awaitTask(page->navigateBack());
    // The rating is stored, but the changed flag stays off: the page closes with false and no
    // refresh is sent.
    EXPECT_EQ(closedWith, QVariantList{false}); // a rating is no change for the lists
    EXPECT_EQ(refresh.refreshCount(), 0);

    open(id);
    awaitTask(page->togglePrivate(true));
    EXPECT_TRUE(stored(id).isPrivate());
    EXPECT_TRUE(page->bookMap()["isPrivate"].toBool());
    awaitTask(page->navigateBack());
    // closedWith still holds the false of the first close, so the last entry is read. The refresh
    // count is now 1, from the second close alone.
    EXPECT_EQ(closedWith.last(), QVariant(true));
    EXPECT_EQ(refresh.refreshCount(), 1);
}

TEST_P(BookDetails, StatusChangesStoreTheirDates)
{
    struct Case
    {
        const char* from;
        const char* to;
        const char* dateChoice; // answer of the date sheet; null: not asked
        const char* dateField;
        bool hasDate;
        int celebrations;
        // The "✓" pill: only a book that becomes read.
        bool tick;
    };
    // Starting with "today" stores the date of now. Finishing with "none" stores no date, while
    // "pick" opens the date picker and stores its answer. Going from read back to to_read asks for
    // no date and celebrates nothing.
    const Case cases[] = {
        {"to_read", "reading", "today", "started_reading_at", true, 1, false},
        {"reading", "read", "none", "finished_reading_at", false, 1, true},
        {"reading", "read", "pick", "finished_reading_at", true, 1, true},
        {"read", "to_read", nullptr, nullptr, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const auto id = bookWith({{"title", "Status"}, {"reading_status", c.from}});
        // The cases share one fixture, so the records are cleared here. Otherwise the counts would
        // add up from case to case.
        closedWith.clear();
        celebrations.celebrated.clear();
        celebrations.pills.clear();
        asked.clear();
        // The page may ask three questions in turn: the new status, the kind of date and, after
        // "pick", the date itself. The answer depends on the kind alone.
        answer = [&](const QString& kind, const QVariantMap&) -> QVariant {
            if (kind == "statusPicker")
                return QString::fromLatin1(c.to);
            if (kind == "dateChoice")
                return QString::fromLatin1(c.dateChoice);
            if (kind == "datePicker")
                return QDate(2024, 12, 24);
            return {};
        };
        open(id);
        awaitTask(page->showStatusPicker());
        const Book after = stored(id);
        EXPECT_EQ(after.readingStatus(), QString::fromLatin1(c.to));
        EXPECT_EQ(asked.contains("dateChoice"), c.dateChoice != nullptr);
        // The null check comes first, because the last case names no date field. QLatin1String
        // compares the text; the bare pointers could differ for equal text.
        if (c.dateField && QLatin1String(c.dateField) == QLatin1String("started_reading_at")) {
            ASSERT_TRUE(after.startedReadingAt());
            EXPECT_EQ(after.startedReadingAt()->date(), now.date());
        }
        if (c.dateField && QLatin1String(c.dateField) == QLatin1String("finished_reading_at")) {
            EXPECT_EQ(after.finishedReadingAt().has_value(), c.hasDate);
            if (c.hasDate)
                EXPECT_EQ(after.finishedReadingAt()->date(), QDate(2024, 12, 24));
        }
        EXPECT_EQ(celebrations.celebrated.size(), c.celebrations);
        EXPECT_EQ(celebrations.pills, c.tick ? QStringList{QString::fromUtf8("✓")} : QStringList());
        EXPECT_TRUE(page->changedFlag());
        // The changed flag is read before closing, and closing then has to pass on the same value.
        awaitTask(page->navigateBack());
        EXPECT_EQ(closedWith, QVariantList{true});
    }
}

TEST_P(BookDetails, DismissedSheetsAndTheSameStatusWriteNothing)
{
    const auto id = bookWith({{"title", "Unchanged"}, {"reading_status", "to_read"}});
    // The three scripts dismiss the status sheet, choose the status the book already has, and
    // choose "read" with a date but cancel the date picker. The last must drop the whole change:
    // the book may not become read without the date that was asked for.
    for (auto script : std::vector<std::function<QVariant(const QString&, const QVariantMap&)>>{
             [](const QString&, const QVariantMap&) { return QVariant(); },
             [](const QString&k, const QVariantMap&) {
                 return k == "statusPicker" ? QVariant("to_read") : QVariant();
             },
             [](const QString&k, const QVariantMap&) {
                 return k == "statusPicker" ? QVariant("read")
                        : k == "dateChoice" ? QVariant("pick")
                                            : QVariant(); // the date picker is cancelled
             }}) {
        answer = script;
        open(id);
        awaitTask(page->showStatusPicker());
        EXPECT_EQ(stored(id).readingStatus(), QString("to_read"));
        EXPECT_FALSE(page->changedFlag());
    }
    // Checked after the loop, so it covers the three scripts together.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(BookDetails, InventoryStatusesAndUnknownValues)
{
    // With this setting the page offers a different set of statuses, and the book's stored "read"
    // is not in it. The chip still shows a label for it but reports it as unknown, and the stored
    // value stays until another is chosen.
    awaitTask(settings->setInventoryStatusesEnabled(true));
    const auto id = bookWith({{"title", "Shelf"}, {"reading_status", "read"}});
    answer = [](const QString& k, const QVariantMap&) {
        return k == "statusPicker" ? QVariant("missing") : QVariant();
    };
    open(id);
    EXPECT_FALSE(page->statusChip()["known"].toBool()); // "read" is no inventory status
    EXPECT_EQ(page->statusChip()["label"], QString("reading_status_read"));
    awaitTask(page->showStatusPicker());
    EXPECT_EQ(stored(id).readingStatus(), QString("missing"));
    // An inventory status such as "missing" has no reading date and nothing to celebrate.
    EXPECT_FALSE(asked.contains("dateChoice"));
    EXPECT_TRUE(celebrations.celebrated.isEmpty());
    EXPECT_TRUE(page->statusChip()["known"].toBool());
}

TEST_P(BookDetails, LoanRowsAndDeleteBlockedWhileLent)
{
    const auto id = bookWith({{"title", "Lent out"}});
    const auto copy = copyIds(id).first();
    const auto ada = createContact("Lovelace");
    // The notes belong to the contact, not to the loan, yet the loan row has to show them.
    awaitTask(api->updateContact(
        ada, {{"name", "Lovelace"}, {"type", "borrower"}, {"notes", "Keeps books for months"}}));
    // The due date is the fixture's current day, which puts the loan right at the edge between due
    // and overdue.
    ASSERT_TRUE(awaitTask(api->createLoan({{"copy_id", copy},
                                           {"contact_id", ada},
                                           {"loan_date", "2025-01-10"},
                                           {"due_date", "2025-01-31"}}))
                    .isSuccess());
    open(id);
    const QVariantList rows = page->loanRows();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap row = rows.first().toMap();
    EXPECT_TRUE(row["lent"].toBool());
    EXPECT_EQ(row["notes"], QString("Keeps books for months"));
    EXPECT_EQ(row["urgency"], QString("late")); // due today, seen in the afternoon
    EXPECT_FALSE(row["overdue"].toBool());
    // Only the clock moves and the page is not reloaded, so the rows have to be worked out from
    // now on each call. On 1 February the loan due on 31 January is overdue.
    now = now.addDays(1);
    EXPECT_TRUE(page->loanRows().first().toMap()["overdue"].toBool());

    // While a copy is lent the delete action is disabled with a tooltip that gives the reason, and
    // the return action is offered.
    EXPECT_FALSE(page->actions()["deleteEnabled"].toBool());
    EXPECT_EQ(page->actions()["deleteTooltip"], QString("delete_disabled_lent_tooltip"));
    EXPECT_TRUE(page->actions()["return"].toBool());

    // Returning closes the local loan and the copy is back.
    awaitTask(page->returnLentBook());
    EXPECT_EQ(messages.last(), QString("success: book_returned"));
    EXPECT_TRUE(awaitTask(loans->getLoans(QStringLiteral("active"))).isEmpty());
    // The page is loaded again so that the delete action is judged by the copy's new state.
    reload();
    EXPECT_TRUE(page->actions()["deleteEnabled"].toBool());
}

TEST_P(BookDetails, DeletingMarksTheHubCatalogueAndCloses)
{
    const auto id = bookWith({{"title", "Gone"}});
    // Answers true to the confirmation and false to any other question, so the book is deleted
    // only because the page asked to confirm.
    answer = [](const QString& k, const QVariantMap&) { return QVariant(k == "confirm"); };
    open(id);
    awaitTask(page->deleteBook());
    EXPECT_EQ(hub.marked, 1);
    EXPECT_EQ(refresh.refreshCount(), 1);
    EXPECT_EQ(closedWith, QVariantList{true});
    EXPECT_EQ(messages.last(), QString("info: book_deleted"));
    // Reading a deleted book throws, which shows that it is gone from the core and not just from
    // the page.
    EXPECT_THROW(stored(id), std::exception);
}

TEST_P(BookDetails, BorrowingFromAContactThenGivingItBack)
{
    // A book that is not owned starts without a copy. The single copy found later is thus the one
    // that borrowing made.
    const auto id = bookWith({{"title", "Not mine"}, {"owned", false}, {"isbn", "9780141439518"}});
    // The contacts are created in reverse order of name, so Alba can only come first if the list
    // is sorted.
    createContact("Zed");
    createContact("Alba");
    answer = [](const QString& k, const QVariantMap& args) -> QVariant {
        if (k == "selectLender") {
            const auto entries = args["entries"].toList();
            EXPECT_EQ(entries.first().toMap()["label"], QString("Alba")); // sorted by name
            return entries.first().toMap()["value"];
        }
        return k == "confirm" ? QVariant(true) : QVariant();
    };
    open(id);
    EXPECT_TRUE(page->actions()["borrow"].toBool());
    EXPECT_FALSE(page->actions()["giveBack"].toBool());
    awaitTask(page->borrowFromContact());
    EXPECT_EQ(messages.last(), QString("info: book_borrowed_from Alba"));
    reload();
    // Borrowing adds one copy with the status "borrowed", and this copy turns the borrow action
    // off and the give back action on.
    ASSERT_EQ(page->copies().size(), 1);
    EXPECT_EQ(page->copies().first().status(), QString("borrowed"));
    EXPECT_FALSE(page->copies().first().isTemporary());
    EXPECT_FALSE(page->actions()["borrow"].toBool());
    EXPECT_TRUE(page->actions()["giveBack"].toBool());

    awaitTask(page->giveBackBorrowed());
    EXPECT_EQ(messages.last(), QString("success: book_returned_success"));
    // The list holds one entry, so giving the book back closes the page and borrowing it did not.
    EXPECT_EQ(closedWith, QVariantList{true});
    EXPECT_EQ(refresh.refreshCount(), 1);
}

TEST_P(BookDetails, QuickCopiesAndEditing)
{
    const auto id = bookWith({{"title", "Copies"}});
    open(id);
    // The quick copies action is off while the book has just its first copy.
    EXPECT_FALSE(page->actions()["quickCopies"].toBool());
    awaitTask(page->addCopyQuickly());
    awaitTask(page->addCopyQuickly());
    // The first copy and two added ones make 3, and removing one leaves 2. These changes do not
    // set the changed flag.
    EXPECT_EQ(page->copies().size(), 3);
    awaitTask(page->removeCopyQuickly());
    EXPECT_EQ(page->copies().size(), 2);
    EXPECT_FALSE(page->changedFlag());

    // An invalid result from the edit page means that nothing was saved, so the cover version
    // stays at 0. A result of true raises it to 1 and sets the changed flag.
    pushResult = QVariant(); // the edit page closed without saving
    awaitTask(page->editBook());
    EXPECT_EQ(pushed.last(), QStringLiteral("/books/%1/edit").arg(id));
    EXPECT_EQ(page->coverVersion(), 0);
    pushResult = true;
    awaitTask(page->editBook());
    EXPECT_EQ(page->coverVersion(), 1);
    EXPECT_TRUE(page->changedFlag());
}

TEST_P(BookDetails, MetadataRefreshOutcomes)
{
    const auto id = bookWith({{"title", "Old title"}, {"isbn", "9780441013593"}});
    open(id);
    // No metadata at all and metadata without usable values are different outcomes. An empty title
    // and a null author count as no change, so the sheet is not opened and the old title is kept.
    metadata.reset();
    awaitTask(page->refreshBookMetadata());
    EXPECT_EQ(messages.last(), QString("info: refresh_metadata_not_found"));
    metadata = nlohmann::ordered_json{{"title", ""}, {"author", nullptr}};
    awaitTask(page->refreshBookMetadata());
    EXPECT_EQ(messages.last(), QString("info: refresh_metadata_no_changes"));
    EXPECT_FALSE(asked.contains("metadataRefresh"));

    // The year is found as text, while the sheet's answer holds it as a number. The stored values
    // match that answer.
    metadata = nlohmann::ordered_json{{"title", "New title"}, {"publication_year", "1965"}};
    answer = [](const QString& k, const QVariantMap&) -> QVariant {
        return k == "metadataRefresh"
                   ? QVariant(QVariantMap{{"title", "New title"}, {"publication_year", 1965LL}})
                   : QVariant();
    };
    awaitTask(page->refreshBookMetadata());
    EXPECT_EQ(messages.last(), QString("info: refresh_metadata_applied"));
    EXPECT_EQ(stored(id).title(), QString("New title"));
    EXPECT_EQ(stored(id).publicationYear(), 1965);
    EXPECT_TRUE(page->changedFlag());
    EXPECT_FALSE(page->refreshingMetadata());
}

TEST_P(BookDetails, TagsAndCollectionsNavigate)
{
    const auto id = bookWith({{"title", "Tagged"}, {"subjects", {"Science Fiction > Classics"}}});
    open(id);
    page->openTag(QStringLiteral("Science Fiction > Classics"));
    // The whole path of the tag goes into the address, with spaces as %20 and ">" as %3E, so that
    // it stays one query value.
    EXPECT_EQ(replaced.last(), QString("/books?tag=Science%20Fiction%20%3E%20Classics"));
}

TEST_P(BookDetails, LendingToAContactRunsThreeWeeks)
{
    const auto id = bookWith({{"title", "Lent"}});
    const auto first = copyIds(id).first();
    const auto contactId = createContact("Achebe");
    const Contact contact = awaitTask(contacts->getContact(contactId));
    open(id);
    awaitTask(page->lendTo(BookLendRecipient{contact}));
    EXPECT_EQ(messages.last(), QString("info: book_lent_to Achebe"));
    const QList<Loan> active = awaitTask(loans->getLoans(QStringLiteral("active")));
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active.first().copyId(), first);
    EXPECT_EQ(active.first().loanDate(), QString("2025-01-31"));
    // Three weeks are 21 days: from 31 January 2025 that is 21 February.
    EXPECT_EQ(active.first().dueDate(), QString("2025-02-21"));
    EXPECT_EQ(celebrations.celebrated.size(), 1);
    // Lending is celebrated but does not set the changed flag, so closing the page afterwards
    // would not refresh the lists for it.
    EXPECT_FALSE(page->changedFlag());

    // With no copy available the first copy of the list is lent; without any copy nothing is.
    const auto bare = bookWith({{"title", "No copies"}, {"owned", false}});
    // This book is not owned and has no copy, so there is nothing to lend and the page only says
    // so.
    open(bare);
    awaitTask(page->lendTo(BookLendRecipient{contact}));
    EXPECT_EQ(messages.last(), QString("info: no_available_copies"));
}

TEST_P(BookDetails, OfferingToAnUnknownPeerFails)
{
    const auto id = bookWith({{"title", "Offered"}, {"isbn", "9780000000002"}});
    open(id);
    // The recipient carries a peer's id and name and no contact, so lending has to go through the
    // core's server and not through a local loan.
    BookLendRecipient peer;
    peer.peerId = 4242;
    peer.peerName = QStringLiteral("Far Library");
    awaitTask(page->lendTo(peer));
    // The core's server does not know the peer: the failure is the lending error, with its text.
    EXPECT_TRUE(messages.last().startsWith("error: error_lending_book: "))
        << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains("404")) << messages.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Core, BookDetails, ::testing::Values(true), modeName);

} // namespace
