// The book, copy and shelf repositories in both modes against the real core.

#include "app/services/api/api_core_fixture.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/copy_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "models/book_list/book_text_store.h"

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// Each test runs twice, over HTTP and over the bridge, and holds the repositories by their
// interfaces, so the same calls are checked in both modes.
class CatalogueRepositoriesTest : public ApiCoreTest
{
protected:
    void SetUp() override
    {
        // The base must run first, because the repositories are built from the client it provides.
        ApiCoreTest::SetUp();
        books = std::make_unique<BookRepositoryImpl>(*api);
        copies = std::make_unique<CopyRepositoryImpl>(*api);
        tags = std::make_unique<TagRepositoryImpl>(*api);
    }
    void TearDown() override
    {
        // The repositories go before the base tears down the client they were built on.
        books.reset();
        copies.reset();
        tags.reset();
        ApiCoreTest::TearDown();
    }

    std::unique_ptr<BookRepository> books;
    std::unique_ptr<CopyRepository> copies;
    std::unique_ptr<TagRepository> tags;
};

// The parameter is the bridge mode flag: false gives the tests the suffix Http, true gives Bridge.
INSTANTIATE_TEST_SUITE_P(BothModes, CatalogueRepositoriesTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

// Follows one book from creation to deletion; each step relies on the record the steps before it
// left in the core.
TEST_P(CatalogueRepositoriesTest, BooksThroughTheirLife)
{
    awaitTask(api->setup("Les Livres"));
    const Book created = awaitTask(books->createBook({{"title", "Dune"},
                                                      {"author", "Frank Herbert"},
                                                      {"isbn", "9780441013593"},
                                                      {"subjects", {"SF"}}}));
    ASSERT_TRUE(created.id().has_value());
    EXPECT_EQ(created.title(), "Dune");
    // Bridge mode answers only the id and title; HTTP mode the whole stored book.
    EXPECT_EQ(created.author().has_value(), !bridgeMode());

    // Only the rating is sent, so the unchanged title below shows that an update leaves the other
    // fields alone. The rating is then checked with a separate read, not from the update's answer.
    const Book updated = awaitTask(books->updateBook(*created.id(), {{"user_rating", 4}}));
    EXPECT_EQ(updated.id(), created.id());
    EXPECT_EQ(updated.title(), "Dune");
    EXPECT_EQ(awaitTask(books->getBook(*created.id())).userRating(), 4);

    // The filter matches the subject given at creation; a subject no book has gives an empty list,
    // not an error.
    EXPECT_EQ(awaitTask(books->getBooks(QStringLiteral("SF"))).size(), 1);
    EXPECT_TRUE(awaitTask(books->getBooks(QStringLiteral("Poetry"))).isEmpty());
    // The ISBN was stored without hyphens and is looked up with them, so the lookup must not
    // depend on how it is written.
    EXPECT_EQ(awaitTask(books->findBookByIsbn("978-0-441-01359-3"))->id(), created.id());
    EXPECT_EQ(awaitTask(books->getAllAuthors()), QStringList{"Frank Herbert"});

    awaitTask(books->deleteBook(*created.id()));
    EXPECT_TRUE(awaitTask(books->getBooks()).isEmpty());
    // Deleting the same book again must fail, so a missing id is not quietly accepted.
    EXPECT_THROW(awaitTask(books->deleteBook(*created.id())), std::exception);
}

// A long list keeps its books' summaries apart and compresses them after the load: every book
// of the whole catalogue still reads its own summary (none, empty, beyond ASCII), before and
// after, in both modes.
TEST_P(CatalogueRepositoriesTest, EveryBookOfALongCatalogueReadsItsOwnSummary)
{
    awaitTask(api->setup("Les Livres"));
    // The remainder by 7 picks the kind of summary: 7 has none, 8 an empty one, 9 reads "Résumé 9:
    // Ελληνικά." and 10 "Résumé 10: a voyage.". Carrying the number in the text exposes a summary
    // handed to the wrong book.
    auto summaryOf = [](int i) -> std::optional<std::string> {
        if (i % 7 == 0)
            return std::nullopt;
        if (i % 7 == 1)
            return std::string();
        return "Résumé " + std::to_string(i) + (i % 2 ? ": Ελληνικά." : ": a voyage.");
    };
    for (int i = 0; i < 320; ++i) {
        ordered_json fields = {{"title", "Volume " + std::to_string(i)}};
        // Without a summary the field is left out altogether, which is a different request from
        // sending an empty text.
        if (const auto summary = summaryOf(i))
            fields["summary"] = *summary;
        awaitTask(books->createBook(fields));
    }
    const QList<Book> list = awaitTask(books->getBooks());
    ASSERT_EQ(list.size(), 320);
    // Both passes read the same loaded list, first as it is and then after compression, so the
    // second pass shows that books already held still find their text.
    for (const bool compressed : {false, true}) {
        if (compressed)
            BookTextStore::compressSealed();
        for (const Book& book : list) {
            // "Volume " is seven characters long, so "Volume 12" gives 12. Taking the number from
            // the title keeps the check independent of the order of the list.
            const int i = book.title().mid(7).toInt();
            SCOPED_TRACE(i);
            const std::optional<std::string> expected = summaryOf(i);
            // A summary that was never given and an empty one read the same from the core.
            EXPECT_EQ(book.summary().value_or(QString()),
                      QString::fromStdString(expected.value_or(std::string())));
        }
    }
}

TEST_P(CatalogueRepositoriesTest, CopiesOfABook)
{
    awaitTask(api->setup("Les Livres"));
    // A book created as not owned starts without copies, so the copy added below is the only one
    // listed.
    const Book book = awaitTask(books->createBook({{"title", "Emma"}, {"owned", false}}));
    EXPECT_TRUE(awaitTask(copies->getBookCopies(*book.id())).isEmpty());

    // No status is sent; the core's answer supplies "available".
    const Copy copy = awaitTask(copies->createCopy({{"book_id", *book.id()}, {"price", 7.5}}));
    EXPECT_EQ(copy.bookId(), *book.id());
    EXPECT_EQ(copy.status(), "available");
    EXPECT_EQ(copy.price(), 7.5);

    // Sends the status alone; the price of 7.5 must survive, in the answer and without being sent
    // again.
    const Copy lost = awaitTask(copies->updateCopy(*copy.id(), {{"status", "lost"}}));
    EXPECT_EQ(lost.status(), "lost");
    EXPECT_EQ(lost.price(), 7.5);
    const QList<Copy> listed = awaitTask(copies->getBookCopies(*book.id()));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].status(), "lost");

    awaitTask(copies->deleteCopy(*copy.id()));
    EXPECT_TRUE(awaitTask(copies->getBookCopies(*book.id())).isEmpty());
    // An unknown book: bridge mode answers no copies, HTTP mode the server's refusal.
    if (bridgeMode())
        EXPECT_TRUE(awaitTask(copies->getBookCopies(987654)).isEmpty());
    else
        EXPECT_THROW(awaitTask(copies->getBookCopies(987654)), ApiRequestError);
}

// Builds a shelf and a child under it, renames the child and deletes it, checking that the root
// remains.
TEST_P(CatalogueRepositoriesTest, ShelvesAsATree)
{
    const Tag root = awaitTask(tags->createTag("Fiction"));
    const Tag child = awaitTask(tags->createTag("SF", root.id()));
    // The parent is passed again along with the new name, and the shelf must still hang under the
    // root afterwards.
    const Tag renamed = awaitTask(tags->updateTag(child.id(), "Space", root.id()));
    EXPECT_EQ(renamed.name(), "Space");
    EXPECT_EQ(renamed.parentId(), root.id());
    const QList<Tag> all = awaitTask(tags->getTags());
    ASSERT_EQ(all.size(), 2);
    // The shelves come as a flat list; the tree is worked out from the parent ids, and the root
    // has one child.
    EXPECT_EQ(Tag::getDirectChildren(root.id(), all).size(), 1);
    awaitTask(tags->deleteTag(child.id()));
    EXPECT_EQ(awaitTask(tags->getTags()).size(), 1);
}

} // namespace
