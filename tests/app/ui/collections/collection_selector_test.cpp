// The collections field of the book forms over the real core: proposals while typing, adding by
// name (existing, new, already chosen), removing, and what it reports to its form.

#include "app/ui/catalogue/add_book_fixture.h"

#include "ui/collections/collection_selector_controller.h"

#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class CollectionSelector : public AddBookTest
{
protected:
    std::unique_ptr<CollectionSelectorController> selector()
    {
        auto s = std::make_unique<CollectionSelectorController>(
            *collections, snacks, [](const char* key) { return QString::fromLatin1(key); });
        return s;
    }
    QStringList names(const CollectionSelectorController& s)
    {
        QStringList out;
        for (const Collection& c : s.selection())
            out << c.name();
        return out;
    }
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
    for (const char* name : {"Polars", "Poésie", "Polar nordique"})
        awaitTask(collections->createCollection(QString::fromUtf8(name), std::nullopt));
    auto s = selector();
    QSignalSpy edited(s.get(), &CollectionSelectorController::selectionEdited);

    s->setInput("poLAR");
    QTRY_COMPARE_WITH_TIMEOUT(s->options().size(), 2, 5000);
    EXPECT_TRUE(s->options().contains("Polars") && s->options().contains("Polar nordique"));

    s->choose("Polars");
    EXPECT_EQ(names(*s), QStringList({"Polars"}));
    EXPECT_EQ(s->input(), "");
    ASSERT_EQ(edited.size(), 1);

    s->setInput("polar");
    QTRY_COMPARE_WITH_TIMEOUT(s->options(), QStringList({"Polar nordique"}), 5000);
    s->setInput("");
    QTRY_VERIFY_WITH_TIMEOUT(s->options().isEmpty(), 5000);

    s->remove(s->selection().first().id());
    EXPECT_TRUE(s->selection().isEmpty());
    EXPECT_EQ(edited.size(), 2);
}

TEST_P(CollectionSelector, AddingByNameTakesTheExistingCollectionOrCreatesATrimmedOne)
{
    awaitTask(collections->createCollection("Polars", std::nullopt));
    auto s = selector();
    QSignalSpy edited(s.get(), &CollectionSelectorController::selectionEdited);

    s->setInput("polars");
    awaitTask(s->addFromText());
    EXPECT_EQ(names(*s), QStringList({"Polars"}));
    EXPECT_EQ(libraryNames(), QStringList({"Polars"}));

    // Already chosen: nothing changes and the text stays.
    s->setInput("POLARS");
    awaitTask(s->addFromText());
    EXPECT_EQ(s->input(), "POLARS");
    EXPECT_EQ(edited.size(), 1);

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

INSTANTIATE_TEST_SUITE_P(Modes, CollectionSelector, kBothModes, modeName);
