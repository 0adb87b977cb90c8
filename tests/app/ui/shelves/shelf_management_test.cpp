// The shelf manager: the expanded tree with counts that include everything below a shelf (pure,
// with broken parent links), and over the real core in both client modes the depth-first
// deletion, moves without cycles, and name-only entries made real when renamed or moved.

#include "app/ui/shelves/shelf_screens_fixture.h"

#include "ui/shelves/shelf_management_controller.h"
#include "ui/shelves/shelf_tree_rows_model.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

Tag shelfTag(std::int64_t id, const char* name, std::optional<std::int64_t> parent = std::nullopt,
             std::int64_t count = 0)
{
    return Tag({id, QString::fromUtf8(name), parent, QString(), count, {}});
}

// "name@depth:count" per row, with "+" for a shelf that has sub-shelves.
QStringList shape(const QList<Tag>& tags)
{
    QStringList out;
    for (const auto& r : ShelfTreeRowsModel::build(tags))
        out << QStringLiteral("%1%2@%3:%4")
                   .arg(r.hasChildren ? "+" : "", tags[r.tagIndex].name())
                   .arg(r.depth)
                   .arg(r.shownCount);
    return out;
}

TEST(ShelfTreeRows, ExpandedTreeWithCountsOfEverythingBelow)
{
    struct Case
    {
        const char* what;
        QList<Tag> tags;
        QStringList rows;
    };
    const Case cases[] = {
        {"A > B > C and D, in list order",
         {shelfTag(1, "A", {}, 2), shelfTag(4, "D", {}, 1), shelfTag(2, "B", 1, 3),
          shelfTag(3, "C", 2, 4)},
         {"+A@0:9", "+B@1:7", "C@2:4", "D@0:1"}},
        // A name-only child is shown but its books (and its subtree's) are not added upwards.
        {"name-only child",
         {shelfTag(1, "A", {}, 2), shelfTag(-5, "Loose", 1, 7), shelfTag(2, "B", 1, 3)},
         {"+A@0:5", "Loose@1:7", "B@1:3"}},
        {"orphan and cycle are not in the tree",
         {shelfTag(1, "A", {}, 1), shelfTag(2, "Orphan", 99, 5), shelfTag(3, "X", 4, 1),
          shelfTag(4, "Y", 3, 1)},
         {"A@0:1"}},
        // Two records with one id: each is shown once, under the first parent that reaches it.
        {"repeated id",
         {shelfTag(1, "A", {}, 1), shelfTag(2, "B", 1, 1), shelfTag(2, "B2", 1, 1)},
         {"+A@0:3", "B@1:1", "B2@1:1"}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(c.tags), c.rows) << c.what;

    // Counts agree with the shelf's own rule for each shelf of a forest.
    const QList<Tag> forest = {shelfTag(1, "A", {}, 2), shelfTag(2, "B", 1, 3),
                               shelfTag(3, "C", 2, 4),  shelfTag(4, "D", {}, 1),
                               shelfTag(-5, "E", 2, 8), shelfTag(6, "F", -5, 16)};
    const QList<std::int64_t> sums = ShelfTreeRowsModel::aggregatedCounts(forest);
    for (int i = 0; i < forest.size(); ++i)
        EXPECT_EQ(sums[i], Tag::getAggregatedCount(forest[i], forest)) << i;
}

class ShelfManager : public ShelfScreensTest
{
protected:
    std::unique_ptr<ShelfManagementController> open()
    {
        auto page = std::make_unique<ShelfManagementController>(deps());
        EXPECT_TRUE(waitUntil([&] { return page->state() != "loading"; }));
        return page;
    }
    // The row of the shelf with this name.
    static int rowOf(ShelfManagementController& page, const QString& name)
    {
        for (int r = 0; r < page.rows()->rows().size(); ++r)
            if (page.tags()[page.rows()->rows()[r].tagIndex].name() == name)
                return r;
        return -1;
    }
    static QStringList rowNames(ShelfManagementController& page)
    {
        QStringList out;
        for (const auto& r : page.rows()->rows())
            out << QString(r.depth * 2, ' ') + page.tags()[r.tagIndex].name();
        return out;
    }
    // The change made its calls, said so and reloaded.
    bool settled(ShelfManagementController& page, qsizetype calls, qsizetype shown)
    {
        return waitUntil([&] {
            return tags->calls.size() == calls && messages.size() == shown &&
                   page.state() != "loading";
        });
    }
    void confirmDelete(ShelfManagementController& page, const QString& name, bool warned)
    {
        page.remove(rowOf(page, name));
        const auto q = question(*page.prompts(), "confirmDelete");
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->args.value("message").toString(), "Delete \"" + name + "\"?");
        EXPECT_EQ(!q->args.value("warning").toString().isEmpty(), warned) << name.toStdString();
        page.prompts()->answer(q->serial, true);
    }
};

TEST_P(ShelfManager, ShowsTheTreeWithCountsOfEverythingBelow)
{
    const Tag a = shelf("Atlas");
    const Tag b = shelf("Bay", a.id());
    shelf("Cove", b.id());
    shelf("Dune");
    shelveBooks("Atlas", 2);
    shelveBooks("Bay", 3);
    shelveBooks("Cove", 4);
    shelveBooks("Dune", 1);
    auto page = open();
    ASSERT_EQ(page->state(), "ready");
    EXPECT_EQ(rowNames(*page), QStringList({"Atlas", "  Bay", "    Cove", "Dune"}));
    const auto& rows = page->rows()->rows();
    EXPECT_EQ(rows[0].shownCount, 9);
    EXPECT_EQ(rows[1].shownCount, 7);
    EXPECT_EQ(rows[3].shownCount, 1);
    EXPECT_EQ(page->rows()->data(page->rows()->index(1), ShelfTreeRowsModel::DepthRole), 1);
}

TEST_P(ShelfManager, DeletesEverythingBelowFirstAndStopsAtTheFirstFailure)
{
    const Tag a = shelf("Atlas");
    const Tag b = shelf("Bay", a.id());
    const Tag c = shelf("Cove", b.id());
    const Tag b2 = shelf("Bight", a.id());
    const Tag d = shelf("Dune");
    tags->extra = {shelfTag(-7, "Loose")};
    auto page = open();

    // Children before parents, siblings in list order, from the tree as loaded.
    confirmDelete(*page, "Atlas", true);
    ASSERT_TRUE(settled(*page, 4, 1));
    EXPECT_EQ(tags->calls,
              QStringList({QString("delete %1").arg(c.id()), QString("delete %1").arg(b.id()),
                           QString("delete %1").arg(b2.id()), QString("delete %1").arg(a.id())}));
    EXPECT_EQ(messages.last(), "success: Shelf deleted");
    EXPECT_EQ(shelfPaths(), QStringList({"Dune"}));
    EXPECT_EQ(rowNames(*page), QStringList({"Dune", "Loose"}));

    // A shelf without sub-shelves: no warning, one call.
    confirmDelete(*page, "Dune", false);
    ASSERT_TRUE(settled(*page, 5, 2));
    EXPECT_EQ(tags->calls.last(), QString("delete %1").arg(d.id()));

    // A name-only entry: no call, the message, and no reload.
    const int loads = tags->loads;
    confirmDelete(*page, "Loose", false);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages.last(), "success: Shelf deleted");
    EXPECT_EQ(tags->calls.size(), 5);
    settle(100);
    EXPECT_EQ(tags->loads, loads);
    EXPECT_EQ(rowNames(*page), QStringList({"Loose"}));

    // A failure part way: what was deleted stays deleted, the rest stays, no reload.
    const Tag e = shelf("Elm");
    const Tag f = shelf("Fir", e.id());
    const Tag g = shelf("Gum", f.id());
    page->reload();
    ASSERT_TRUE(waitUntil([&] { return page->state() == "ready" && rowOf(*page, "Gum") >= 0; }));
    tags->failDeleteOf = f.id();
    const int before = tags->loads;
    confirmDelete(*page, "Elm", true);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 4; }));
    EXPECT_EQ(messages.last(), "error: Failed to delete tag");
    EXPECT_EQ(tags->calls.mid(5),
              QStringList({QString("delete %1").arg(g.id()), QString("delete %1").arg(f.id())}));
    settle(100);
    EXPECT_EQ(tags->loads, before);
    EXPECT_GE(rowOf(*page, "Gum"), 0) << "the tree is not reloaded";
    EXPECT_EQ(shelfPaths(), QStringList({"Elm", pathOf("Elm > Fir")}));
}

TEST_P(ShelfManager, MovesWithoutCyclesAndMakesNameOnlyEntriesReal)
{
    const Tag a = shelf("Atlas");
    const Tag b = shelf("Bay", a.id());
    shelf("Cove", b.id());
    const Tag d = shelf("Dune");
    tags->extra = {shelfTag(-7, "Loose", std::nullopt, 3)};
    auto page = open();

    // Move Bay: neither Bay nor Cove is offered; the dialog opens on the root level.
    page->move(rowOf(*page, "Bay"));
    auto q = question(*page->prompts(), "moveShelf");
    ASSERT_TRUE(q.has_value());
    QStringList offered;
    for (const QVariant& candidate : q->args.value("candidates").toList())
        offered << candidate.toMap().value("path").toString();
    EXPECT_EQ(offered, QStringList({"Atlas", "Dune", "Loose"}));
    EXPECT_EQ(q->args.value("moving").toString(), "Moving: Bay");
    page->prompts()->answer(q->serial, 0);
    ASSERT_TRUE(settled(*page, 1, 1));
    EXPECT_EQ(tags->calls.last(), QString("update %1 Bay -").arg(b.id()));
    EXPECT_EQ(messages.last(), "success: Shelf updated");
    EXPECT_EQ(rowNames(*page), QStringList({"Atlas", "Bay", "  Cove", "Dune", "Loose"}));

    // Renaming a name-only entry creates it under its parent, then renames the new shelf.
    page->edit(rowOf(*page, "Loose"));
    q = question(*page->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->args.value("name").toString(), "Loose");
    page->prompts()->answer(q->serial, QVariantMap{{"name", " Tight "}});
    ASSERT_TRUE(settled(*page, 3, 2));
    ASSERT_TRUE(tags->calls[1].startsWith("create Loose -"));
    const std::int64_t made = awaitTask(real->getTags()).last().id();
    EXPECT_EQ(tags->calls[2], QString("update %1 Tight -").arg(made));
    EXPECT_TRUE(shelfPaths().contains("Tight"));

    // Moving it under Dune creates it there and renames nothing.
    tags->extra = {shelfTag(-8, "Wander")};
    page->reload();
    ASSERT_TRUE(waitUntil([&] { return rowOf(*page, "Wander") >= 0; }));
    page->move(rowOf(*page, "Wander"));
    q = question(*page->prompts(), "moveShelf");
    ASSERT_TRUE(q.has_value());
    const QVariantList candidates = q->args.value("candidates").toList();
    int dune = 0;
    for (int i = 0; i < candidates.size(); ++i)
        if (candidates[i].toMap().value("path") == "Dune")
            dune = i + 1;
    page->prompts()->answer(q->serial, dune);
    ASSERT_TRUE(settled(*page, 4, 3));
    EXPECT_EQ(tags->calls.last(), QString("create Wander %1").arg(d.id()));
    EXPECT_TRUE(shelfPaths().contains(pathOf("Dune > Wander")));

    // A name the core refuses: its own text in red, and the tree stays as it was.
    const int loads = tags->loads;
    page->edit(rowOf(*page, "Dune"));
    q = question(*page->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    page->prompts()->answer(q->serial, QVariantMap{{"name", "Atlas"}});
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 4; }));
    EXPECT_TRUE(messages.last().startsWith("error: "));
    if (bridgeMode())
        EXPECT_TRUE(messages.last().contains("Atlas")) << messages.last().toStdString();
    settle(100);
    EXPECT_EQ(tags->loads, loads);
}

TEST_P(ShelfManager, TheActionsSheetAddsASubShelfUnderItsShelf)
{
    const Tag a = shelf("Atlas");
    const Tag b = shelf("Bay", a.id());
    auto page = open();
    page->showActions(rowOf(*page, "Bay"));
    auto q = question(*page->prompts(), "shelfActions");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->args.value("name").toString(), "Bay");
    EXPECT_FALSE(q->args.value("hasChildren").toBool());
    page->prompts()->answer(q->serial, "addChild");
    q = question(*page->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->args.value("parentLine").toString(), "Parent: " + pathOf("Atlas > Bay"));
    page->prompts()->answer(q->serial, QVariantMap{{"name", "Cove"}});
    ASSERT_TRUE(settled(*page, 1, 1));
    EXPECT_EQ(tags->calls.last(), QString("create Cove %1").arg(b.id()));
    EXPECT_EQ(messages.last(), "success: Shelf created");
    EXPECT_EQ(rowNames(*page), QStringList({"Atlas", "  Bay", "    Cove"}));

    // The bar's add button makes a root shelf; blank names make nothing.
    page->createAtRoot();
    q = question(*page->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    EXPECT_TRUE(q->args.value("parentLine").toString().isEmpty());
    page->prompts()->answer(q->serial, QVariantMap{{"name", "  "}});
    settle(100);
    EXPECT_EQ(tags->calls.size(), 1);
}

TEST_P(ShelfManager, ALoadFailureShowsItsTextAndRetryLoadsAgain)
{
    tags->failLoad = true;
    auto page = open();
    EXPECT_EQ(page->state(), "error");
    EXPECT_EQ(page->errorText(), "Failed to load tags: offline");
    tags->failLoad = false;
    page->reload();
    ASSERT_TRUE(waitUntil([&] { return page->state() != "loading"; }));
    EXPECT_EQ(page->state(), "empty");
}

INSTANTIATE_TEST_SUITE_P(Modes, ShelfManager, kBothModes, modeName);

} // namespace
