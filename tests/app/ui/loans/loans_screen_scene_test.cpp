// The loans page drawn offscreen over the real core, one scene per tab: the lent tab's filters
// and tiles, the borrowed tab's overdue copy, the requests with their counts, and the page shown
// while every module is off.

#include "app/ui/loans/loans_screen_fixture.h"

#include <QFont>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Scenes that draw the whole page and read it back by object name. Each test stores its data first
// and then calls show(), so the first fetch already finds it. Items are looked up again after each
// click, because a filter or a fetch may replace the tiles.
class LoansScreenScene : public LoansScreenTest
{
protected:
    // Builds the controller and waits for its first fetch before drawing, so the page opens with
    // its lists filled. Without a tab the page chooses its own, which the requests test relies on.
    void show(std::optional<QString> tab = {})
    {
        controller = std::make_unique<LoansController>(deps(), tab, std::nullopt);
        waitForFetches(1);
        showScreen();
        settle(300);
    }
    QString textOf(const char* name) const
    {
        QQuickItem* item = shown(name);
        // A missing item yields a text that names it, so a failed comparison says what was absent
        // instead of dereferencing null.
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    QStringList shownTexts(const char* name) const
    {
        QStringList texts;
        collect(window->contentItem(), name, texts);
        return texts;
    }
    static void collect(QQuickItem* item, const char* name, QStringList& out)
    {
        if (!item || !item->isVisible())
            return;
        if (item->objectName() == QLatin1String(name))
            out << item->property("text").toString();
        for (QQuickItem* child : item->childItems())
            collect(child, name, out);
    }
    // The texts of the shown items of that name, top to bottom.
    QStringList shownInOrder(const char* name) const
    {
        // Pairs compare by y first and by text on a tie. The sort is needed because the order of
        // child items need not match their order on the page.
        std::vector<std::pair<qreal, QString>> found;
        collectPlaced(window->contentItem(), name, found);
        std::sort(found.begin(), found.end());
        QStringList texts;
        for (const auto& [y, text] : found)
            texts << text;
        return texts;
    }
    void collectPlaced(QQuickItem* item, const char* name,
                       std::vector<std::pair<qreal, QString>>& out) const
    {
        // Visibility in Qt Quick includes the ancestors, so a hidden item ends the walk for its
        // whole subtree.
        if (!item || !item->isVisible())
            return;
        // Scene coordinates put items with different parents on one scale; their own y would be
        // relative to each tile.
        if (item->objectName() == QLatin1String(name))
            out.emplace_back(item->mapToScene({0, 0}).y(), item->property("text").toString());
        for (QQuickItem* child : item->childItems())
            collectPlaced(child, name, out);
    }
};

TEST_P(LoansScreenScene, TheLentTabFiltersAndEndsLoans)
{
    const std::int64_t book = createBook("Middlemarch");
    const std::int64_t marie = createContact("Marie");
    // Due yesterday, so this is the only overdue loan; the next one still has nine days. Its title
    // carries markup to show that titles are not rendered as rich text.
    lend(book, marie, dayText(-20), dayText(-1));
    lend(createBook("<b>Dune</b>"), marie, dayText(-5), dayText(9));
    show(QStringLiteral("lent"));
    QQuickItem* list = shown("lentList");
    ASSERT_NE(list, nullptr);
    EXPECT_NE(shown("lentSearch"), nullptr) << "the filters head the list";
    QStringList both = shownInOrder("loanTitle");
    // Sorted by text, so the test does not fix the order of the two tiles; "<" sorts before "M".
    both.sort();
    EXPECT_EQ(both, QStringList({"<b>Dune</b>", "Middlemarch"}));
    ASSERT_NE(shown("loanTitle"), nullptr);
    EXPECT_EQ(shown("loanTitle")->property("textFormat").toInt(), Qt::PlainText);

    click("lentChip_overdue");
    EXPECT_EQ(shownInOrder("loanTitle"), QStringList({"Middlemarch"}));
    click("lentChip_returned");
    EXPECT_TRUE(shownInOrder("loanTitle").isEmpty());
    EXPECT_NE(shown("lentNoResults"), nullptr);
    click("lentChip_all");
    QQuickItem* search = shown("lentSearch");
    // Lower case and without the tags, so the search must ignore case and match inside the title.
    search->setProperty("text", QStringLiteral("dune"));
    settle();
    EXPECT_EQ(shownInOrder("loanTitle"), QStringList({"<b>Dune</b>"}));
    click("lentSearchClear");
    EXPECT_EQ(shownInOrder("loanTitle").size(), 2);

    // A lent loan is returned without a question, and either tile will do, as only the message is
    // checked.
    click("loanReturn");
    ASSERT_TRUE(waitUntil([&] { return messages.contains("success: snack_loan_returned"); }));
}

TEST_P(LoansScreenScene, TheBorrowedTabShowsALateCopyInRedAndAsksBeforeHandingItBack)
{
    borrowCopy(createBook("Piranesi"),
               {{"borrow_due_date", dayText(-1)}, {"lender_display_name", "<i>Parc</i>"}});
    show(QStringLiteral("borrowed"));
    EXPECT_EQ(shownInOrder("loanTitle"), QStringList({"Piranesi"}));
    EXPECT_EQ(shownInOrder("loanPerson"), QStringList({"borrowed_from: <i>Parc</i>"}));
    ASSERT_NE(shown("loanDue"), nullptr);
    EXPECT_EQ(shown("loanDue")->property("font").value<QFont>().weight(), QFont::Bold)
        << "a late due date stands out";
    EXPECT_NE(shown("borrowedChip_overdue"), nullptr);
    EXPECT_EQ(shown("borrowedChip_active"), nullptr) << "the borrowed tab has no active chip";
    EXPECT_EQ(shown("borrowedClean"), nullptr);

    // The click only opens the dialog. The success message comes after the confirmation, and the
    // empty state once the single copy has left the list.
    click("loanReturn");
    ASSERT_TRUE(waitUntil([&] { return shown("dialogConfirm") != nullptr; }));
    click("dialogConfirm");
    ASSERT_TRUE(waitUntil([&] { return messages.contains("success: book_returned_success"); }));
    ASSERT_TRUE(waitUntil([&] { return shown("borrowedEmpty") != nullptr; }));
}

TEST_P(LoansScreenScene, TheRequestsTabCountsWhatItListsAndOpensARequestsActions)
{
    // Two received requests but a count of 1: the accepted one is neither counted nor listed, yet
    // it is what makes the clean button appear.
    addPeerRequests("Maison du Livre", {{"Beloved", "pending", 2}, {"Kindred", "accepted", 40}});
    addPeerRequests("Atelier", {{"Ubik", "pending", 1}}, "outgoing");
    show();
    EXPECT_EQ(screen()->requestTabLabels().first(), "tab_received (1)");
    EXPECT_EQ(shownInOrder("requestTitle"), QStringList({"Beloved"}));
    EXPECT_NE(shown("receivedClean"), nullptr) << "the server still lists a closed request";
    click("requestSubTab_sent");
    EXPECT_EQ(shownInOrder("requestTitle"), QStringList({"Ubik"}));
    click("requestSubTab_received");
    // A tile's object name is the key of its row, so the name is taken from the model.
    QQuickItem* tile = shown(qPrintable(roleOf(*screen()->received(), 0, "key").toString()));
    ASSERT_NE(tile, nullptr);
    QMetaObject::invokeMethod(tile, "clicked");
    ASSERT_TRUE(waitUntil([&] { return shown("sheetEntry_approve") != nullptr; }));
    // A pending received request offers deletion beside approval.
    EXPECT_NE(shown("sheetEntry_delete"), nullptr);
}

TEST_P(LoansScreenScene, WithEveryModuleOffThePageLeadsToTheSettings)
{
    // Both switches are set before loadSettings(), and the page is built last, so it starts out
    // disabled rather than changing while open.
    prefs().set(QStringLiteral("canLendBooks"), false);
    prefs().set(QStringLiteral("canBorrowBooks"), false);
    awaitTask(settings->loadSettings());
    show();
    EXPECT_EQ(textOf("loansDisabledTitle"), "loans_disabled_title");
    EXPECT_EQ(shown("loansTabs"), nullptr);
    click("loansDisabledOpenSettings");
    EXPECT_EQ(went, QStringList({"/settings"}));
}

// Runs each scene once for each value in kBothModes.
INSTANTIATE_TEST_SUITE_P(Modes, LoansScreenScene, kBothModes, modeName);

} // namespace
