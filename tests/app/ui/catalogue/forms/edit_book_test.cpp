// The edit form over the real core: what it opens with, the update it sends, the copies a save
// keeps, creates or removes, the finished-book news, the cover replaced at once, and the delete.

#include "app/ui/catalogue/forms/edit_book_fixture.h"

#include "ui/catalogue/forms/edit_book_values.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using EditBook = EditBookTest;

TEST_P(EditBook, OpensWithTheBooksFieldsSplitAndFormatted)
{
    awaitTask(settings->setCommerceEnabled(true));
    const auto id = bookWith({{"title", "Kindred"},
                              {"author", "A, B,C"},
                              {"price", 12},
                              {"publication_year", 1979},
                              {"reading_status", "wanted"}});
    // Over the bridge a new book takes no reading dates: they are set by an update.
    awaitTask(books->updateBook(id, {{"started_reading_at", "2024-03-05T10:00:00.000"}}));
    auto f = edit(id);
    EXPECT_EQ(f->authorField()->authors(), QStringList({"A", "B", "C"}));
    // A whole number is shown with one decimal: 12 becomes "12.0".
    EXPECT_EQ(f->price(), "12.0");
    EXPECT_EQ(f->year(), "1979");
    // The stored "wanted" opens as "wanting", and that is the value the chip is toggled with
    // below.
    EXPECT_EQ(f->readingStatus(), "wanting");
    EXPECT_EQ(f->startedDate(), "2024-03-05");
    EXPECT_EQ(f->startedDateShown(), "05/03/2024");
    // The date is loaded and formatted all the same; with this status the form just does not show
    // it.
    EXPECT_FALSE(f->showsStartedDate());

    // Tapping the selected chip clears the status; going back unchanged answers false.
    f->toggleStatus("wanting");
    EXPECT_EQ(f->readingStatus(), "");
    f->back();
    EXPECT_TRUE(closed);
    EXPECT_EQ(closedWith, QVariant(false));
}

TEST_P(EditBook, SaveSendsTheEditAndCelebratesAFinishedBookOnce)
{
    const auto id = bookWith({{"title", "Dune"}, {"reading_status", "reading"}});
    auto f = edit(id);
    // A year that is not a number does not stop the save: the book is stored without one. A bad
    // price does stop it, as the next test shows.
    f->setYear("19x4");
    f->setPrice("12,5");
    // The name is left in the input and never added as a chip; the save takes it along, trimmed of
    // its spaces.
    f->authorField()->setInput("  Frank Herbert ");
    f->toggleStatus("read");
    f->setDate("finished", QDate(2024, 3, 5));
    awaitTask(f->saveBook());
    // When the save fails the form stays open, so the message printed here is the reason it gave.
    ASSERT_TRUE(closed) << snacks.message().toStdString();
    EXPECT_EQ(closedWith, QVariant(true));
    EXPECT_EQ(finished, QStringList({"Dune"}));
    EXPECT_EQ(snacks.message(), tr("book_updated"));
    EXPECT_EQ(hubMarks, 1);

    const Book stored = awaitTask(books->getBook(id));
    EXPECT_EQ(stored.author().value_or(""), "Frank Herbert");
    EXPECT_FALSE(stored.publicationYear().has_value());
    EXPECT_DOUBLE_EQ(stored.price().value_or(0), 12.5);
    EXPECT_EQ(stored.readingStatus().value_or(""), "read");
    ASSERT_TRUE(stored.finishedReadingAt().has_value());
    EXPECT_EQ(stored.finishedReadingAt()->date(), QDate(2024, 3, 5));

    // Saved again while already read: no second overlay.
    closed = false;
    // This form opens on the stored book, whose status is already "read". The overlay belongs to
    // the change to that status, not to each save of a finished book.
    auto again = edit(id);
    awaitTask(again->saveBook());
    ASSERT_TRUE(closed);
    EXPECT_EQ(finished.size(), 1);
}

TEST_P(EditBook, ABadPriceOrAnEmptyTitleKeepsTheFormAndWritesNothing)
{
    const auto id = bookWith({{"title", "Dune"}});
    auto f = edit(id);
    f->setTitle("Dune Messiah");
    // The grouped price is refused before anything is written, so the new title is not stored
    // either.
    f->setPrice("1,234.5");
    awaitTask(f->saveBook());
    EXPECT_FALSE(closed);
    // The flag has to fall after a failure too, and the same form is saved again below.
    EXPECT_FALSE(f->saving());
    EXPECT_TRUE(snacks.message().startsWith(tr("error_updating_book") + ": "));
    EXPECT_EQ(awaitTask(books->getBook(id)).title(), "Dune");

    // The price is emptied first, so that only the missing title can stop the second save.
    f->setPrice("");
    f->setTitle("");
    awaitTask(f->saveBook());
    EXPECT_EQ(f->titleError(), tr("enter_title_error"));
    EXPECT_FALSE(closed);
}

// What the copies are after a save, by the owned flag before and after and the copies' statuses.
TEST_P(EditBook, SaveKeepsCreatesOrRemovesCopiesAsOwnershipChanged)
{
    // One save, with ownership going from ownedAtOpen to ownedNow over the given copies. In the
    // "lent copy stays" case, the available copy is removed and the loaned one is left. With no
    // answer set, a question would be dismissed, which counts as declining.
    struct Case
    {
        const char* name;
        bool ownedAtOpen;
        bool ownedNow;
        QStringList copies;
        QString chosenStatus;           // availability chip, "" leaves it
        std::optional<QVariant> answer; // to the removal question
        // In sorted order, as copyStatuses returns them.
        QStringList after;
        bool asks;
    };
    const Case cases[] = {
        {"owned off removes owned copies", true, false, {"available", "lost"}, "", true, {}, true},
        {"lent copy stays", true, false, {"available", "loaned"}, "", true, {"loaned"}, true},
        {"declined keeps all", true, false, {"available"}, "", false, {"available"}, true},
        {"borrowed book marked read keeps its copy",
         false,
         false,
         {"borrowed"},
         "",
         {},
         {"borrowed"},
         false},
        {"owned on without copies creates one", false, true, {}, "lost", {}, {"lost"}, false},
        {"owned copy takes the chosen status",
         true,
         true,
         {"available"},
         "lost",
         {},
         {"lost"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The closed flag and the list of questions belong to the fixture, so the previous case
        // would show through without this reset.
        closed = false;
        asked.clear();
        const auto id = bookWith(
            {{"title", "Copies"}, {"owned", c.ownedAtOpen}, {"reading_status", "reading"}});
        // Comes before edit(), because the form loads the copies when it opens.
        setCopies(id, c.copies);
        promptAnswer = c.answer;
        auto f = edit(id);
        f->setOwned(c.ownedNow);
        // Each case also changes the status from "reading" to "read", which later tells whether
        // the book itself was written.
        f->toggleStatus("read");
        if (!c.chosenStatus.isEmpty())
            f->setCopyStatus(c.chosenStatus);
        awaitTask(f->saveBook());
        EXPECT_EQ(copyStatuses(id), c.after);
        EXPECT_EQ(!asked.isEmpty(), c.asks);
        // Declining the removal calls off the whole save: the form stays open, the copies stay,
        // and the book keeps "reading". A case that asks nothing cannot be declined.
        const bool declined = c.asks && !(c.answer && c.answer->toBool());
        EXPECT_EQ(closed, !declined);
        EXPECT_EQ(awaitTask(books->getBook(id)).readingStatus().value_or(""),
                  declined ? "reading" : "read");
    }
}

TEST_P(EditBook, AReplacedCoverIsStoredAtOnceAndGoingBackAnswersTrue)
{
    const auto id = bookWith({{"title", "Cover"}, {"cover_url", "/covers/old.jpg"}});
    auto f = edit(id);
    nextCover = std::nullopt; // cancelled: nothing happens
    awaitTask(f->replaceCoverWith(false));
    EXPECT_EQ(f->coverVersion(), 0);
    nextCover = path("covers/1.jpg");
    awaitTask(f->replaceCoverWith(false));
    // The same file is set a second time. The address does not change, so the version is what
    // shows that there is a new picture: it goes from 1 to 2.
    awaitTask(f->replaceCoverWith(true));
    EXPECT_EQ(f->coverVersion(), 2);
    // Each replacement evicts the address it replaces: first the old cover, then the new file's
    // own address, whose cached picture would otherwise stay.
    EXPECT_EQ(evicted, QStringList({"/covers/old.jpg", *nextCover}));
    // No saveBook has run; the replacement itself wrote the cover. That is why going back answers
    // true.
    EXPECT_EQ(awaitTask(books->getBook(id)).storedCoverUrl().value_or(""), *nextCover);
    EXPECT_EQ(snacks.message(), tr("cover_photo_saved"));
    f->back();
    EXPECT_EQ(closedWith, QVariant(true));
}

TEST_P(EditBook, DeleteRunsOnlyAfterConfirmation)
{
    const auto id = bookWith({{"title", "Gone"}});
    auto f = edit(id);
    // The three answers in turn are dismissed, refused and confirmed. Nothing is deleted by the
    // first two, and the same form can ask again after each.
    promptAnswer.reset(); // dismissed
    awaitTask(f->deleteBook());
    promptAnswer = false;
    awaitTask(f->deleteBook());
    EXPECT_FALSE(closed);
    EXPECT_EQ(awaitTask(books->getBook(id)).title(), "Gone");
    promptAnswer = true;
    awaitTask(f->deleteBook());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(awaitTask(books->getBooks()).isEmpty());
}

TEST_P(EditBook, ACompleteIsbnFillsTheEmptyFieldsAtOnceAndHighlightsThemForAMoment)
{
    answer("9782070368228", R"({"title":"L'Étranger","authors":["Albert Camus","Anon"],
        "publisher":"Gallimard","publication_year":1972,"summary":"Un roman.",
        "cover_url":"http://covers.test/1.jpg"})");
    const auto id = bookWith({{"title", "Mine"}, {"page_count", 10}});
    auto f = edit(id);
    f->setIsbn("978-2-07-036822"); // twelve digits: no look-up
    EXPECT_FALSE(f->fetchingDetails());
    f->setIsbn("978-2-07-036822-8");
    // The look-up starts within the call that completes the number, and saving is blocked until it
    // ends.
    EXPECT_TRUE(f->fetchingDetails());
    EXPECT_FALSE(f->canSave());
    QTRY_VERIFY_WITH_TIMEOUT(!f->fetchingDetails(), 5000);
    EXPECT_EQ(lookups("9782070368228"), 1);

    EXPECT_EQ(f->title(), "Mine");
    // The answer's two authors are put in as a single chip, joined by a comma.
    EXPECT_EQ(f->authorField()->authors(), QStringList({"Albert Camus, Anon"}));
    EXPECT_EQ(f->publisher(), "Gallimard");
    EXPECT_EQ(f->year(), "1972");
    EXPECT_EQ(f->summary(), "Un roman.");
    // The title and the page count held values before the look-up, so both stay.
    EXPECT_EQ(f->pageCount(), "10");
    // The answer's cover address is not taken over, and the cover is missing from the filled
    // fields too.
    EXPECT_EQ(f->coverAddress(), "");
    EXPECT_EQ(f->autoFilledFields(), QStringList({"author", "publisher", "year", "summary"}));
    EXPECT_EQ(snacks.message(), tr("book_details_found"));
    // The highlight ends by itself, so the list is polled until a margin past its duration.
    QTRY_VERIFY_WITH_TIMEOUT(f->autoFilledFields().isEmpty(),
                             EditBookController::kHighlightMs + 2000);

    // Nothing is remembered: the same ISBN typed again is looked up again, and now that every
    // field holds text nothing is filled, yet the news still shows.
    snacks.hide();
    // Going down to twelve digits and back makes the number complete anew. The hyphens do not
    // matter, as both spellings are counted under the same digits.
    f->setIsbn("978-2-07-036822");
    f->setIsbn("9782070368228");
    QTRY_VERIFY_WITH_TIMEOUT(lookups("9782070368228") == 2 && !f->fetchingDetails(), 5000);
    EXPECT_TRUE(f->autoFilledFields().isEmpty());
    EXPECT_EQ(snacks.message(), tr("book_details_found"));
}

TEST_P(EditBook, IsbnLookupWarnsOnABadCheckDigitAndSkipsWhatItCannotUse)
{
    const auto id = bookWith({{"title", "Mine"}});
    auto f = edit(id);
    // A wrong check digit warns once and is looked up each time; nothing found is silent.
    f->setIsbn("9782070368229");
    QTRY_VERIFY_WITH_TIMEOUT(lookups("9782070368229") == 1 && !f->fetchingDetails(), 5000);
    f->setIsbn("978207036822");
    f->setIsbn("9782070368229");
    QTRY_VERIFY_WITH_TIMEOUT(lookups("9782070368229") == 2 && !f->fetchingDetails(), 5000);
    // Two look-ups, one warning: the log holds nothing for the second attempt, nor for the empty
    // results.
    EXPECT_EQ(snackLog, QStringList({tr("isbn_checksum_warning")}));
    EXPECT_EQ(f->publisher(), "");

    // A lower-case x is cut away by the cleaning: nine characters, no look-up.
    f->setIsbn("207036822x");
    QTest::qWait(200);
    // The total still counts just the two look-ups above, so no request went out under any other
    // number either.
    EXPECT_EQ(catalogue->totalHits(), 2);

    // An author chip keeps the answer's authors out; a title emptied by the user is filled.
    answer("9782070368228", R"({"title":"T","authors":["Ana"],"publisher":"P"})");
    // One chip is enough to count the author field as filled, so "Ana" is left out, while the
    // emptied title is open to the answer again.
    f->authorField()->add("Me");
    f->setTitle("");
    f->setIsbn("9782070368228");
    QTRY_VERIFY_WITH_TIMEOUT(!f->fetchingDetails() && lookups("9782070368228") == 1, 5000);
    EXPECT_EQ(f->title(), "T");
    EXPECT_EQ(f->authorField()->authors(), QStringList({"Me"}));
    EXPECT_EQ(f->autoFilledFields(), QStringList({"title", "publisher"}));
}

TEST_P(EditBook, CollectionsOpenAsChipsAndTheChangedSelectionIsSavedWithTheBook)
{
    const Collection kept = awaitTask(collections->createCollection("Kept", std::nullopt));
    const Collection dropped = awaitTask(collections->createCollection("Dropped", std::nullopt));
    const auto id = bookWith({{"title", "Grouped"}});
    awaitTask(collections->updateBookCollections(id, {kept.id(), dropped.id()}));
    auto f = edit(id);
    // No wait is needed, because edit() returns only after the form has loaded its collections.
    ASSERT_EQ(f->collectionSelector()->selection().size(), 2);

    f->collectionSelector()->remove(dropped.id());
    f->collectionSelector()->setInput("Fresh");
    // The typed name becomes part of the selection here, at the end of the list and ahead of the
    // save.
    awaitTask(f->collectionSelector()->addFromText());
    ASSERT_EQ(f->selectedCollections().size(), 2);
    EXPECT_EQ(f->selectedCollections().last().name(), "Fresh");

    awaitTask(f->saveBook());
    ASSERT_TRUE(closed);
    QStringList saved;
    for (const Collection& c : awaitTask(collections->getBookCollections(id)))
        saved << c.name();
    // Sorted by name, so the check does not rest on the order in which the core returns them.
    saved.sort();
    EXPECT_EQ(saved, QStringList({"Fresh", "Kept"}));

    // Going back after changing only the collections answers true.
    closed = false;
    auto again = edit(id);
    // The removal is never saved, yet it counts as a change for the answer of back().
    again->collectionSelector()->remove(kept.id());
    again->back();
    EXPECT_EQ(closedWith, QVariant(true));
}

INSTANTIATE_TEST_SUITE_P(Modes, EditBook, kBothModes, modeName);

TEST(EditBookValues, DatesPricesAndAuthorsReadAsTheFormShowsThem)
{
    namespace V = EditBookValues;
    EXPECT_EQ(V::displayDate("2024-03-05"), "05/03/2024");
    // Text that is not a date is shown as it stands, so an odd stored value stays visible.
    EXPECT_EQ(V::displayDate("someday"), "someday");
    EXPECT_EQ(V::displayDate(""), "");
    // Today is passed in, so the fallback for an empty or unreadable date does not depend on the
    // clock.
    const QDate today(2026, 12, 17);
    EXPECT_EQ(V::pickerStart("2010-06-01", today), QDate(2010, 6, 1));
    EXPECT_EQ(V::pickerStart("", today), today);
    EXPECT_EQ(V::pickerStart("nope", today), today);
    // The stored form adds midnight to the day. An empty date becomes null, which clears it, and
    // the day-first form shown on screen is refused with an exception.
    EXPECT_EQ(V::storedDate("2024-03-05"), "2024-03-05T00:00:00.000");
    EXPECT_TRUE(V::storedDate("").is_null());
    EXPECT_THROW(V::storedDate("05/03/2024"), std::exception);

    // A single comma or point is read as the decimal mark, and spaces around the number are
    // ignored. Both marks together, a unit or plain words are refused instead of being read in
    // part.
    const struct
    {
        const char* text;
        std::optional<double> value; // none: rejected
    } prices[] = {
        {"12,5", 12.5},           {"12.50", 12.5},      {" 7 ", 7.0}, {"1,234.5", std::nullopt},
        {"12 EUR", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& p : prices) {
        SCOPED_TRACE(p.text);
        if (p.value)
            EXPECT_DOUBLE_EQ(V::parsePrice(p.text).get<double>(), *p.value);
        else
            EXPECT_THROW(V::parsePrice(p.text), std::exception);
    }
    // An empty price is a valid way to have none, so it gives null and does not throw.
    EXPECT_TRUE(V::parsePrice("").is_null());
    EXPECT_EQ(V::priceText(12.5), "12.5");
    EXPECT_EQ(V::priceText(12), "12.0");
    EXPECT_EQ(V::priceText(0.1), "0.1");
    // The spaces around names are trimmed, and the trailing comma adds no empty author.
    EXPECT_EQ(V::splitAuthors("A, B,C,"), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(V::splitAuthors("").isEmpty());
}

} // namespace
