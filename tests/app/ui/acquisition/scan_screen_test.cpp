// The ISBN capture screen over the real core: typed ISBNs in single mode, the batch queue with
// its dialogs, and filing the queue onto a shelf and into a collection.

#include "app/ui/catalogue/add_book_fixture.h"

#include "ui/acquisition/scan_screen_controller.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

const QString kNewA = QStringLiteral("9780000000019");
const QString kNewB = QStringLiteral("9780000000026");
const QString kOwned = QStringLiteral("9780000000033");
const QString kNotOwned = QStringLiteral("9780000000040");
const QString kUnknown = QStringLiteral("9780000000057");

class ScanScreenTest : public AddBookTest
{
protected:
    std::unique_ptr<ScanScreenController> screen(QVariantMap args = {})
    {
        ScanServices services{
            *books,
            *copies,
            snacks,
            [this](const char* key) { return tr(key); },
            [this](QString isbn) { return lookupApi->lookupBook(isbn); },
            [this]() -> QCoro::Task<bool> {
                const bool answer = online;
                co_return answer;
            },
            [this](QString collectionId, std::int64_t bookId) -> QCoro::Task<void> {
                QList<Collection> joined = awaitTask(collections->getBookCollections(bookId));
                QStringList ids;
                for (const Collection& c : joined)
                    ids << c.id();
                ids << collectionId;
                co_await collections->updateBookCollections(bookId, ids);
            },
            [this](QString location, QVariantMap args) {
                opened << location;
                openedArgs << args;
            },
            [this](QVariant result) {
                closed = true;
                closedWith = result;
            },
            [this] { ++hubMarks; },
            [this] { refresh.refresh(); },
            [this] { ++hasBooksMarks; },
        };
        auto s = std::make_unique<ScanScreenController>(ScanArgs::fromMap(args),
                                                        std::move(services));
        QObject::connect(s.get(), &ScanScreenController::changed, [this, raw = s.get()] {
            if (raw->saving() && (progress.isEmpty() || progress.last() != raw->saveProgress()))
                progress << raw->saveProgress();
        });
        s->start();
        return s;
    }

    // Waits for the screen's question and answers it (none: dismissed); returns its kind.
    static QString reply(ScanScreenController& s, std::optional<QVariant> value = std::nullopt)
    {
        if (!QTest::qWaitFor([&] { return !s.prompts()->open().isEmpty(); }, 5000))
            return {};
        const ViewPrompts::Open question = s.prompts()->open().first();
        if (value)
            s.prompts()->answer(question.serial, *value);
        else
            s.prompts()->dismiss(question.serial);
        return question.kind;
    }

    // Types one ISBN and waits until the screen takes the next one.
    static void enter(ScanScreenController& s, const QString& isbn)
    {
        s.setIsbnText(isbn);
        s.submit();
    }
    static void settle(ScanScreenController& s)
    {
        QTest::qWaitFor([&] { return !s.processing(); }, 5000);
    }

    void answerFound(const QString& isbn, const std::string& body)
    {
        answer(isbn.toStdString(), body);
    }

    Book stored(const QString& isbn)
    {
        std::optional<Book> book = awaitTask(books->findBookByIsbn(isbn));
        if (!book)
            throw std::runtime_error("no book with ISBN " + isbn.toStdString());
        return *book;
    }

    bool online = true;
    QList<QVariantMap> openedArgs;
    QList<double> progress;
};

} // namespace

TEST_P(ScanScreenTest, SingleModeClosesWithTheTypedIsbnAndRejectsInvalidOnes)
{
    auto s = screen();
    EXPECT_FALSE(s->batchMode());

    s->setIsbnText("   ");
    s->submit();
    QTest::qWait(50);
    EXPECT_TRUE(s->prompts()->open().isEmpty());

    // A wrong check digit, and a valid-looking 13 digits outside 978/979.
    for (const QString bad : {QStringLiteral("9782070368229"), QStringLiteral("9772070368227")}) {
        s->setIsbnText(bad);
        s->submit();
        EXPECT_EQ(reply(*s), "invalidIsbn") << bad.toStdString();
        EXPECT_EQ(s->isbnText(), bad);
        EXPECT_FALSE(closed);
    }

    // The input dialog's text opens the add form and returns nothing to the caller.
    s->submitTyped("");
    s->submitTyped("12345");
    EXPECT_EQ(opened, QStringList({"/books/add"}));
    EXPECT_EQ(openedArgs.value(0), QVariantMap({{"isbn", "12345"}}));
    EXPECT_FALSE(closed);

    s->setIsbnText(" 978-2-07-036822-8 ");
    s->submit();
    EXPECT_TRUE(closed);
    EXPECT_EQ(closedWith, QVariant("978-2-07-036822-8"));
    EXPECT_TRUE(s->isbnText().isEmpty());
}

TEST_P(ScanScreenTest, OfflineAtStartShowsTheBannerInBothModes)
{
    online = false;
    for (const bool batch : {false, true}) {
        auto s = screen({{"batch", batch}});
        QTRY_VERIFY(s->offline());
    }
}

TEST_P(ScanScreenTest, FilesTheQueueOntoAShelfAndIntoACollection)
{
    const Collection classics = awaitTask(collections->createCollection("Classics", std::nullopt));
    const QString shelf = QStringLiteral("Attic & Co #2 + 50%");
    const Book owned = awaitTask(books->createBook(
        {{"title", "Owned"}, {"isbn", kOwned.toStdString()}, {"owned", true}}));
    const Book notOwned = awaitTask(books->createBook({{"title", "Wishlist"},
                                                       {"isbn", kNotOwned.toStdString()},
                                                       {"owned", false},
                                                       {"subjects", {shelf.toStdString()}}}));
    const int ownedCopies = int(awaitTask(copies->getBookCopies(*owned.id())).size());
    const int notOwnedCopies = int(awaitTask(copies->getBookCopies(*notOwned.id())).size());
    answerFound(kNewA, R"({"title":"Dune","author":"Frank Herbert","publisher":"Chilton",
                          "year":1965,"cover_url":null,"summary":"Sand."})");
    answerFound(kNewB, R"({"year":"19x5"})");

    auto s = screen({{"batch", true},
                     {"shelfId", shelf},
                     {"shelfName", "Attic"},
                     {"collectionId", classics.id()}});
    ASSERT_TRUE(s->batchMode());
    EXPECT_EQ(s->destinationLabel(), "Attic");

    enter(*s, kNewA);
    settle(*s);
    enter(*s, kNewB);
    settle(*s);
    enter(*s, kOwned);
    EXPECT_EQ(reply(*s, QVariant("addCopy")), "existingBook");
    settle(*s);
    enter(*s, kNotOwned);
    EXPECT_EQ(reply(*s, QVariant("addCopy")), "existingBook");
    settle(*s);
    // Unknown online: the not-found dialog; unknown offline: the offline one. Neither queues.
    enter(*s, kUnknown);
    EXPECT_EQ(reply(*s), "notFound");
    settle(*s);
    online = false;
    enter(*s, kUnknown);
    EXPECT_EQ(reply(*s), "offline");
    settle(*s);
    EXPECT_TRUE(s->offline());
    s->addManually(kUnknown);
    EXPECT_EQ(openedArgs.last(), QVariantMap({{"isbn", kUnknown},
                                              {"shelfId", shelf},
                                              {"collectionId", classics.id()}}));

    ASSERT_EQ(s->queueLength(), 4);
    EXPECT_EQ(s->addedCount(), 4);
    EXPECT_EQ(s->lastAddedTitle(), "Wishlist");
    const BatchedBook& untitled = s->batch()[1];
    EXPECT_EQ(untitled.title, "Unknown Title");
    EXPECT_EQ(untitled.bookData->at("title"), "Unknown Title");
    EXPECT_EQ(untitled.bookData->at("author"), "");
    EXPECT_TRUE(untitled.bookData->contains("publisher"));
    EXPECT_TRUE(untitled.bookData->at("publication_year").is_null());
    EXPECT_EQ(untitled.bookData->at("subjects"), nlohmann::ordered_json({shelf.toStdString()}));

    awaitTask(s->commitBatch());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closedWith, QVariant(true));
    EXPECT_EQ(progress, QList<double>({0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(hubMarks, 1);
    EXPECT_EQ(refresh.refreshCount(), 1);
    EXPECT_EQ(hasBooksMarks, 1);

    const Book dune = stored(kNewA);
    EXPECT_EQ(dune.title(), "Dune");
    EXPECT_EQ(dune.subjects().value_or(QStringList()), QStringList({shelf}));
    EXPECT_EQ(stored(kNewB).title(), "Unknown Title");
    EXPECT_EQ(stored(kOwned).subjects().value_or(QStringList()), QStringList({shelf}));
    EXPECT_EQ(stored(kNotOwned).subjects().value_or(QStringList()), QStringList({shelf}));
    EXPECT_EQ(awaitTask(copies->getBookCopies(*owned.id())).size(), ownedCopies + 1);
    EXPECT_EQ(awaitTask(copies->getBookCopies(*notOwned.id())).size(), notOwnedCopies);
    for (const QString& isbn : {kNewA, kNewB, kOwned, kNotOwned}) {
        const QList<Collection> joined = awaitTask(collections->getBookCollections(*stored(isbn).id()));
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

    enter(*s, kNewA);
    // Typed while the first is processed (or in the pause after it): dropped.
    QTRY_VERIFY(s->processing());
    enter(*s, kNewB);
    settle(*s);
    EXPECT_EQ(s->queueLength(), 1);
    EXPECT_TRUE(s->isbnText().isEmpty());

    enter(*s, kNewA);
    QTest::qWait(50);
    EXPECT_EQ(snacks.message(), tr("batch_scan_duplicate"));
    EXPECT_EQ(s->queueLength(), 1);
    // The same ISBN with hyphens is another text: it is looked up again, not dropped.
    enter(*s, "978-0-00-000001-9");
    EXPECT_EQ(reply(*s), "notFound");
    settle(*s);
    enter(*s, kNewB);
    settle(*s);
    ASSERT_EQ(s->queueLength(), 2);
    // Without a shelf the map carries no subjects.
    EXPECT_FALSE(s->batch()[0].bookData->contains("subjects"));

    s->saveEntry(0, "", "F. Herbert", "", "1965");
    EXPECT_EQ(s->batch()[0].title, kNewA);
    EXPECT_EQ(s->batch()[0].bookData->at("title"), "");
    EXPECT_TRUE(s->batch()[0].bookData->at("publisher").is_null());
    EXPECT_EQ(s->batch()[0].bookData->at("publication_year"), 1965);
    s->saveEntry(0, "Dune", "", "Ace", "19a5");
    EXPECT_TRUE(s->batch()[0].bookData->at("publication_year").is_null());

    s->removeAt(1);
    EXPECT_EQ(s->lastAddedTitle(), "Dune");
    enter(*s, kNewB); // removed, so it may come again
    settle(*s);
    EXPECT_EQ(s->queueLength(), 2);

    // Back with entries asks first; "cancel" keeps the queue, "discard" closes with false.
    EXPECT_FALSE(s->requestBack());
    EXPECT_EQ(reply(*s, QVariant(false)), "discard");
    EXPECT_FALSE(closed);
    EXPECT_FALSE(s->requestBack());
    EXPECT_EQ(s->prompts()->open().first().args.value("count"), 2);
    EXPECT_EQ(reply(*s, QVariant(true)), "discard");
    QTRY_VERIFY(closed);
    EXPECT_EQ(closedWith, QVariant(false));
    EXPECT_TRUE(awaitTask(books->getBooks()).isEmpty());
}

TEST_P(ScanScreenTest, SkippedExistingBookIsAskedAgainAndAnEmptyQueueClosesWithFalse)
{
    createBook("Owned", kOwned.toStdString());
    auto s = screen({{"batch", true}});
    enter(*s, kOwned);
    EXPECT_EQ(reply(*s, QVariant("skip")), "existingBook");
    settle(*s);
    enter(*s, kOwned);
    EXPECT_EQ(reply(*s), "existingBook");
    settle(*s);
    EXPECT_EQ(s->queueLength(), 0);
    EXPECT_TRUE(s->requestBack());

    s->bottomAction();
    QTRY_VERIFY(closed);
    EXPECT_EQ(closedWith, QVariant(false));
    EXPECT_EQ(hubMarks, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScanScreenTest, kBothModes, modeName);
