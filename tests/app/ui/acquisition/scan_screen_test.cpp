// The ISBN capture screen over the real core: typed ISBNs in single mode, the batch queue with
// its dialogs, and filing the queue onto a shelf and into a collection.

#include "app/ui/acquisition/scan_screen_fixture.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Called without arguments, `screen()` builds the controller in single mode: a valid ISBN ends the
// screen, while an invalid one keeps it open with a question.
TEST_P(ScanScreenTest, SingleModeClosesWithTheTypedIsbnAndRejectsInvalidOnes)
{
    auto s = screen();
    EXPECT_FALSE(s->batchMode());

    // Blank text raises no question at all. The short wait gives a prompt opened late by the event
    // loop time to show up before the check.
    s->setIsbnText("   ");
    s->submit();
    QTest::qWait(50);
    EXPECT_TRUE(s->prompts()->open().isEmpty());

    // A wrong check digit, and a valid-looking 13 digits outside 978/979.
    for (const QString bad : {QStringLiteral("9782070368229"), QStringLiteral("9772070368227")}) {
        // For the first number the weighted sum of 978207036822 is 112, so the check digit has to
        // be 8 and the final 9 is refused.
        s->setIsbnText(bad);
        s->submit();
        EXPECT_EQ(reply(*s), "invalidIsbn") << bad.toStdString();
        // Dismissing the dialog leaves the refused text in the field. The `submit()` after the
        // loop relies on this, as it sends the last bad number again.
        EXPECT_EQ(s->isbnText(), bad);
        EXPECT_FALSE(closed);
    }

    // From the invalid dialog: the input dialog, whose text (unchecked) opens the add form and
    // returns nothing to the caller; or the add form without an ISBN.
    s->submit();
    EXPECT_EQ(reply(*s, QVariant("enterIsbn")), "invalidIsbn");
    // Answering the first dialog opens a second one, so two replies follow one `submit()`. The
    // text given here is passed on without an ISBN check.
    EXPECT_EQ(reply(*s, QVariant("12345")), "isbnInput");
    s->submit();
    EXPECT_EQ(reply(*s, QVariant("addManually")), "invalidIsbn");
    // The add form opens only after the event loop has delivered the answers, hence the retrying
    // comparison. The order of `openedArgs` shows which route carried the ISBN.
    QTRY_COMPARE(opened.size(), 2);
    EXPECT_EQ(opened, QStringList({"/books/add", "/books/add"}));
    EXPECT_EQ(openedArgs, QList<QVariantMap>({{{"isbn", "12345"}}, {}}));
    EXPECT_FALSE(closed);

    s->setIsbnText(" 978-2-07-036822-8 ");
    s->submit();
    // There is no wait here: with a valid ISBN in single mode `submit()` closes the screen before
    // it returns. The surrounding spaces are cut off, but the hyphens reach the caller as typed.
    EXPECT_TRUE(closed);
    EXPECT_EQ(closedWith, QVariant("978-2-07-036822-8"));
    EXPECT_TRUE(s->isbnText().isEmpty());
}

TEST_P(ScanScreenTest, OfflineAtStartShowsTheBannerInBothModes)
{
    // Set before `screen()`, because that also starts the controller, and the connectivity
    // callback reads this flag when it is called.
    online = false;
    for (const bool batch : {false, true}) {
        auto s = screen({{"batch", batch}});
        QTRY_VERIFY(s->offline());
    }
}

TEST_P(ScanScreenTest, FilesTheQueueOntoAShelfAndIntoACollection)
{
    const Collection classics = awaitTask(collections->createCollection("Classics", std::nullopt));
    // The shelf name holds characters with a special meaning in URLs. It has to arrive unchanged
    // in the queue data, the add form's arguments and the stored subjects.
    const QString shelf = QStringLiteral("Attic & Co #2 + 50%");
    const Book owned = awaitTask(
        books->createBook({{"title", "Owned"}, {"isbn", kOwned.toStdString()}, {"owned", true}}));
    const Book notOwned = awaitTask(books->createBook({{"title", "Wishlist"},
                                                       {"isbn", kNotOwned.toStdString()},
                                                       {"owned", false},
                                                       {"subjects", {shelf.toStdString()}}}));
    // Copies are counted before the filing, so the later checks measure what `commitBatch()`
    // changes, whatever number `createBook` leaves behind.
    const int ownedCopies = int(awaitTask(copies->getBookCopies(*owned.id())).size());
    const int notOwnedCopies = int(awaitTask(copies->getBookCopies(*notOwned.id())).size());
    answerFound(kNewA, R"({"title":"Dune","authors":["Frank Herbert"],"publisher":"Chilton",
                          "publication_year":"1965","cover_url":null,"summary":"Sand."})");
    // No title and a year that is not a number: the entry must still be queued, with a placeholder
    // title and a null year.
    answerFound(kNewB, R"({"publication_year":"19x5"})");

    auto s = screen({{"batch", true},
                     {"shelfId", shelf},
                     {"shelfName", "Attic"},
                     {"collectionId", classics.id()}});
    ASSERT_TRUE(s->batchMode());
    // The label shows the shelf's name, while the books are filed under `shelfId`.
    EXPECT_EQ(s->destinationLabel(), "Attic");

    // The typing order fixes the queue positions used below: 0 is `kNewA`, 1 is `kNewB`, then the
    // owned and the wishlist book.
    enterFound(*s, {kNewA, kNewB});
    EXPECT_TRUE(enterForCopy(*s, kOwned));
    EXPECT_TRUE(enterForCopy(*s, kNotOwned));
    // Unknown online: the not-found dialog; unknown offline: the offline one. Neither queues.
    enter(*s, kUnknown);
    EXPECT_EQ(reply(*s), "notFound");
    // The next ISBN may be typed only once processing has ended, since the screen drops input that
    // arrives earlier.
    settle(*s);
    // The connectivity callback reads the flag on each call, so going offline in the middle of a
    // session affects the next look-up.
    online = false;
    enter(*s, kUnknown);
    EXPECT_EQ(reply(*s, QVariant("addManually")), "offline");
    settle(*s);
    EXPECT_TRUE(s->offline());
    QTRY_COMPARE(opened, QStringList({"/books/add"}));
    // In batch mode the add form also gets the shelf and the collection, so a book entered by hand
    // can go to the same destination.
    EXPECT_EQ(
        openedArgs.last(),
        QVariantMap({{"isbn", kUnknown}, {"shelfId", shelf}, {"collectionId", classics.id()}}));

    // Six ISBNs were typed, and the two unknown ones left no entry.
    ASSERT_EQ(s->queueLength(), 4);
    EXPECT_EQ(s->addedCount(), 4);
    EXPECT_EQ(s->lastAddedTitle(), "Wishlist");
    const BatchedBook& untitled = s->batch()[1];
    // The placeholder stands both in the entry's title and in the data to be stored. Missing
    // fields are still present as keys, the author as empty text and the unreadable year as null.
    EXPECT_EQ(untitled.title, "Unknown Title");
    EXPECT_EQ(untitled.bookData->at("title"), "Unknown Title");
    EXPECT_EQ(untitled.bookData->at("author"), "");
    EXPECT_TRUE(untitled.bookData->contains("publisher"));
    EXPECT_TRUE(untitled.bookData->at("publication_year").is_null());
    EXPECT_EQ(untitled.bookData->at("subjects"), nlohmann::ordered_json({shelf.toStdString()}));

    awaitTask(s->commitBatch());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closedWith, QVariant(true));
    // The fixture records progress on `changed` while saving and skips repeats. Four entries give
    // 0/4, 1/4, 2/4, 3/4 and 4/4.
    EXPECT_EQ(progress, QList<double>({0.0, 0.25, 0.5, 0.75, 1.0}));
    // The hub mark, the refresh and the has-books mark come once for the whole batch, not once per
    // entry.
    EXPECT_EQ(hubMarks, 1);
    EXPECT_EQ(refresh.refreshCount(), 1);
    EXPECT_EQ(hasBooksMarks, 1);

    const Book dune = stored(kNewA);
    EXPECT_EQ(dune.title(), "Dune");
    EXPECT_EQ(dune.author(), std::optional<QString>("Frank Herbert"));
    EXPECT_EQ(dune.publicationYear(), std::optional<std::int64_t>(1965));
    EXPECT_EQ(dune.subjects().value_or(QStringList()), QStringList({shelf}));
    EXPECT_EQ(stored(kNewB).title(), "Unknown Title");
    EXPECT_EQ(stored(kOwned).subjects().value_or(QStringList()), QStringList({shelf}));
    // This book already had the shelf among its subjects, and filing it again must not list the
    // shelf twice.
    EXPECT_EQ(stored(kNotOwned).subjects().value_or(QStringList()), QStringList({shelf}));
    // Only the book already owned gains a copy. The wishlist book keeps its count although
    // "addCopy" was answered for it too.
    EXPECT_EQ(awaitTask(copies->getBookCopies(*owned.id())).size(), ownedCopies + 1);
    EXPECT_EQ(awaitTask(copies->getBookCopies(*notOwned.id())).size(), notOwnedCopies);
    // New and existing books alike must end up in exactly one collection, the one given to the
    // screen.
    for (const QString& isbn : {kNewA, kNewB, kOwned, kNotOwned}) {
        const QList<Collection> joined =
            awaitTask(collections->getBookCollections(*stored(isbn).id()));
        ASSERT_EQ(joined.size(), 1) << isbn.toStdString();
        EXPECT_EQ(joined.first().id(), classics.id());
    }
    EXPECT_FALSE(awaitTask(books->findBookByIsbn(kUnknown)).has_value());
    // Every entry was filed: no result message.
    EXPECT_FALSE(snackLog.join('|').contains(tr("batch_scan_result")));
}

TEST_P(ScanScreenTest, QueueKeepsOneEntryPerTypedIsbnAndCanBeEditedAndEmptied)
{
    answerFound(kNewA, R"({"title":"Dune","author":"Frank Herbert"})");
    answerFound(kNewB, R"({"title":"Emma"})");
    auto s = screen({{"batch", true}});

    // `enter()` does not wait for the look-up, which lets the next ISBN arrive while this one is
    // still being processed.
    enter(*s, kNewA);
    // Typed while the first is processed (or in the pause after it): dropped.
    QTRY_VERIFY(s->processing());
    enter(*s, kNewB);
    settle(*s);
    EXPECT_EQ(s->queueLength(), 1);
    EXPECT_TRUE(s->isbnText().isEmpty());

    // A text already in the queue raises a message instead of a dialog, so there is no question to
    // reply to here.
    enter(*s, kNewA);
    QTest::qWait(50);
    EXPECT_EQ(snacks.message(), tr("batch_scan_duplicate"));
    EXPECT_EQ(s->queueLength(), 1);
    // The same ISBN with hyphens is another text: it is looked up again, not dropped.
    enter(*s, "978-0-00-000001-9");
    EXPECT_EQ(reply(*s), "notFound");
    settle(*s);
    // The earlier `kNewB` was dropped without being remembered, so it does not count as a
    // duplicate now.
    enter(*s, kNewB);
    settle(*s);
    ASSERT_EQ(s->queueLength(), 2);
    // Without a shelf the map carries no subjects.
    EXPECT_FALSE(s->batch()[0].bookData->contains("subjects"));

    // With an empty title the entry shows its ISBN, while the data keeps the empty text. An empty
    // publisher becomes null, and the year "1965" becomes the number 1965.
    s->saveEntry(0, "", "F. Herbert", "", "1965");
    EXPECT_EQ(s->batch()[0].title, kNewA);
    EXPECT_EQ(s->batch()[0].bookData->at("title"), "");
    EXPECT_TRUE(s->batch()[0].bookData->at("publisher").is_null());
    EXPECT_EQ(s->batch()[0].bookData->at("publication_year"), 1965);
    s->saveEntry(0, "Dune", "", "Ace", "19a5");
    // "19a5" is not read as far as its digits go: the whole year becomes null, replacing the
    // earlier 1965.
    EXPECT_TRUE(s->batch()[0].bookData->at("publication_year").is_null());

    s->removeAt(1);
    // Removing the newest entry makes the label fall back to the one that is now last.
    EXPECT_EQ(s->lastAddedTitle(), "Dune");
    enter(*s, kNewB); // removed, so it may come again
    settle(*s);
    EXPECT_EQ(s->queueLength(), 2);

    // Back with entries asks first; "cancel" keeps the queue, "discard" closes with false.
    EXPECT_FALSE(s->requestBack());
    // `requestBack()` returned false because the decision now lies with the dialog. Answering
    // false keeps the screen and its queue.
    EXPECT_EQ(reply(*s, QVariant(false)), "discard");
    EXPECT_FALSE(closed);
    EXPECT_FALSE(s->requestBack());
    EXPECT_EQ(s->prompts()->open().first().args.value("count"), 2);
    EXPECT_EQ(reply(*s, QVariant(true)), "discard");
    QTRY_VERIFY(closed);
    EXPECT_EQ(closedWith, QVariant(false));
    // Queued entries live only in the screen until they are filed, so discarding them leaves the
    // library empty.
    EXPECT_TRUE(awaitTask(books->getBooks()).isEmpty());
}

TEST_P(ScanScreenTest, SkippedExistingBookIsAskedAgainAndAnEmptyQueueClosesWithFalse)
{
    createBook("Owned", kOwned.toStdString());
    auto s = screen({{"batch", true}});
    enter(*s, kOwned);
    // A skipped ISBN is not remembered as a duplicate, which is why typing it again brings the
    // same question.
    EXPECT_EQ(reply(*s, QVariant("skip")), "existingBook");
    settle(*s);
    enter(*s, kOwned);
    EXPECT_EQ(reply(*s), "existingBook");
    settle(*s);
    EXPECT_EQ(s->queueLength(), 0);
    // With nothing queued there is nothing to lose, so going back is allowed at once.
    EXPECT_TRUE(s->requestBack());

    s->bottomAction();
    QTRY_VERIFY(closed);
    EXPECT_EQ(closedWith, QVariant(false));
    EXPECT_EQ(hubMarks, 0);
}

// A book queued for a copy and deleted elsewhere before the filing: its entry fails, the others
// are filed, and the result tells both counts. When every entry fails nothing is announced.
TEST_P(ScanScreenTest, EntriesThatFailToFileAreCountedAndReported)
{
    struct Case
    {
        const char* name;
        bool withNewBooks;
        // The text expected after the translated message, and whether the screen closes with true,
        // which takes at least one filed entry.
        QString result;
        bool closesWith;
    };
    const Case cases[] = {
        {"one of three fails", true, QStringLiteral(": 2 ✓, 1 ✗"), true},
        {"all fail", false, QStringLiteral(": 0 ✓, 1 ✗"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so its marks and messages are reset here. The refresh
        // counter is compared by difference instead.
        closed = false;
        hubMarks = 0;
        hasBooksMarks = 0;
        snackLog.clear();
        const int refreshesBefore = refresh.refreshCount();
        const Book gone = awaitTask(books->createBook(
            {{"title", "Gone"}, {"isbn", kOwned.toStdString()}, {"owned", true}}));
        answerFound(kNewA, R"({"title":"Dune"})");
        answerFound(kNewB, R"({"title":"Emma"})");

        auto s = screen({{"batch", true}, {"shelfId", "Attic"}});
        if (c.withNewBooks)
            enterFound(*s, {kNewA, kNewB});
        EXPECT_TRUE(enterForCopy(*s, kOwned));
        // The deletion has to fall between queueing and filing: the entry then still refers to a
        // book that no longer exists.
        awaitTask(books->deleteBook(*gone.id()));

        awaitTask(s->commitBatch());
        ASSERT_TRUE(closed);
        EXPECT_EQ(closedWith, QVariant(c.closesWith));
        // `value()` yields an empty string when nothing was logged, so the check fails normally
        // instead of indexing out of range.
        EXPECT_EQ(snackLog.value(snackLog.size() - 1), tr("batch_scan_result") + c.result);
        EXPECT_EQ(snacks.kind(), "warning");
        const bool filed = c.withNewBooks;
        EXPECT_EQ(hubMarks, filed ? 1 : 0);
        EXPECT_EQ(hasBooksMarks, filed ? 1 : 0);
        EXPECT_EQ(refresh.refreshCount() - refreshesBefore, filed ? 1 : 0);
        EXPECT_EQ(awaitTask(books->getBooks()).size(), filed ? 2 : 0);
        // Empties the library for the next case, which expects to find no books after its filing.
        for (const Book& book : awaitTask(books->getBooks()))
            awaitTask(books->deleteBook(*book.id()));
    }
}

// The screen closes while its first entry is being created: that entry still joins the
// collection (its steps use copies of what the screen held), and nothing more is filed or said.
TEST_P(ScanScreenTest, AnEntryBeingFiledWhenTheScreenClosesIsFiledWhole)
{
    const Collection classics = awaitTask(collections->createCollection("Classics", std::nullopt));
    answerFound(kNewA, R"({"title":"Dune"})");
    answerFound(kNewB, R"({"title":"Emma"})");
    auto s = screen({{"batch", true}, {"collectionId", classics.id()}});
    enterFound(*s, {kNewA, kNewB});
    ASSERT_EQ(s->queueLength(), 2);

    // A QCoro task starts running when it is called and returns at its first suspension. Keeping
    // the task, rather than awaiting it, leaves the filing half done.
    QCoro::Task<void> commit = s->commitBatch();
    ASSERT_FALSE(commit.isReady()) << "the creation of the first book is under way";
    // Destroys the controller while its coroutine is suspended. From here on the coroutine can
    // rely only on what it copied.
    s.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return commit.isReady(); }, 5000));

    const QList<Collection> joined =
        awaitTask(collections->getBookCollections(*stored(kNewA).id()));
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined.first().id(), classics.id());
    // The second entry was never begun, so it must not appear in the library.
    EXPECT_FALSE(awaitTask(books->findBookByIsbn(kNewB)).has_value());
    EXPECT_FALSE(closed);
    EXPECT_EQ(hubMarks, 0);
}

// Each test above runs once for every value in `kBothModes`, with a fresh fixture each time.
INSTANTIATE_TEST_SUITE_P(Modes, ScanScreenTest, kBothModes, modeName);

} // namespace
