// The collections field of the book forms over the real core: proposals while typing, adding by
// name (existing, new, already chosen), removing, and what it reports to its form.

#include "app/ui/catalogue/forms/add_book_fixture.h"

#include "ui/collections/list/collection_selector_controller.h"

#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The library's collections, whose list cannot be read while `unreadable` is set.
class UnreadableCollections : public CollectionRepository
{
public:
    // Keeps a reference to `real` and does not own it, so the real repository has to outlive this
    // wrapper.
    explicit UnreadableCollections(CollectionRepository& real) : real_(real) {}
    QCoro::Task<QList<Collection>> getCollections() override
    {
        // This function has no `co_await` or `co_return`, so it is not a coroutine: the exception
        // leaves the call itself, before there is a task to await.
        if (unreadable)
            throw std::runtime_error("database is locked");
        return real_.getCollections();
    }
    QCoro::Task<Collection> createCollection(QString name,
                                             std::optional<QString> description) override
    {
        // Creation still works while the list is unreadable, so a wrongly attempted create would
        // reach the real library and show up there.
        return real_.createCollection(name, description);
    }
    QCoro::Task<void> deleteCollection(QString id) override { return real_.deleteCollection(id); }
    QCoro::Task<QList<std::int64_t>> deleteCollectionWithBooks(QString id) override
    {
        return real_.deleteCollectionWithBooks(id);
    }
    QCoro::Task<CollectionDeletionPreview> getDeletionPreview(QString id) override
    {
        return real_.getDeletionPreview(id);
    }
    QCoro::Task<QList<CollectionBook>> getCollectionBooks(QString id) override
    {
        return real_.getCollectionBooks(id);
    }
    QCoro::Task<QList<CollectionMembers>> getCollectionMemberships() override
    {
        // Read as they are: only the list of collections can be made unreadable.
        return real_.getCollectionMemberships();
    }
    QCoro::Task<QList<CollectionSummary>> getCollectionSummaries() override
    {
        return real_.getCollectionSummaries();
    }
    QCoro::Task<QList<Collection>> getBookCollections(std::int64_t bookId) override
    {
        return real_.getBookCollections(bookId);
    }
    QCoro::Task<void> updateBookCollections(std::int64_t bookId, QStringList ids) override
    {
        return real_.updateBookCollections(bookId, ids);
    }
    QCoro::Task<void> removeBookFromCollection(QString id, std::int64_t bookId) override
    {
        return real_.removeBookFromCollection(id, bookId);
    }
    // Looked at on each call of `getCollections()`, so a test can set it after construction.
    bool unreadable = false;

private:
    CollectionRepository& real_;
};

class CollectionSelector : public AddBookTest
{
protected:
    // The translator hands back the key it is given, so messages can be compared by key whatever
    // the language.
    std::unique_ptr<CollectionSelectorController> selector()
    {
        auto s = std::make_unique<CollectionSelectorController>(
            *collections, snacks, [](const char* key) { return QString::fromLatin1(key); });
        return s;
    }
    // Names in the order of the selection, left unsorted so that tests also check the order of
    // choosing.
    QStringList names(const CollectionSelectorController& s)
    {
        QStringList out;
        for (const Collection& c : s.selection())
            out << c.name();
        return out;
    }
    // Reads the real repository, not a wrapper around it, and sorts the names so that expectations
    // don't depend on the order it returns them in.
    QStringList libraryNames()
    {
        QStringList out;
        for (const Collection& c : awaitTask(collections->getCollections()))
            out << c.name();
        out.sort();
        return out;
    }
};

} // namespace

TEST_P(CollectionSelector, TypingProposesTheCollectionsContainingTheTextThatAreNotChosen)
{
    // "Poésie" shares only its first two letters with the others, so "polar" must match two of the
    // three.
    for (const char* name : {"Polars", "Poésie", "Polar nordique"})
        awaitTask(collections->createCollection(QString::fromUtf8(name), std::nullopt));
    auto s = selector();
    // Watches from before the first change, so its count covers the whole test.
    QSignalSpy edited(s.get(), &CollectionSelectorController::selectionEdited);

    // Mixed case on purpose: "poLAR" has to find both "Polars" and "Polar nordique".
    s->setInput("poLAR");
    // Proposals may arrive after `setInput()` returns, so the test polls for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(s->options().size(), 2, 5000);
    EXPECT_TRUE(s->options().contains("Polars") && s->options().contains("Polar nordique"));

    // Choosing adds the collection, empties the text and reports one edit.
    s->choose("Polars");
    EXPECT_EQ(names(*s), QStringList({"Polars"}));
    EXPECT_EQ(s->input(), "");
    ASSERT_EQ(edited.size(), 1);

    // The same text now gives one proposal, since "Polars" is already chosen.
    s->setInput("polar");
    QTRY_COMPARE_WITH_TIMEOUT(s->options(), QStringList({"Polar nordique"}), 5000);
    s->setInput("");
    QTRY_VERIFY_WITH_TIMEOUT(s->options().isEmpty(), 5000);

    s->remove(s->selection().first().id());
    EXPECT_TRUE(s->selection().isEmpty());
    // One edit for choosing and one for removing; typing and clearing the text reported none.
    EXPECT_EQ(edited.size(), 2);
}

TEST_P(CollectionSelector, AddingByNameTakesTheExistingCollectionOrCreatesATrimmedOne)
{
    awaitTask(collections->createCollection("Polars", std::nullopt));
    auto s = selector();
    QSignalSpy edited(s.get(), &CollectionSelectorController::selectionEdited);

    // The lower-case text picks the stored "Polars" and keeps its spelling, so the library still
    // holds one collection.
    s->setInput("polars");
    awaitTask(s->addFromText());
    EXPECT_EQ(names(*s), QStringList({"Polars"}));
    EXPECT_EQ(libraryNames(), QStringList({"Polars"}));

    // Already chosen: nothing changes and the text stays.
    s->setInput("POLARS");
    awaitTask(s->addFromText());
    EXPECT_EQ(s->input(), "POLARS");
    EXPECT_EQ(edited.size(), 1);

    // Two blanks before and one after are dropped, while the one between the words stays.
    s->setInput("  Nouvelle série ");
    awaitTask(s->addFromText());
    EXPECT_EQ(names(*s), QStringList({"Polars", "Nouvelle série"}));
    EXPECT_EQ(libraryNames(), QStringList({"Nouvelle série", "Polars"}));
    EXPECT_EQ(edited.size(), 2);

    // Blanks only: nothing is created.
    s->setInput("   ");
    awaitTask(s->addFromText());
    EXPECT_EQ(libraryNames().size(), 2);
}

// Enter twice in a row before the first add is done: one collection, chosen once.
TEST_P(CollectionSelector, AQuickSecondAddOfTheSameNameCreatesNothing)
{
    auto s = selector();
    s->setInput(QStringLiteral("Nouveautés"));
    // A `QCoro::Task` starts running when it is called, so the first add is already under way when
    // the second one begins.
    QCoro::Task<void> first = s->addFromText();
    QCoro::Task<void> second = s->addFromText();
    // Both tasks are awaited before the checks, so neither is still running when the library is
    // read.
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    EXPECT_EQ(libraryNames(), QStringList({QStringLiteral("Nouveautés")}));
    EXPECT_EQ(names(*s), QStringList({QStringLiteral("Nouveautés")}));

    // The next add is accepted again.
    s->setInput(QStringLiteral("Polars"));
    awaitTask(s->addFromText());
    EXPECT_EQ(names(*s).size(), 2);
}

// When the collections cannot be read, a name that may exist is not created a second time.
TEST_P(CollectionSelector, AnUnreadableListCreatesNothingAndSaysSo)
{
    awaitTask(collections->createCollection("Polars", std::nullopt));
    UnreadableCollections unreadable(*collections);
    unreadable.unreadable = true;
    // Built by hand because `selector()` always passes the real repository. Declared after the
    // wrapper, it is destroyed before it.
    CollectionSelectorController s(unreadable, snacks,
                                   [](const char* key) { return QString::fromLatin1(key); });
    s.setInput(QStringLiteral("polars"));
    awaitTask(s.addFromText());
    EXPECT_EQ(libraryNames(), QStringList({"Polars"}));
    EXPECT_TRUE(s.selection().isEmpty());
    // The text stays after the failure, so the name need not be typed again.
    EXPECT_EQ(s.input(), "polars");
    EXPECT_EQ(snacks.kind(), "error");
    // Only the start is compared: the translated key comes first and the rest is left open.
    EXPECT_TRUE(snacks.message().startsWith("error_creating_collection: "))
        << snacks.message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, CollectionSelector, kBothModes, modeName);
