// The network page's controllers over the real core of this build: the tabs and their help, the
// add-connection sheet's entries, the list's order, filters and search, the invite banner, a
// borrower's deletion, and a card's actions.

#include "network_screen_fixture.h"

#include "app/ui/support/prompt_answers.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Adds scripted prompt answers and a small sample network to the fixture.
class NetworkScreen : public NetworkScreenTest
{
protected:
    // Every question of the page's prompts is answered with `answer` (none: dismissed).
    void answerPrompts(ViewPrompts* prompts)
    {
        // `answer` is looked up when a question comes, so a test may set or replace it after this
        // call. The connection is stored in `answering` to stay alive for the rest of the test.
        answering.push_back(answerPromptsOf(prompts, answer, asked, askedArgs));
    }
    // Gives one row to each section: a borrower, a saved peer without an address and a nearby
    // installation. Call it before openScreen(), so that the first load finds all three. The names
    // matter to the search test: "lib" occurs in "Liberty" and "My Library" but not in "Books at
    // home".
    void addSampleNetwork()
    {
        awaitTask(server.post("/api/contacts", nlohmann::ordered_json{{"name", "Smith"},
                                                                      {"first_name", "Liberty"},
                                                                      {"type", "borrower"}}));
        awaitTask(server.post("/api/peers/connect",
                              nlohmann::ordered_json{{"name", "My Library"},
                                                     {"url", ""},
                                                     {"library_uuid", "my-library-uuid"}}));
        announce("Books at home", "127.0.0.9", 8000, "home-uuid");
    }
    PromptAnswer answer;
    QStringList asked;
    QVariantMap askedArgs;
    // Declared last and so destroyed first, before the members the answering writes to.
    std::vector<ScopedConnection> answering;
};

// Runs each TEST_P below once per entry of kBothModes, with modeName supplying the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Modes, NetworkScreen, kBothModes, modeName);

TEST_P(NetworkScreen, TabsFollowRequestsAndTheHelpOfTheTabShown)
{
    // Both tabs, as the application has them; a tab beyond them shows the last.
    for (const auto& [initialTab, first] : {std::pair{-1, 0}, std::pair{2, 1}}) {
        // The start tab is clamped at both ends: -1 opens tab 0 and 2 opens tab 1. In the second
        // round the help page is "discover" first and "network" after selectTab(0).
        SCOPED_TRACE(initialTab);
        openScreen(initialTab);
        EXPECT_EQ(screen->currentTab(), first);
        ASSERT_EQ(screen->tabs().size(), 2);
        EXPECT_EQ(screen->tabs()[0].toMap().value("badge").toInt(), 0);
        EXPECT_EQ(screen->helpPage(), first == 1 ? "discover" : "network");
        screen->selectTab(1 - first);
        EXPECT_EQ(screen->currentTab(), 1 - first);
        EXPECT_EQ(screen->helpPage(), first == 1 ? "network" : "discover");
    }
}

TEST_P(NetworkScreen, AFirstLoadThatFailedIsTriedAgainWhenTheTabShowsAgain)
{
    // The first load fails as a whole: the local network cannot be read once.
    int failures = 1;
    // A changed copy of the usual dependencies. The first call takes `failures` from 1 to 0 and
    // throws; later calls read the real discovery.
    MyNetworkController::Deps failing = deps();
    failing.discovered = [&failures]() -> QList<DiscoveredPeer> {
        if (failures > 0) {
            --failures;
            throw std::runtime_error("discovery is gone");
        }
        return MdnsService::peers();
    };
    // Built by hand because openScreen() waits for the `loaded` signal, which a failed load does
    // not send, and would sit out its whole timeout.
    screen = std::make_unique<NetworkScreenController>(
        NetworkScreenController::Deps{
            .directory = *directory,
            .push = {},
            .pushPage = {},
            .shareInvite = {},
            .translate = [](const QString& key) { return key; },
            .discoverAvailable = true,
        },
        new MyNetworkController(std::move(failing)), 0, nullptr, makeDiscover());
    QObject::connect(screen->myNetwork(), &MyNetworkController::loaded, [this] { ++loadCount; });
    screen->open();
    // Both conditions are needed: failures at 0 shows that the load got as far as the discovery,
    // and isLoading() shows that it has ended. The second alone could hold before the load starts.
    ASSERT_TRUE(waitFor([&] { return failures == 0 && !network().isLoading(); }));
    EXPECT_FALSE(network().lastRefresh()) << "nothing was loaded";

    // The user looks at the other tab and comes back.
    screen->selectTab(1);
    screen->selectTab(0);
    EXPECT_TRUE(waitFor([&] { return network().lastRefresh().has_value(); }));
    // One and not two, since only the load that succeeded is announced.
    EXPECT_EQ(loads(), 1);
    // The callback refers to the local `failures`, so the page has to go before this function
    // returns; TearDown would be too late.
    screen.reset();
}

TEST_P(NetworkScreen, TheAddConnectionSheetReloadsOnlyWhenSomethingWasSaved)
{
    openScreen();
    answerPrompts(screen->prompts());
    answer = [](const QString& kind, const QVariantMap&) {
        return kind == "addConnection" ? QVariant("enter_manually") : QVariant();
    };
    // Only a page that closes with true causes a reload; false and no result both leave the list
    // alone. show_my_code goes through pushPage, which the fixture records with the prefix
    // "page:".
    const struct
    {
        const char* action;
        QVariant result;
        const char* pushedTo;
        bool reloads;
    } cases[] = {
        {"enter_manually", true, "/contacts/add", true},
        {"enter_manually", QVariant(), "/contacts/add", false},
        {"scan_qr_code", true, "/scan-qr", true},
        {"scan_qr_code", false, "/scan-qr", false},
        {"show_my_code", QVariant(), "page:ShowMyCodeScreen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.result.toString().toStdString());
        pushed.clear();
        pushResult = c.result;
        const int before = loads();
        awaitTask(screen->runConnectionAction(c.action));
        // Gives a reload time to finish and be counted, and in the cases that expect none, time
        // for an unwanted one to show up.
        QTest::qWait(50);
        EXPECT_EQ(pushed, QStringList{c.pushedTo});
        EXPECT_EQ(loads() > before, c.reloads);
    }
    awaitTask(screen->runConnectionAction("share_invite_link"));
    EXPECT_EQ(shared, 1);

    // The sheet's choice runs through the prompts.
    pushed.clear();
    pushResult = QVariant();
    // The actions above were run directly and asked nothing, so `asked` holds just this one
    // question. The answer set at the top picks enter_manually, which leads to /contacts/add.
    awaitTask(screen->showAddConnectionSheet());
    EXPECT_EQ(asked, QStringList{"addConnection"});
    EXPECT_EQ(pushed, QStringList{"/contacts/add"});
}

// The bar's two searches: a library asked to connect from its search (it closes with true) is
// in my network at once; a book search changes nothing here.
TEST_P(NetworkScreen, TheBarsSearchesOpenTheirPages)
{
    openScreen();
    for (const QVariant& result : {QVariant(true), QVariant()}) {
        pushed.clear();
        pushResult = result;
        const int before = loads();
        awaitTask(screen->openLibrarySearch());
        QTest::qWait(50);
        EXPECT_EQ(pushed, QStringList{"/peers/search"});
        // With just these two results, a valid QVariant is the one holding true, so isValid()
        // doubles as the expected outcome.
        EXPECT_EQ(loads() > before, result.isValid());
    }
    pushed.clear();
    screen->searchNetworkBooks();
    QTest::qWait(50);
    EXPECT_EQ(pushed, QStringList{"/network-search"});
}

TEST_P(NetworkScreen, NearbyThenLinkedThenBorrowersFilteredAndSearched)
{
    addSampleNetwork();
    openScreen();
    EXPECT_EQ(shownRows(), (QStringList{"local:Books at home", "relation:My Library",
                                        "borrower:Liberty Smith"}));
    EXPECT_TRUE(network().localShown());
    EXPECT_FALSE(network().lastRefreshText().isEmpty());

    network().openSearch();
    // The match ignores case and covers saved peers and borrowers alike; the nearby row drops out.
    network().editSearch("lib");
    EXPECT_EQ(shownRows(), (QStringList{"relation:My Library", "borrower:Liberty Smith"}));
    network().editSearch("zzz");
    EXPECT_TRUE(network().isEmpty());
    EXPECT_EQ(network().emptyState().value("objectName"), "networkEmptyState");
    network().closeSearch();
    EXPECT_EQ(shownRows().size(), 3);

    // Read anew at each call, because the chips change when the directory is switched on or off.
    const auto chips = [&] {
        QStringList ids;
        for (const QVariant& chip : network().filters())
            ids << chip.toMap().value("id").toString();
        return ids;
    };
    EXPECT_EQ(chips(), (QStringList{"all", "nearby", "borrowers"})) << "the directory is off";
    // This filter keeps saved libraries beside the announced ones; only the borrowers are hidden.
    network().selectFilter("nearby");
    EXPECT_EQ(shownRows(), (QStringList{"local:Books at home", "relation:My Library"}));
    network().selectFilter("borrowers");
    EXPECT_EQ(shownRows(), (QStringList{"borrower:Liberty Smith"}));
    network().editSearch("lib");
    // editSearch() replaces the whole text, so the search is now "zz" and not "libzz". With the
    // borrowers filter on, an empty result has its own empty state, unlike the general one seen
    // above.
    network().editSearch("zz");
    EXPECT_EQ(network().emptyState().value("objectName"), "networkEmptyBorrowers");
    // Cleared so that the empty list under the following filter comes from the filter alone.
    network().editSearch("");

    // Switching the directory on adds the following chip between nearby and borrowers. Nothing is
    // followed yet, so that filter shows an empty list.
    directory->setHubEnabled(true);
    EXPECT_EQ(chips(), (QStringList{"all", "nearby", "following", "borrowers"}));
    network().selectFilter("following");
    EXPECT_TRUE(network().isEmpty());
    EXPECT_EQ(network().emptyState().value("action").toString(), "browseDirectory")
        << "the directory's own tab is there";
    directory->setHubEnabled(false);
    EXPECT_EQ(network().filter(), LibraryFilter::all) << "the following filter goes with it";

    // Taps.
    network().openRow("local", "127.0.0.9_8000");
    network().openRow("borrower", QString::number(network().lists().borrowers[0].id()));
    QTest::qWait(20);
    ASSERT_EQ(pushed.size(), 2);
    // The nearby library is not saved in A, so the route carries 0 as its id, and the address and
    // library id travel in the extra.
    EXPECT_EQ(pushed[0], "/peers/0/books");
    EXPECT_EQ(pushedExtras[0].toMap().value("url").toString(), "http://127.0.0.9:8000");
    EXPECT_EQ(pushedExtras[0].toMap().value("nodeId").toString(), "home-uuid");
    EXPECT_TRUE(pushed[1].endsWith("?isNetwork=false"));
    EXPECT_EQ(pushedExtras[1].metaType(), QMetaType::fromType<Contact>());
}

TEST_P(NetworkScreen, TheInviteBannerGoesAwayForGood)
{
    openScreen();
    EXPECT_TRUE(network().showInviteBanner());
    network().dismissInviteBanner();
    EXPECT_FALSE(network().showInviteBanner());
    EXPECT_EQ(prefs().getBool("invite_banner_dismissed"), true);
    // A second page has new controllers, so the banner can stay hidden only through the stored
    // preference.
    openScreen();
    EXPECT_FALSE(network().showInviteBanner());
    // The settings bring it back by removing the preference.
    prefs().remove("invite_banner_dismissed");
    openScreen();
    EXPECT_TRUE(network().showInviteBanner());
}

TEST_P(NetworkScreen, ABorrowerIsDeletedOnlyAfterConfirmation)
{
    addSampleNetwork();
    openScreen();
    answerPrompts(network().prompts());
    const std::int64_t id = network().lists().borrowers.at(0).id();
    // An invalid answer counts as dismissing the question, and the borrower must still be listed
    // afterwards.
    answer = [](const QString&, const QVariantMap&) { return QVariant(); };
    awaitTask(network().deleteContact(id));
    EXPECT_EQ(asked, QStringList{"confirmDelete"});
    // Texts stay keys here, so the message is the key followed by the contact's full name.
    EXPECT_EQ(askedArgs.value("message").toString(), "confirm_delete Liberty Smith?");
    EXPECT_EQ(network().lists().borrowers.size(), 1u);

    answer = [](const QString&, const QVariantMap&) { return QVariant(true); };
    awaitTask(network().deleteContact(id));
    EXPECT_TRUE(network().lists().borrowers.empty());
    EXPECT_EQ(messages.last(), "success: contact_deleted");
}

TEST_P(NetworkScreen, ACardsActionsAndTheCachedListsOfTheNextTab)
{
    const std::int64_t id = saveBOnLan();
    openScreen();
    answerPrompts(network().prompts());
    QVariantList entries;
    // Keeps the entries offered, chooses disconnect from them and says yes to the confirmation
    // that follows.
    answer = [&](const QString& kind, const QVariantMap& args) {
        if (kind == "relationActions") {
            entries = args.value("entries").toList();
            return QVariant("disconnect");
        }
        return QVariant(true);
    };
    awaitTask(network().showRelationActions(uuidB));
    QStringList ids;
    for (const QVariant& entry : entries)
        ids << entry.toMap().value("id").toString();
    EXPECT_EQ(ids, (QStringList{"sync", "disconnect"})) << "no details page yet, no follow";
    EXPECT_EQ(asked, (QStringList{"relationActions", "confirmDelete"}));
    EXPECT_EQ(row("relation", uuidB), nullptr) << "gone from the list at once";
    // The row disappears before the core has finished removing the peer, so the core's list is
    // polled.
    ASSERT_TRUE(waitFor([&] { return peersOfA().empty(); })) << "and from the core";

    // The lists of the last load show at once in the next tab made, then load again.
    EXPECT_FALSE(cache.relations.empty()) << "the removal leaves the caches alone";
    builtScreens.insert("PeerDetailScreen");
    // The new controller gets the same cache through deps(), and that still holds B.
    screen = std::make_unique<NetworkScreenController>(
        NetworkScreenController::Deps{.directory = *directory}, new MyNetworkController(deps()), 0);
    screen->open();
    // Checked right after open(), without waiting for the load: the core no longer lists B, so the
    // row can only come from the cache and a finished load would take it away.
    EXPECT_FALSE(network().showSkeleton());
    EXPECT_NE(row("relation", uuidB), nullptr);
    Q_UNUSED(id);
}

} // namespace
