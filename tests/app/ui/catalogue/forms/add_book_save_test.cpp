// Saving the add form into the real core: the stored book, its copy, shelves and collections,
// the cover file under the book's name, the news of the book, and the failures that keep the
// form as it was.

#include "app/ui/catalogue/forms/add_book_fixture.h"

using namespace vellumora;
using namespace vellumora::testing;

using AddBookSave = AddBookTest;

TEST_P(AddBookSave, SavesTheBookWithCoverShelvesAndCollectionsThenOpensIt)
{
    const Collection classics = awaitTask(collections->createCollection("Classics", std::nullopt));
    auto f = form({{"shelfId", "Attic"}, {"collectionId", classics.id()}});
    QTRY_COMPARE(f->selectedCollections().size(), 1);
    f->setTitle("Dune");
    f->authorField()->add("Frank Herbert");
    f->authorField()->add("Brian Herbert");
    // Text that is no year is dropped and the book saved without one, unlike a bad price, which
    // stops the save.
    f->setYear("nineteen");
    f->setPageCount("412");
    f->setPrice("12.5");
    chosen.path = makeImage();
    awaitTask(f->pickCoverFile());
    const QString temp = f->coverAddress();
    EXPECT_TRUE(temp.startsWith(coversDir() + "/temp_")) << temp.toStdString();
    // The chosen image measures 600 by 900; halved, it just fits these limits.
    EXPECT_TRUE(QImage(temp).width() <= 300 && QImage(temp).height() <= 450);

    awaitTask(f->saveBook());
    ASSERT_TRUE(closed) << snacks.message().toStdString();
    const std::int64_t id = closedWith.toLongLong();
    EXPECT_GT(id, 0);
    EXPECT_TRUE(opened.isEmpty()) << "the caller opens the book's page; the form only closes";
    EXPECT_TRUE(replacedBy.isEmpty());
    // The pill, and no level-up or badge: the flows take no snapshot of the levels.
    EXPECT_EQ(pills(), QStringList({"+1"}));
    EXPECT_EQ(otherOverlays(), 0);
    EXPECT_EQ(refresh.refreshCount(), 1);
    EXPECT_EQ(hubMarks, 1);
    EXPECT_EQ(peerSyncs, 1);
    EXPECT_EQ(hasBooksMarks, 1);

    const Book stored = awaitTask(books->getBook(id));
    EXPECT_EQ(stored.title(), "Dune");
    EXPECT_EQ(stored.author().value_or(""), "Frank Herbert, Brian Herbert");
    EXPECT_FALSE(stored.publicationYear().has_value());
    EXPECT_EQ(stored.pageCount().value_or(0), 412);
    EXPECT_EQ(stored.subjects().value_or(QStringList()), QStringList({"Attic"}));
    // The file takes its final name from the id, which exists only once the book is stored; the
    // book's cover address then has to follow the file.
    const QString renamed = coversDir() + QString("/%1.jpg").arg(id);
    EXPECT_TRUE(QFile::exists(renamed));
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(stored.storedCoverUrl().value_or(""), renamed);
    // Over the bridge the data layer adds the owned book's copy; the local API leaves copies to
    // their own routes.
    EXPECT_EQ(awaitTask(copies->getBookCopies(id)).size(), bridgeMode() ? 1 : 0);
    const QList<Collection> joined = awaitTask(collections->getBookCollections(id));
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined.first().id(), classics.id());

    // The form handed the file over: its end deletes nothing.
    f.reset();
    // Deleting runs detached, so a wrong deletion would need a moment to show.
    QTest::qWait(100);
    EXPECT_TRUE(QFile::exists(renamed));
}

TEST_P(AddBookSave, APriceThatIsNoNumberFailsTheSaveAndKeepsTheForm)
{
    auto f = form();
    f->setTitle("Dune");
    f->setIsbn("");
    // A price that cannot be read stops the save before a book is stored, so the catalogue stays
    // empty and nothing needs reloading.
    f->setPrice("12 euros");
    awaitTask(f->saveBook());
    EXPECT_FALSE(closed);
    EXPECT_FALSE(f->saving());
    EXPECT_TRUE(snacks.message().startsWith(tr("error_saving_book") + ": "))
        << snacks.message().toStdString();
    EXPECT_EQ(f->title(), "Dune");
    EXPECT_EQ(f->price(), "12 euros");
    EXPECT_TRUE(awaitTask(books->getBooks()).isEmpty());
    EXPECT_EQ(refresh.refreshCount(), 0);

    // Without a title nothing is sent at all.
    f->setPrice("");
    f->setTitle("");
    awaitTask(f->saveBook());
    EXPECT_EQ(f->titleError(), tr("enter_title_error"));
    EXPECT_TRUE(awaitTask(books->getBooks()).isEmpty());
}

TEST_P(AddBookSave, TheRecordCarriesTheFormAsTheCatalogueExpects)
{
    awaitTask(settings->setDigitalFormatsEnabled(false));
    auto f = form();
    f->setTitle(" Spaced ");
    // The record drops spaces and hyphens but does not ask for a full-length number; the title
    // above keeps its spaces.
    f->setIsbn("978 2-07");
    f->setYear("1965");
    f->setOwned(false);
    // A copy taken now. The checks on record further down still speak of this state, before the
    // price was typed.
    const nlohmann::ordered_json record = f->bookRecord();
    EXPECT_EQ(record["title"], " Spaced ");
    EXPECT_EQ(record["isbn"], "978207");
    EXPECT_EQ(record["publication_year"], 1965);
    EXPECT_TRUE(record["page_count"].is_null());
    EXPECT_TRUE(record["price"].is_null());
    // The price as the hint of a French interface writes it.
    awaitTask(settings->setLocale(AppLocale{"fr", ""}));
    EXPECT_EQ(f->pricePlaceholder(), "0,00");
    // The comma is read as the decimal sign under the French locale: 12,50 becomes the number
    // 12.5.
    f->setPrice("12,50");
    EXPECT_EQ(f->bookRecord()["price"], 12.5);
    EXPECT_TRUE(record["subjects"].is_null());
    EXPECT_EQ(record["digital_formats"], nlohmann::ordered_json::array({"paper"}));
    EXPECT_EQ(record["author"], "");
    EXPECT_EQ(record["created_at"], record["updated_at"]);

    f->setIsbn("");
    // An emptied ISBN is sent as an empty string, where an empty page count or price is null.
    EXPECT_EQ(f->bookRecord()["isbn"], "");

    // Not owned: a wish, stored without a copy.
    awaitTask(f->saveBook());
    ASSERT_TRUE(closed);
    // The local API would store no copy for an owned book either, so only the bridge mode proves
    // anything here.
    if (bridgeMode())
        EXPECT_TRUE(awaitTask(copies->getBookCopies(closedWith.toLongLong())).isEmpty());
}

TEST_P(AddBookSave, ACoverPickedAndLeftIsDeletedWithTheForm)
{
    auto f = form();
    chosen.path = makeImage();
    awaitTask(f->pickCoverFile());
    const QString first = f->coverAddress();
    // The same photo picked again gives a file of its own under a new name.
    awaitTask(f->pickCoverFile());
    const QString second = f->coverAddress();
    ASSERT_NE(first, second);
    QTRY_VERIFY(!QFile::exists(first)); // replaced: nobody would take it over
    chosen.path.reset();
    awaitTask(f->pickCoverFile()); // cancelled: nothing changes
    EXPECT_EQ(f->coverAddress(), second);
    EXPECT_EQ(tempCovers().size(), 1);

    f->back();
    f.reset();
    QTRY_VERIFY(tempCovers().isEmpty());
}

TEST_P(AddBookSave, LeavingDuringThePauseSavesButClosesNothing)
{
    auto f = form();
    f->setTitle("Quick");
    // Not awaited, unlike saveBook(): the pill shows that the book is stored, and the form is
    // destroyed in the pause between that and closing.
    f->save();
    QTRY_VERIFY(!pills().isEmpty());
    f.reset();
    // Waits past the moment at which the form would have closed, so a callback outliving it would
    // set closed.
    QTest::qWait(AddBookController::kCloseDelayMs + 100);
    EXPECT_FALSE(closed);
    // The refresh comes after the pause, so a form that is gone does not send it; the book itself
    // was stored before.
    EXPECT_EQ(refresh.refreshCount(), 0);
    EXPECT_EQ(awaitTask(books->getBooks()).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, AddBookSave, kBothModes, modeName);

namespace {

// The real repositories, where the next call of one kind fails once before it is sent.
class FaultyBooks : public BookRepositoryImpl
{
public:
    using BookRepositoryImpl::BookRepositoryImpl;
    QCoro::Task<Book> createBook(nlohmann::ordered_json book) override
    {
        // Fails ahead of the count and the request, so creates counts the calls that were really
        // passed on.
        failOnce(failCreate);
        ++creates;
        return BookRepositoryImpl::createBook(std::move(book));
    }
    QCoro::Task<Book> updateBook(std::int64_t id, nlohmann::ordered_json changes) override
    {
        failOnce(failUpdate);
        return BookRepositoryImpl::updateBook(id, std::move(changes));
    }
    // Clears the flag before the throw, so the same call succeeds when tried again. Static and
    // with the flag by reference, so that both faulty repositories can share it.
    static void failOnce(bool& flag)
    {
        if (flag) {
            flag = false;
            throw std::runtime_error("the catalogue is busy");
        }
    }
    bool failCreate = false;
    bool failUpdate = false;
    int creates = 0;
};

class FaultyCollections : public CollectionRepositoryImpl
{
public:
    using CollectionRepositoryImpl::CollectionRepositoryImpl;
    QCoro::Task<void> updateBookCollections(std::int64_t bookId, QStringList ids) override
    {
        FaultyBooks::failOnce(fail);
        return CollectionRepositoryImpl::updateBookCollections(bookId, std::move(ids));
    }
    bool fail = false;
};

class AddBookRetry : public AddBookTest
{
protected:
    void SetUp() override
    {
        AddBookTest::SetUp();
        // The base set-up has made the plain repositories; they are swapped here, before a form is
        // given them.
        auto b = std::make_unique<FaultyBooks>(*api);
        // A borrowed pointer for setting the flags. books keeps the ownership, so it is valid
        // until books is reset or replaced.
        faultyBooks = b.get();
        books = std::move(b);
        auto c = std::make_unique<FaultyCollections>(FfiService::instance(), api.get());
        faultyCollections = c.get();
        collections = std::move(c);
    }
    FaultyBooks* faultyBooks = nullptr;
    FaultyCollections* faultyCollections = nullptr;
};

} // namespace

// Breaks the save at one step at a time and saves again with the same form. The book is made
// before its cover and collections are dealt with, so a failure at one of those leaves one book
// behind.
TEST_P(AddBookRetry, ASaveThatFailedIsFinishedOnOneBookWhenTriedAgain)
{
    const struct
    {
        const char* step;
        bool createdByFirstSave;
    } cases[] = {
        {"create", false}, {"cover rename", true}, {"cover update", true}, {"collections", true}};
    for (const auto& c : cases) {
        const std::string step = c.step;
        SCOPED_TRACE(step);
        // The checks below count books, so the one left by the case before is deleted first.
        for (const Book& old : awaitTask(books->getBooks()))
            awaitTask(books->deleteBook(*old.id()));
        const Collection shelf =
            awaitTask(collections->createCollection(QString::fromStdString(step), std::nullopt));
        auto f = form({{"collectionId", shelf.id()}});
        // The selection has to be in place before saving, or the collections step might have
        // nothing to do and its failure would not come up.
        QTRY_COMPARE(f->selectedCollections().size(), 1);
        f->setTitle("Dune");
        chosen.path = makeImage();
        awaitTask(f->pickCoverFile());
        faultyBooks->creates = 0;
        faultyBooks->failCreate = step == "create";
        failNextRename = step == "cover rename";
        faultyBooks->failUpdate = step == "cover update";
        faultyCollections->fail = step == "collections";
        // Still true from the case before.
        closed = false;

        awaitTask(f->saveBook());
        EXPECT_FALSE(closed);
        EXPECT_FALSE(f->saving());
        EXPECT_TRUE(snacks.message().startsWith(tr("error_saving_book") + ": "))
            << snacks.message().toStdString();
        EXPECT_EQ(awaitTask(books->getBooks()).size(), c.createdByFirstSave ? 1 : 0);

        // The second save goes on with the book made by the first. When creating was what failed,
        // this attempt makes the book, so creates ends at 1 in all four cases.
        awaitTask(f->saveBook());
        ASSERT_TRUE(closed) << snacks.message().toStdString();
        const QList<Book> stored = awaitTask(books->getBooks());
        ASSERT_EQ(stored.size(), 1) << "one book, however many saves";
        EXPECT_EQ(faultyBooks->creates, 1) << "the book itself is sent once";
        const std::int64_t id = closedWith.toLongLong();
        EXPECT_EQ(*stored.first().id(), id);
        const QString renamed = coversDir() + QString("/%1.jpg").arg(id);
        EXPECT_TRUE(QFile::exists(renamed));
        // Whichever of the two cover steps failed, the retry ends with the file under its final
        // name and the book pointing to it.
        EXPECT_EQ(awaitTask(books->getBook(id)).storedCoverUrl().value_or(""), renamed);
        const QList<Collection> joined = awaitTask(collections->getBookCollections(id));
        ASSERT_EQ(joined.size(), 1);
        EXPECT_EQ(joined.first().id(), shelf.id());
    }
}

TEST_P(AddBookRetry, LeavingAfterAHalfDoneSaveReloadsTheLists)
{
    const Collection classics = awaitTask(collections->createCollection("Classics", std::nullopt));
    auto f = form({{"collectionId", classics.id()}});
    QTRY_COMPARE(f->selectedCollections().size(), 1);
    f->setTitle("Dune");
    // This failure comes after the book is stored, so the form is left with a book the lists have
    // not been told of.
    faultyCollections->fail = true;
    awaitTask(f->saveBook());
    // A failed save refreshes nothing by itself; leaving the form makes up for it.
    EXPECT_EQ(refresh.refreshCount(), 0);
    f->discard();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(closedWith.isValid());
    EXPECT_EQ(refresh.refreshCount(), 1) << "the book made by the first step is in the catalogue";
}

INSTANTIATE_TEST_SUITE_P(Modes, AddBookRetry, kBothModes, modeName);

// A form with no page beneath it (its address typed, or gone to) cannot close back: the saved
// book's page takes its place, and a form left without a book gives way to the library.
TEST_P(AddBookSave, WithNothingBeneathItTheFormMakesWayForTheBook)
{
    // The close callback then answers false, and the form turns to the replace callback with the
    // address to show instead.
    pageBeneath = false;
    auto saved = form();
    saved->setTitle("Dune");
    awaitTask(saved->saveBook());
    ASSERT_TRUE(closed) << snacks.message().toStdString();
    EXPECT_EQ(replacedBy, QStringList({QString("/books/%1").arg(closedWith.toLongLong())}));
    EXPECT_TRUE(opened.isEmpty());

    replacedBy.clear();
    auto left = form();
    left->discard();
    EXPECT_EQ(replacedBy, QStringList({"/books"}));
}
