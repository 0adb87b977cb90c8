// The library's shelves tab over the real core in both client modes: levels, one-level totals,
// the breadcrumb, the book list and batch scan routes through the frame's real routes, and the
// create, edit and delete dialogs.

#include "app/ui/shelves/shelf_screens_fixture.h"

#include "ui/shelves/shelves_screen_controller.h"
#include "ui/theme/app_design.h"
#include "ui/theme/theme_values.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class ShelvesTab : public ShelfScreensTest
{
protected:
    std::unique_ptr<ShelvesScreenController> open()
    {
        auto tab = std::make_unique<ShelvesScreenController>(deps());
        EXPECT_TRUE(waitUntil([&] { return tab->state() != "loading"; }));
        return tab;
    }
    static QStringList names(const ShelvesScreenController& tab)
    {
        QStringList out;
        for (const Tag& t : tab.visibleTags())
            out << t.name();
        return out;
    }
    static QVariant role(ShelvesScreenController& tab, int row, int role)
    {
        return tab.cards()->data(tab.cards()->index(row), role);
    }
    int rowOf(const ShelvesScreenController& tab, const QString& name)
    {
        return int(names(tab).indexOf(name));
    }
    // Answers the open shelf form with a name and a parent index.
    void answerForm(ShelvesScreenController& tab, const QString& name, int parent)
    {
        const auto q = question(*tab.prompts(), "shelfForm");
        ASSERT_TRUE(q.has_value());
        tab.prompts()->answer(q->serial, QVariantMap{{"name", name}, {"parent", parent}});
    }
    static QStringList parentNames(const ViewPrompts::Open& q)
    {
        QStringList out;
        for (const QVariant& p : q.args.value("parents").toList())
            out << p.toMap().value("name").toString();
        return out;
    }
};

TEST(ShelvesTabRules, PaletteRepeatsEveryEightCardsAndTheDarkStyleHasItsOwn)
{
    EXPECT_EQ(ShelvesScreenController::cardColor(0, false), QColor(0x667EEA));
    EXPECT_EQ(ShelvesScreenController::cardColor(7, false), QColor(0xF5576C));
    EXPECT_EQ(ShelvesScreenController::cardColor(8, false),
              ShelvesScreenController::cardColor(0, false));
    EXPECT_EQ(ShelvesScreenController::cardColor(0, true), QColor(0x06B6D4));
    EXPECT_EQ(ShelvesScreenController::cardColor(9, true), QColor(0x0891B2));
}

// The palette's bright colours (a yellow, a green, a pale cyan) cannot carry white names, and
// its deep ones cannot carry dark ones: each card's ink must read where its name sits.
TEST(ShelvesTabRules, EveryCardsInkReadsOnItsColour)
{
    for (const bool dark : {false, true}) {
        const Gradient page = AppDesign::pageGradientForTheme(dark ? "dark" : "default");
        const Argb under = blendOver(page.from, 0.5, page.to);
        for (int i = 0; i < 8; ++i) {
            const Argb color = ShelvesScreenController::cardColor(i, dark).rgba();
            const Argb ink = ShelvesScreenController::cardInk(i, dark).rgba();
            SCOPED_TRACE(QColor::fromRgba(color).name().toStdString());
            EXPECT_GE(contrastRatio(ink, blendOver(color, 0.85, under)), 4.5);
            EXPECT_GE(contrastRatio(ink, color), 3.0);
        }
    }
    EXPECT_EQ(ShelvesScreenController::cardInk(6, false), QColor(0x0F172A));  // the yellow
    EXPECT_EQ(ShelvesScreenController::cardInk(1, false), QColor(Qt::white)); // the purple
}

TEST_P(ShelvesTab, OpensLevelByLevelWithOneLevelTotalsAndABreadcrumbBackUp)
{
    const Tag a = shelf("Atlas");
    const Tag b = shelf("Bay", a.id());
    const Tag c = shelf("Cove", b.id());
    shelf("Dune");
    shelveBooks("Atlas", 2);
    shelveBooks("Bay", 3);
    shelveBooks("Cove", 4);
    shelveBooks("Dune", 1);

    auto tab = open();
    ASSERT_EQ(tab->state(), "ready");
    EXPECT_EQ(names(*tab), QStringList({"Atlas", "Dune"}));
    EXPECT_EQ(tab->countLabel(), "2 shelves");
    EXPECT_EQ(tab->countAccessibleName(), "2 etageres");
    // Own books plus those of the direct sub-shelves only: 2 + 3, not the 4 below Bay.
    EXPECT_EQ(role(*tab, 0, ShelfCardsModel::TotalRole).toLongLong(), 5);
    EXPECT_EQ(role(*tab, 0, ShelfCardsModel::CountLineRole).toString(), "2 Books");
    EXPECT_TRUE(role(*tab, 0, ShelfCardsModel::HasChildrenRole).toBool());
    EXPECT_EQ(role(*tab, 0, ShelfCardsModel::AccessibleNameRole).toString(), "Atlas, 5 livres");
    EXPECT_EQ(role(*tab, 1, ShelfCardsModel::CountLineRole).toString(), "1 Book");
    EXPECT_EQ(role(*tab, 1, ShelfCardsModel::AccessibleNameRole).toString(), "Dune, 1 livre");

    tab->open(rowOf(*tab, "Atlas"));
    EXPECT_EQ(names(*tab), QStringList({"Bay"}));
    EXPECT_EQ(tab->currentName(), "Atlas");
    EXPECT_TRUE(tab->breadcrumb().isEmpty());
    EXPECT_EQ(tab->countLabel(), "1 shelf");
    EXPECT_EQ(tab->countAccessibleName(), "1 etagere");
    tab->open(0);
    EXPECT_EQ(names(*tab), QStringList({"Cove"}));
    EXPECT_EQ(tab->breadcrumb(), QStringList({"Atlas"}));

    // A shelf without sub-shelves opens its book list in place of the tab.
    tab->open(0);
    EXPECT_EQ(replaced, QStringList({"/shelves?tag=Cove"}));
    EXPECT_EQ(names(*tab), QStringList({"Cove"})) << "the level stays";

    tab->goToCrumb(0);
    EXPECT_EQ(tab->currentName(), "Atlas");
    EXPECT_TRUE(tab->breadcrumb().isEmpty());
    tab->goToRoot();
    EXPECT_TRUE(tab->atRoot());

    // The view pill of a shelf with sub-shelves opens its book list too.
    tab->viewBooks(0);
    EXPECT_EQ(replaced.last(), "/shelves?tag=Atlas");

    // A reload always returns to the root level.
    tab->open(0);
    tab->refresh();
    ASSERT_TRUE(waitUntil([&] { return tab->state() == "ready"; }));
    EXPECT_TRUE(tab->atRoot());
    EXPECT_EQ(names(*tab), QStringList({"Atlas", "Dune"}));
    EXPECT_EQ(c.parentId(), b.id());
}

TEST_P(ShelvesTab, ANameWithAmpersandHashPlusAndPercentReachesItsBookListWhole)
{
    const QString name = "Tom & Jerry #1 + 50% off";
    shelf(name);
    shelveBooks(name, 1);
    shelveBooks("Other", 1);
    auto tab = open();
    tab->open(0);
    ASSERT_EQ(replaced.size(), 1);
    settle();
    // The frame's route reads the tag back from the location as it was named.
    EXPECT_EQ(router->location(), replaced.first());
    EXPECT_EQ(router->currentPage()->args().value("tag").toString(), name);
    const QList<Book> books = awaitTask(api->getBooks(name));
    ASSERT_EQ(books.size(), 1);
    EXPECT_EQ(books.first().title(), name + " book 0");
}

TEST_P(ShelvesTab, EmptyAndErrorStatesAndNoRootsAmongLoadedShelves)
{
    auto tab = open();
    EXPECT_EQ(tab->state(), "empty");

    tags->failLoad = true;
    tab->refresh();
    ASSERT_TRUE(waitUntil([&] { return tab->state() != "loading"; }));
    EXPECT_EQ(tab->state(), "error");
    EXPECT_EQ(tab->errorText(), "Failed to load tags: offline");

    // Shelves of which none is a root: an empty grid, not the empty state.
    tags->failLoad = false;
    tags->extra = {Tag({-4, "Stray", 999, "", 1, {}})};
    tab->refresh();
    ASSERT_TRUE(waitUntil([&] { return tab->state() != "loading"; }));
    EXPECT_EQ(tab->state(), "ready");
    EXPECT_EQ(tab->visibleCount(), 0);
}

TEST_P(ShelvesTab, CreatesInTheOpenedShelfAndRefusesBlankNames)
{
    const Tag a = shelf("Atlas");
    shelf("Bay", a.id());
    shelf("Dune");
    auto tab = open();
    EXPECT_EQ(tab->nameError("   "),
              TranslationService::translate(settings->locale(), "field_required"));
    EXPECT_EQ(tab->nameError(" x "), "");

    tab->open(rowOf(*tab, "Atlas"));
    tab->create();
    auto q = question(*tab->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    // Every shelf is offered, and the dialog starts on the opened one.
    EXPECT_EQ(parentNames(*q), QStringList({"Atlas", "Bay", "Dune"}));
    EXPECT_EQ(q->args.value("parent").toInt(), 1);
    EXPECT_TRUE(q->args.value("showParents").toBool());
    answerForm(*tab, "  Cove  ", 1);
    ASSERT_TRUE(
        waitUntil([&] { return tab->state() == "ready" && tab->atRoot() && tags->loads >= 2; }));
    EXPECT_EQ(tags->calls, QStringList({QString("create Cove %1").arg(a.id())}));
    EXPECT_EQ(messages.last(), "success: Shelf created");
    EXPECT_TRUE(shelfPaths().contains(pathOf("Atlas > Cove")));

    // Without nested shelves no parent is offered, and the opened shelf is still the parent.
    hierarchical = false;
    tab->open(rowOf(*tab, "Atlas"));
    tab->create();
    q = question(*tab->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    EXPECT_FALSE(q->args.value("showParents").toBool());
    answerForm(*tab, "Reef", 0);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2 && tab->state() == "ready"; }));
    EXPECT_EQ(tags->calls.last(), QString("create Reef %1").arg(a.id()));

    // A blank answer creates nothing; a name the core refuses shows its own text and no reload.
    hierarchical = true;
    tab->create();
    answerForm(*tab, "   ", 0);
    settle(100);
    EXPECT_EQ(tags->calls.size(), 2);
    const int loads = tags->loads;
    tab->create();
    answerForm(*tab, "Dune", 0);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 3; }));
    EXPECT_TRUE(messages.last().startsWith("error: "));
    // Over the bridge the core's own words; over HTTP the client's text of the refusal.
    if (bridgeMode())
        EXPECT_TRUE(messages.last().contains("Dune")) << messages.last().toStdString();
    settle(100);
    EXPECT_EQ(tags->loads, loads);
}

TEST_P(ShelvesTab, EditOffersNeitherTheShelfNorItsDescendantsAndDeleteRemovesOneShelf)
{
    const Tag a = shelf("Atlas");
    const Tag b = shelf("Bay", a.id());
    const Tag c = shelf("Cove", b.id());
    const Tag d = shelf("Dune");
    auto tab = open();

    tab->open(rowOf(*tab, "Atlas"));
    tab->edit(0); // Bay
    auto q = question(*tab->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->args.value("name").toString(), "Bay");
    EXPECT_EQ(parentNames(*q), QStringList({"Atlas", "Dune"}));
    EXPECT_EQ(q->args.value("parent").toInt(), 1) << "starts on its present parent";
    answerForm(*tab, " Bight ", 2);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 1 && tab->state() == "ready"; }));
    EXPECT_EQ(tags->calls.last(), QString("update %1 Bight %2").arg(b.id()).arg(d.id()));
    EXPECT_EQ(messages.last(), "success: Shelf updated");
    EXPECT_TRUE(shelfPaths().contains(pathOf("Dune > Bight > Cove")));

    // Edit Cove from its level, with nested shelves off: its parent is kept.
    hierarchical = false;
    tab->open(rowOf(*tab, "Dune"));
    tab->open(0);
    tab->edit(0);
    q = question(*tab->prompts(), "shelfForm");
    ASSERT_TRUE(q.has_value());
    EXPECT_FALSE(q->args.value("showParents").toBool());
    answerForm(*tab, "Creek", 0);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 2 && tab->state() == "ready"; }));
    EXPECT_EQ(tags->calls.last(), QString("update %1 Creek %2").arg(c.id()).arg(b.id()));

    // Deleting a shelf with sub-shelves makes one call, for that shelf alone.
    hierarchical = true;
    tab->remove(rowOf(*tab, "Dune"));
    q = question(*tab->prompts(), "confirmDelete");
    ASSERT_TRUE(q.has_value());
    EXPECT_TRUE(q->args.value("message").toString().contains("Dune"));
    tab->prompts()->answer(q->serial, true);
    ASSERT_TRUE(waitUntil([&] { return messages.size() == 3 && tab->state() == "ready"; }));
    EXPECT_EQ(tags->calls.last(), QString("delete %1").arg(d.id()));
    EXPECT_TRUE(messages.last().startsWith("success: "));
    EXPECT_FALSE(shelfPaths().contains("Dune"));

    // Dismissing the question changes nothing.
    tab->remove(rowOf(*tab, "Atlas"));
    q = question(*tab->prompts(), "confirmDelete");
    ASSERT_TRUE(q.has_value());
    tab->prompts()->dismiss(q->serial);
    settle(100);
    EXPECT_EQ(tags->calls.size(), 3);
}

TEST_P(ShelvesTab, ScanOntoAShelfCarriesItsNameAndPathAndReloadsWhenTheScanCloses)
{
    const Tag a = shelf("Atlas");
    shelf("Bay", a.id());
    auto tab = open();
    tab->open(0);
    const int loads = tags->loads;
    tab->scanInto(0);
    ASSERT_TRUE(waitUntil([&] { return router->currentPage()->screen() == "ScanScreen"; }));
    const QVariantMap args = router->currentPage()->args();
    EXPECT_EQ(args.value("shelfId").toString(), "Bay");
    EXPECT_EQ(args.value("shelfName").toString(), pathOf("Atlas > Bay"));
    EXPECT_EQ(args.value("batch").toBool(), true);
    EXPECT_EQ(tags->loads, loads);

    ASSERT_TRUE(router->pop(false));
    ASSERT_TRUE(waitUntil([&] { return tags->loads == loads + 1 && tab->state() == "ready"; }));
    EXPECT_TRUE(tab->atRoot());
}

INSTANTIATE_TEST_SUITE_P(Modes, ShelvesTab, kBothModes, modeName);

} // namespace
