// The shelf tree of the picker (rows, search, highlight, expansion) and the shelf selector's
// chips and paths; the picker sheet against the real core in both client modes.

#include "app/data/core_modes_fixture.h"

#include "data/repositories_impl/tag_repository_impl.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/shelves/hierarchical_tag_selector_controller.h"
#include "ui/shelves/shelf_picker_controller.h"
#include "ui/shelves/tag_tree_model.h"

#include <QSignalSpy>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

Tag tag(std::int64_t id, const char* name, std::optional<std::int64_t> parent = std::nullopt,
        std::int64_t count = 0, const char* path = "")
{
    return Tag({id, QString::fromUtf8(name), parent, QString::fromUtf8(path), count, {}});
}

// Each row as "  name" indented two spaces per level, with "+" for an expanded node with
// children and ">" for a collapsed one.
QStringList shape(const TagTreeModel& model)
{
    QStringList lines;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r);
        QString line = QString(model.data(i, TagTreeModel::DepthRole).toInt() * 2, ' ');
        if (model.data(i, TagTreeModel::HasChildrenRole).toBool())
            line += model.data(i, TagTreeModel::ExpandedRole).toBool() ? "+" : ">";
        lines << line + model.data(i, TagTreeModel::NameRole).toString();
    }
    return lines;
}

// Library > Attic, Library > Cabin > Drawer, Abbey (a root), and Orphan whose parent is gone.
QList<Tag> library()
{
    return {tag(1, "Library"), tag(2, "Attic", 1, 3), tag(3, "Cabin", 1), tag(4, "Drawer", 3, 2),
            tag(5, "Abbey"),   tag(6, "Orphan", 99),  tag(-7, "Loose")};
}

} // namespace

TEST(TagTree, BuildsTheTreeFromParentLinksAndKeepsExpansionAcrossSearches)
{
    TagTreeModel model;
    model.setTags(library());
    // Every node starts collapsed; the orphan is not reachable, the name-only entry is a root.
    EXPECT_EQ(shape(model), QStringList({">Library", "Abbey", "Loose"}));

    model.toggleExpansion(1);
    EXPECT_EQ(shape(model), QStringList({"+Library", "  Attic", "  >Cabin", "Abbey", "Loose"}));

    // A match on a grandchild shows its root and the shelf between them, all expanded.
    model.setSearchQuery("draw");
    EXPECT_EQ(shape(model), QStringList({"+Library", "  +Cabin", "    Drawer"}));
    model.toggleExpansion(3); // no effect while searching
    EXPECT_EQ(model.expandedIds(), QSet<std::int64_t>({1}));

    model.setSearchQuery("");
    EXPECT_EQ(shape(model), QStringList({"+Library", "  Attic", "  >Cabin", "Abbey", "Loose"}));

    model.setHierarchical(false);
    EXPECT_EQ(model.rowCount(), 7); // every shelf, the orphan included
}

TEST(TagTree, SearchHighlightsTheFirstOccurrenceAndCountsOnlyOwnBooks)
{
    TagTreeModel model;
    model.setTags(library() << tag(8, "Baobab"));
    model.setSearchQuery("aB");
    QStringList runs;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r);
        const QString match = model.data(i, TagTreeModel::MatchRole).toString();
        runs << model.data(i, TagTreeModel::BeforeMatchRole).toString() +
                    (match.isEmpty() ? QString() : "[" + match + "]") +
                    model.data(i, TagTreeModel::AfterMatchRole).toString();
    }
    // Library is shown for its matching child, without a highlight of its own.
    EXPECT_EQ(runs, QStringList({"Library", "C[ab]in", "[Ab]bey", "Baob[ab]"}));

    model.setSearchQuery("");
    model.toggleExpansion(1);
    model.toggleExpansion(3);
    const QModelIndex cabin = model.index(2);
    ASSERT_EQ(model.data(cabin, TagTreeModel::NameRole), "Cabin");
    EXPECT_EQ(model.data(cabin, TagTreeModel::CountRole).toLongLong(), 0); // Drawer's 2 not added
}

TEST(TagTree, EmptyStatesAndUnusualNames)
{
    TagTreeModel model;
    EXPECT_EQ(model.emptyKey(), "no_shelves_yet");
    model.setTags({tag(1, "A", 2), tag(2, "B", 1)}); // every shelf has a parent
    EXPECT_EQ(model.emptyKey(), "no_shelves_yet");
    model.setHierarchical(false);
    EXPECT_EQ(model.rowCount(), 2);
    model.setHierarchical(true);
    model.setTags(library());
    model.setSearchQuery("zzz");
    EXPECT_EQ(model.emptyKey(), "no_shelves_match");

    // A shelf listed twice under one id, the second under itself: shown once, no endless tree.
    model.setSearchQuery("");
    model.setTags({tag(1, "Root"), tag(1, "Again", 1)});
    model.toggleExpansion(1);
    EXPECT_EQ(shape(model), QStringList({"+Root", "  +Again"}));

    // A letter that grows when lower-cased never pushes the highlight past the name's end.
    for (const char* query : {"x", "i", "\u0130x"}) {
        const auto m =
            TagTreeModel::matchIn(QString::fromUtf8("\u0130\u0130x"), QString::fromUtf8(query));
        EXPECT_TRUE(!m || m->first + m->second <= 3) << query;
    }
}

TEST(TagTree, ATapReportsTheShelfWithoutChangingExpansion)
{
    TagTreeModel model;
    model.setTags(library());
    QList<std::int64_t> tapped;
    QObject::connect(&model, &TagTreeModel::toggled, [&](const Tag& t) { tapped << t.id(); });
    model.activate(0);
    model.activate(2); // the name-only entry
    EXPECT_EQ(tapped, QList<std::int64_t>({1, -7}));
    EXPECT_EQ(shape(model).first(), ">Library");
}

TEST(ShelfSelector, ChipLabelsShortenLongPaths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Attic", "Attic"},
        {"A > B", "A \u203A B"},
        {"A > B > C", "\u2026 \u203A B \u203A C"},
        {"A > B > C > D", "\u2026 \u203A C \u203A D"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(HierarchicalTagSelectorController::displayPath(QString::fromUtf8(path)),
                  QString::fromUtf8(shown))
            << path;
}

class ShelfPicker : public CoreModesTest
{
protected:
    void SetUp() override
    {
        CoreModesTest::SetUp();
        repo = std::make_unique<TagRepositoryImpl>(*api);
    }
    void TearDown() override
    {
        repo.reset();
        CoreModesTest::TearDown();
    }
    std::unique_ptr<TagRepositoryImpl> repo;
    SnackBarHost snacks;
};

TEST_P(ShelfPicker, OpensWithTheSelectionCreatesAShelfAndReturnsFullPaths)
{
    const Tag fiction = awaitTask(repo->createTag("Fiction"));
    const Tag crime = awaitTask(repo->createTag("Crime", fiction.id()));
    awaitTask(repo->createTag("Poetry"));
    const QString crimePath = bridgeMode() ? "Crime" : "Fiction > Crime";

    HierarchicalTagSelectorController selector(*repo, snacks, [] { return true; });
    selector.setSelection({crimePath, "Gone", "Gone"});
    QStringList reported;
    QObject::connect(&selector, &HierarchicalTagSelectorController::selectionEdited,
                     [&](const QStringList& paths) { reported = paths; });

    // Removing a text held twice removes its first occurrence only.
    selector.removeTag("Gone");
    EXPECT_EQ(reported, QStringList({crimePath, "Gone"}));

    selector.showShelfPicker();
    QTRY_VERIFY(selector.picker() != nullptr);
    ShelfPickerController* picker = selector.picker();
    EXPECT_EQ(picker->selectedIds(), QSet<std::int64_t>({crime.id()}));
    // Parents are indented by their depth where the source reports paths (over the bridge none).
    QStringList levels;
    for (const QVariant& option : picker->parentOptions())
        levels << option.toMap().value("name").toString() + ":" +
                      option.toMap().value("level").toString();
    EXPECT_EQ(levels, QStringList({"Fiction:0", bridgeMode() ? "Crime:0" : "Crime:1", "Poetry:0"}));

    // A shelf made in the sheet is selected at once and comes last.
    picker->chooseParent(fiction.id());
    picker->setNewTagName("  Noir  ");
    picker->createNewTag();
    picker->createNewTag(); // a second press while the first runs starts nothing
    QTRY_VERIFY(!picker->creating());
    EXPECT_EQ(picker->tags().size(), 4);
    EXPECT_FALSE(picker->hasParent());
    EXPECT_EQ(picker->newTagName(), "");
    EXPECT_EQ(snacks.kind(), "success");
    const QString noirPath = bridgeMode() ? "Noir" : "Fiction > Noir";
    EXPECT_EQ(snacks.message(), noirPath);

    picker->finish();
    QTRY_VERIFY(selector.picker() == nullptr);
    // "Gone" names no shelf: "done" drops it.
    EXPECT_EQ(selector.selection(), QStringList({crimePath, noirPath}));
    EXPECT_EQ(reported, selector.selection());

    // Closing without "done" keeps the selection.
    selector.showShelfPicker();
    QTRY_VERIFY(selector.picker() != nullptr);
    selector.picker()->toggleTag(crime.id());
    selector.picker()->dismiss();
    QTRY_VERIFY(selector.picker() == nullptr);
    EXPECT_EQ(selector.selection(), QStringList({crimePath, noirPath}));
}

TEST_P(ShelfPicker, SearchWaitsForTheLastKeyAndBlankNamesCreateNothing)
{
    ShelfPickerController picker(
        {tag(1, "Abbey"), tag(2, "Cabin"), tag(3, "Den"), tag(-4, "Loose")}, {}, *repo, snacks,
        true);
    // A name-only entry is never offered as a parent.
    EXPECT_EQ(picker.parentOptions().size(), 3);
    picker.setSearchText("a");
    QTest::qWait(120);
    picker.setSearchText(" aB ");
    QTest::qWait(120);
    EXPECT_EQ(picker.searchQuery(), ""); // still waiting: each key restarts the wait
    QTRY_COMPARE(picker.searchQuery(), QString("aB"));
    EXPECT_EQ(picker.tree()->rowCount(), 2);
    picker.clearSearch();
    EXPECT_EQ(picker.tree()->rowCount(), 4);

    picker.setSearchText("   ");
    QTest::qWait(300);
    EXPECT_EQ(picker.searchQuery(), "");

    picker.setNewTagName("   ");
    picker.createNewTag();
    EXPECT_FALSE(picker.creating());

    // A name the core refuses shows the failure's own text and keeps the form.
    picker.setNewTagName("Twin");
    awaitTask(picker.createTag());
    picker.setNewTagName("Twin");
    awaitTask(picker.createTag());
    EXPECT_EQ(snacks.kind(), "error");
    EXPECT_FALSE(snacks.message().isEmpty());
    EXPECT_EQ(picker.newTagName(), "Twin");
    EXPECT_FALSE(picker.creating());
}

INSTANTIATE_TEST_SUITE_P(Modes, ShelfPicker, kBothModes, modeName);
