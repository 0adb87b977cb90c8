/*
 * Sends addresses through the app's router and checks where they end: the final location, the
 * screen, its arguments and what is left in the token store. A table of cases covers the redirects
 * one start at a time, and single tests after it cover what needs several steps, such as a login
 * followed by a restart, a store that recovers, or pages pushed and popped. The fixture tests fill
 * preferences and store first, then build the router, then navigate and wait for the task. The
 * last tests build a router by hand from tiny route tables, so that loops, races and logging are
 * seen without the app's own rules.
 */
#include "app/ui/frame/frame_fixture.h"

#include "services/wizard_service.h"

#include <QCoro/QCoroTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The test body turns each value into store contents before the router is built, except Failing,
// which can only be switched on afterwards.
enum class Store {
    Empty,         // nothing stored yet
    AutoSession,   // an automatic-login session
    PasswordAuto,  // a local password, and an automatic-login session
    PasswordLocal, // a local password, and the session of an earlier run's local login
    PasswordNone,  // a local password, nobody logged in
    Failing,       // every read fails
};

// One start of the app and one navigation. The cases fill it by position, so a new field belongs
// at the end with a default, as expectBuildError has, or every row has to change.
struct Case
{
    const char* name;
    QString location;
    // Handed to go() beside the location. Where both carry a value the extra decides: isbn=123 in
    // the query with "999" here gives "999".
    QVariant extra;
    // A bool is written as a bool and anything else as its string, so a number put here would
    // reach the preferences as text.
    QVariantMap prefs; // written before the settings are loaded
    Store store;
    QString expectLocation;
    QString expectScreen;
    // Compared as strings and only for the keys listed; an empty map checks no argument at all.
    QVariantMap expectArgs; // a subset of the page's arguments
    bool expectBuildError = false;
};

// The accented letter and the apostrophe make the name a real test of the encoding: it has to come
// back unchanged from the address.
const QString kInviteName = QStringLiteral("Léa's books");

// The name goes in under "n" and is read back from the page's payload as "name", so an invite case
// passes only if the router decoded the address and did not merely match its path.
QString inviteD()
{
    return FrameTest::base64Url(
        {{"v", 4}, {"n", kInviteName}, {"u", "http://10.0.0.2:8000"}, {"wt", "secret-token"}},
        false);
}

// Preferences of a user past setup and tour, plus the ones a case adds. Both keys are inserted
// last and replace what was passed in, so a case that needs the tour unseen writes its map by hand
// instead.
QVariantMap seen(QVariantMap more = {})
{
    more.insert("isSetupComplete", true);
    more.insert(WizardService::kSeenKey, true);
    return more;
}

// Rows that differ in one input show which rule decides. With memoryGameEnabled off, /memory-game
// ends on /games; with gamesEnabled off as well it ends on /dashboard, so the target of a redirect
// is itself checked again. With only gamesEnabled off the memory game still opens. A batch of
// "true" counts in the query, but the same text in the extra gives false.
std::vector<Case> cases()
{
    const QString d = inviteD();
    // The custom scheme and the bare query are rewritten to /invite with d percent-encoded, while
    // an address that is already /invite keeps d as it was given. Base64url letters, digits, "-"
    // and "_" are left alone by this encoding, so the two forms differ only where d has padding.
    const QString dEncoded = QString::fromLatin1(QUrl::toPercentEncoding(d));
    return {
        {"tour not seen",
         "/books",
         {},
         {{"isSetupComplete", true}},
         Store::AutoSession,
         "/onboarding",
         "OnboardingTourScreen",
         {}},
        {"first run sets up and logs in",
         "/books",
         {},
         {},
         Store::Empty,
         "/onboarding",
         "OnboardingTourScreen",
         {}},
        {"books after the tour",
         "/books",
         {},
         seen(),
         Store::AutoSession,
         "/books",
         "LibraryScreen",
         {{"initialTab", 0}}},
        {"shelves skip the tour",
         "/shelves?tag=sci%20fi",
         {},
         {{"isSetupComplete", true}},
         Store::AutoSession,
         "/shelves?tag=sci%20fi",
         "LibraryScreen",
         {{"initialTab", 1}, {"tag", "sci fi"}}},
        {"collections skip the tour",
         "/collections",
         {},
         {{"isSetupComplete", true}},
         Store::AutoSession,
         "/collections",
         "LibraryScreen",
         {{"initialTab", 2}}},
        {"custom scheme without d",
         "vellumora://invite",
         {},
         seen(),
         Store::AutoSession,
         "/books",
         "LibraryScreen",
         {}},
        {"custom scheme with d",
         "vellumora://invite?d=" + d,
         {},
         seen(),
         Store::AutoSession,
         "/invite?d=" + dEncoded,
         "InviteAcceptanceScreen",
         {}},
        {"bare query d",
         "?d=" + d,
         {},
         seen(),
         Store::AutoSession,
         "/invite?d=" + dEncoded,
         "InviteAcceptanceScreen",
         {}},
        {"invite needs no login",
         "/invite?d=" + d,
         {},
         seen(),
         Store::PasswordNone,
         "/invite?d=" + d,
         "InviteAcceptanceScreen",
         {}},
        {"invite with a bad d shows the library",
         "/invite?d=%%%",
         {},
         seen(),
         Store::AutoSession,
         "/invite?d=%25%25%25",
         "LibraryScreen",
         {{"initialTab", 0}}},
        {"password ends the automatic session",
         "/books",
         {},
         seen(),
         Store::PasswordAuto,
         "/login",
         "LoginScreen",
         {}},
        {"password and nobody logged in",
         "/settings",
         {},
         seen(),
         Store::PasswordNone,
         "/login",
         "LoginScreen",
         {}},
        // The lock is asked at every start: a local session an earlier run left opens nothing.
        {"local session of an earlier run asks again",
         "/books",
         {},
         seen(),
         Store::PasswordLocal,
         "/login",
         "LoginScreen",
         {}},
        {"login with an earlier run's session stays",
         "/login",
         {},
         seen(),
         Store::PasswordLocal,
         "/login",
         "LoginScreen",
         {}},
        {"store failure fails closed",
         "/books",
         {},
         seen(),
         Store::Failing,
         "/login",
         "LoginScreen",
         {}},
        {"no password and no session logs in",
         "/dashboard?tab=2",
         {},
         seen(),
         Store::Empty,
         "/dashboard?tab=2",
         "DashboardScreen",
         {{"tab", 2}}},
        {"lent and borrowed tabs go to requests",
         "/network?tab=borrowed",
         {},
         seen(),
         Store::AutoSession,
         "/requests?tab=borrowed",
         "LoansScreen",
         {{"tab", "borrowed"}}},
        {"discover tab",
         "/network?tab=discover",
         {},
         seen(),
         Store::AutoSession,
         "/network?tab=discover",
         "NetworkScreen",
         {{"initialTab", 1}}},
        {"contacts go to the network",
         "/contacts",
         {},
         seen(),
         Store::AutoSession,
         "/network",
         "NetworkScreen",
         {{"initialTab", 0}}},
        {"contacts add stays",
         "/contacts/add",
         {},
         seen(),
         Store::AutoSession,
         "/contacts/add",
         "AddContactScreen",
         {}},
        {"p2p goes to the network",
         "/p2p",
         {},
         seen(),
         Store::AutoSession,
         "/network",
         "NetworkScreen",
         {}},
        {"directory goes to discover",
         "/directory",
         {},
         seen(),
         Store::AutoSession,
         "/network?tab=discover",
         "NetworkScreen",
         {{"initialTab", 1}}},
        {"directory node is decoded",
         "/directory/abc%20d",
         {},
         seen(),
         Store::AutoSession,
         "/directory/abc%20d",
         "LibraryCatalogScreen",
         {{"nodeId", "abc d"}}},
        {"games off",
         "/games",
         {},
         seen({{"gamesEnabled", false}}),
         Store::AutoSession,
         "/dashboard",
         "DashboardScreen",
         {}},
        {"memory game off",
         "/memory-game",
         {},
         seen({{"memoryGameEnabled", false}}),
         Store::AutoSession,
         "/games",
         "GamesHubScreen",
         {}},
        {"memory game and games off",
         "/memory-game",
         {},
         seen({{"memoryGameEnabled", false}, {"gamesEnabled", false}}),
         Store::AutoSession,
         "/dashboard",
         "DashboardScreen",
         {}},
        {"only its own switch guards a game",
         "/memory-game",
         {},
         seen({{"gamesEnabled", false}}),
         Store::AutoSession,
         "/memory-game",
         "MemoryGameScreen",
         {}},
        {"book notes",
         "/books/12/notes",
         {},
         seen(),
         Store::AutoSession,
         "/books/12/notes",
         "BookNotesScreen",
         {{"bookId", 12}}},
        {"book notes of a bad id",
         "/books/x/notes",
         {},
         seen(),
         Store::AutoSession,
         "/books/x/notes",
         "BookNotesScreen",
         {{"bookId", 0}}},
        {"add book from the query",
         "/books/add?isbn=123",
         {},
         seen(),
         Store::AutoSession,
         "/books/add?isbn=123",
         "AddBookScreen",
         {{"isbn", "123"}}},
        {"add book extra wins",
         "/books/add?isbn=123",
         QVariantMap{{"isbn", "999"}},
         seen(),
         Store::AutoSession,
         "/books/add?isbn=123",
         "AddBookScreen",
         {{"isbn", "999"}}},
        {"scan arguments",
         "/scan?batch=true&shelfName=Q",
         QVariantMap{{"collectionId", 7}},
         seen(),
         Store::AutoSession,
         "/scan?batch=true&shelfName=Q",
         "ScanScreen",
         {{"batch", true}, {"shelfName", "Q"}, {"collectionId", "7"}}},
        {"scan batch from the extra",
         "/scan?batch=true",
         QVariantMap{{"batch", "true"}},
         seen(),
         Store::AutoSession,
         "/scan?batch=true",
         "ScanScreen",
         {{"batch", false}}},
        {"book copies title",
         "/books/3/copies",
         QVariantMap{{"bookTitle", "Dune"}},
         seen(),
         Store::AutoSession,
         "/books/3/copies",
         "BookCopiesScreen",
         {{"bookId", 3}, {"bookTitle", "Dune"}}},
        {"unknown path",
         "/nowhere",
         {},
         seen(),
         Store::AutoSession,
         "/nowhere",
         "NotFoundScreen",
         {}},
        {"root path", "/", {}, seen(), Store::AutoSession, "/", "NotFoundScreen", {}},
        {"edit without a book",
         "/books/12/edit",
         {},
         seen(),
         Store::AutoSession,
         "/books/12/edit",
         "EditBookScreen",
         {},
         true},
        {"peer details without a relation",
         "/peers/4/details",
         {},
         seen(),
         Store::AutoSession,
         "/peers/4/details",
         "PeerDetailScreen",
         {},
         true},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// TEST_P needs a fixture that also carries the parameter; FrameTest stays free of it so that the
// TEST_F tests below can use it directly.
class RouterTable : public FrameTest, public ::testing::WithParamInterface<Case>
{
};

TEST_P(RouterTable, LandsOnTheExpectedPage)
{
    const Case& c = GetParam();
    // The type is kept for bools, so that a switch such as gamesEnabled is stored as false and not
    // as the text "false".
    for (auto it = c.prefs.cbegin(); it != c.prefs.cend(); ++it)
        prefs().set(it.key(), it.value().typeId() == QMetaType::Bool
                                  ? PreferenceValue(it.value().toBool())
                                  : PreferenceValue(it.value().toString()));
    switch (c.store) {
    case Store::Empty:
        break;
    case Store::AutoSession:
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        break;
    case Store::PasswordAuto:
    case Store::PasswordLocal:
    case Store::PasswordNone:
        // Saved through the service and not put into the store by hand, so the test does not
        // depend on the form in which a password is kept.
        awaitTask(AuthService().savePassword("open sesame"));
        // PasswordNone stops at the password. The other two add a token as if an earlier run had
        // left it, since the router does not exist yet.
        if (c.store != Store::PasswordNone)
            store_->put(AuthService::kAuthToken, c.store == Store::PasswordAuto
                                                     ? AuthService::newAutoLoginToken()
                                                     : AuthService::newLocalSessionToken());
        break;
    case Store::Failing:
        break;
    }
    build();
    // Set after build(), so that building still meets a working store and the failure is first
    // felt by the navigation.
    if (c.store == Store::Failing)
        store_->failReads = 1000;

    // Awaited to its end, so all redirects have settled before the location is read.
    awaitTask(router_->go(c.location, c.extra));

    EXPECT_EQ(router_->location(), c.expectLocation);
    EXPECT_EQ(screen(), c.expectScreen);
    // An assertion and not an expectation, because the checks below go through the pointer.
    ASSERT_NE(page(), nullptr);
    // A missing argument reads as an empty string, which differs from "false", so an expected
    // false still proves that the page was given the value. The string form also makes 7 and "7"
    // equal.
    for (auto it = c.expectArgs.cbegin(); it != c.expectArgs.cend(); ++it)
        EXPECT_EQ(page()->args().value(it.key()).toString(), it.value().toString())
            << it.key().toStdString();
    // Checked both ways: a page that should build fails here if it reports an error.
    EXPECT_EQ(!page()->buildError().isEmpty(), c.expectBuildError)
        << page()->buildError().toStdString();
    // A page that could not be built keeps the screen name of its route, as in EditBookScreen for
    // /books/12/edit without a book; only its source shows that the error page took its place.
    if (c.expectBuildError)
        EXPECT_TRUE(page()->source().toString().endsWith("ReleaseErrorScreen.qml"));
    if (c.expectScreen == "InviteAcceptanceScreen")
        EXPECT_EQ(page()->args().value("payload").toMap().value("name").toString(), kInviteName);
    // Landing on /login is not enough: the token must be gone too, or it would still be there for
    // a later start. PasswordNone is left out because it had none.
    if (c.store == Store::PasswordAuto || c.store == Store::PasswordLocal)
        EXPECT_EQ(store_->peek(AuthService::kAuthToken), std::nullopt) << "the session was ended";
    // A failing store and a missing login both end on /login; the error text is what tells them
    // apart.
    if (c.store == Store::Failing)
        EXPECT_FALSE(gate_->storeError().isEmpty());
    // Nothing was stored before, so a token here was written by the navigation itself. Its prefix
    // marks it as an automatic login, the kind that a password later ends.
    if (c.store == Store::Empty) {
        const auto token = store_->peek(AuthService::kAuthToken);
        ASSERT_TRUE(token.has_value());
        EXPECT_TRUE(token->startsWith(AuthService::kAutoLoginTokenPrefix));
    }
}

// The cases are evaluated when GoogleTest registers the tests, before any fixture exists, so
// cases() cannot use the store or the preferences.
INSTANTIATE_TEST_SUITE_P(Frame, RouterTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             // Test names may hold only letters, digits and underscores, so "tour
                             // not seen" becomes "tour_not_seen". Names that differ only in spaces
                             // or punctuation would become the same, which GoogleTest rejects.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Starts with neither preferences nor a token. Unlike /books in the table, /settings opens
// although the tour has not been seen, so setup and login are checked here without the tour in the
// way.
TEST_F(FrameTest, FirstRunNamesTheLibraryAfterTheDevice)
{
    // Must exist before the navigation, or the line counted at the end would be missed.
    LogCapture log;
    awaitTask(TranslationService::loadTranslations());
    build();
    awaitTask(router_->go("/settings"));
    EXPECT_EQ(screen(), "SettingsScreen");
    EXPECT_TRUE(settings_->isSetupComplete());
    EXPECT_TRUE(settings_->libraryName().startsWith("Desk"))
        << settings_->libraryName().toStdString();
    // Exactly one line: setup and login ran once for the navigation, however many redirect passes
    // it took.
    EXPECT_EQ(log.count("✅ Redirect: auto-initialized and logged in"), 1);
}

// A local session counts only if it was written during the current run. The same kind of token
// opens the library when saved after the router's first check, and is removed when a new start
// finds it.
TEST_F(FrameTest, AfterTheLocalLoginTheLoginPageLeadsToTheLibraryForThatRunOnly)
{
    prefs().set("isSetupComplete", true);
    prefs().set(WizardService::kSeenKey, true);
    awaitTask(AuthService().savePassword("pw"));
    build();
    awaitTask(router_->go("/books"));
    ASSERT_EQ(router_->location(), "/login");
    // What the login page writes after a correct password.
    awaitTask(AuthService().saveToken(AuthService::newLocalSessionToken()));
    // With a session, the login page redirects to the library; this is how the user leaves it
    // after the password.
    awaitTask(router_->go("/login"));
    EXPECT_EQ(router_->location(), "/books");
    // The session lasts for the run.
    awaitTask(router_->go("/settings"));
    EXPECT_EQ(router_->location(), "/settings");

    // The next start asks for the password again, and ends the session that run left.
    router_.reset();
    // Dropping the router and the gate stands in for closing the app. The store and the
    // preferences keep their contents, so the different outcome below comes from what those two
    // objects remembered of the run.
    gate_.reset();
    build();
    awaitTask(router_->go("/books"));
    EXPECT_EQ(router_->location(), "/login");
    EXPECT_EQ(store_->peek(AuthService::kAuthToken), std::nullopt);
    // Logging in again shows that the old session is ended once at the start, and not on each
    // later navigation.
    awaitTask(AuthService().saveToken(AuthService::newLocalSessionToken()));
    awaitTask(router_->go("/login"));
    EXPECT_EQ(router_->location(), "/books");
}

// No password is set, so the lock page appears only because the store cannot say so. A failed read
// must not be taken for "no password", which would log the user in automatically.
TEST_F(FrameTest, AStoreThatRecoversLetsTheRetryThrough)
{
    prefs().set("isSetupComplete", true);
    prefs().set(WizardService::kSeenKey, true);
    build();
    store_->failReads = 1000;
    awaitTask(router_->go("/books"));
    ASSERT_EQ(router_->location(), "/login");
    ASSERT_FALSE(gate_->storeError().isEmpty());
    EXPECT_EQ(store_->peek(AuthService::kAuthToken), std::nullopt) << "no automatic login";

    store_->failReads = 0;
    // Runs the redirects again from /login. With reads working there is no password, so the
    // automatic login goes through and leads on to /books.
    awaitTask(router_->refreshNow());
    EXPECT_EQ(router_->location(), "/books");
    EXPECT_TRUE(gate_->storeError().isEmpty());
}

TEST_F(FrameTest, ASettingChangeMovesOffADisabledModule)
{
    prefs().set("isSetupComplete", true);
    prefs().set("operationLogViewerEnabled", true);
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    build();
    awaitTask(router_->go("/operation-log"));
    ASSERT_EQ(screen(), "OperationLogScreen");

    // Changing the preference alone moves nothing; the settings have to be loaded again for the
    // router to hear of it.
    prefs().set("operationLogViewerEnabled", false);
    awaitTask(settings_->loadSettings()); // notifies: the router refreshes
    // The refresh is started by a notification and leaves no task to await, so the test gives the
    // event loop 50 ms to finish it.
    awaitTask(
        []() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(50)); }());
    EXPECT_EQ(router_->location(), "/settings");
}

TEST_F(FrameTest, PushCompletesWithThePoppedValueAndNullOtherwise)
{
    buildSignedIn();
    awaitTask(router_->go("/settings"));
    EXPECT_FALSE(router_->canPop());

    // Keeps two outcomes apart: nullopt means the push has not completed, while an invalid
    // QVariant inside means that it completed with null.
    std::optional<QVariant> result;
    // The lambda captures by reference and is a coroutine, so it has to stay a named local that
    // outlives the tasks it returns. The pushed task is taken by value and thus kept alive in the
    // coroutine's frame.
    auto wait = [&](QCoro::Task<QVariant> task) -> QCoro::Task<void> {
        result = co_await std::move(task);
    };
    // QCoro tasks start when called, so the push is under way while the test goes on. Awaiting it
    // here would hang, since it completes only when its page is popped.
    auto pending = wait(router_->push("/profile"));
    awaitTask(
        []() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(20)); }());
    ASSERT_EQ(router_->location(), "/profile");
    EXPECT_TRUE(router_->canPop());
    EXPECT_TRUE(router_->pop(QVariant(42)));
    awaitTask(std::move(pending));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toInt(), 42);
    EXPECT_EQ(router_->location(), "/settings");

    // A page that is no route, then a go() that replaces it: the push ends with null.
    result.reset();
    // The screen is checked with no pause in between: a page that is no route is on the stack as
    // soon as the call returns.
    auto sheet = wait(router_->pushPage("SomeSheet", {{"a", 1}}));
    ASSERT_EQ(screen(), "SomeSheet");
    awaitTask(router_->go("/statistics"));
    awaitTask(std::move(sheet));
    ASSERT_TRUE(result.has_value());
    // go() replaced the stack without a value for the sheet, yet its waiting caller is still
    // released. A push left pending would keep its coroutine suspended for good.
    EXPECT_FALSE(result->isValid());
    EXPECT_FALSE(router_->canPop());
    EXPECT_FALSE(router_->pop());
}

// There are two levels of stack: the root holds the shell and any page above it, and the shell
// holds its own pages. Which count grows tells where a page was placed.
TEST_F(FrameTest, TopLevelPagesLeaveTheShellAndShellPagesShareIt)
{
    buildSignedIn();
    awaitTask(router_->go("/settings"));
    PageStackModel* root = router_->rootPages();
    ASSERT_EQ(root->count(), 1);
    ASSERT_TRUE(root->at(0)->isShell());
    router_->open("/profile");
    awaitTask(
        []() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(20)); }());
    // /profile joined the pages inside the shell, so the root still has one entry and the shell
    // has two.
    EXPECT_EQ(root->count(), 1);
    EXPECT_EQ(root->at(0)->pages()->count(), 2);
    router_->open("/shelves-management");
    awaitTask(
        []() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(20)); }());
    // /shelves-management went above the shell as a root entry of its own. The pop below removes
    // just that entry and uncovers /profile, which the shell kept.
    EXPECT_EQ(root->count(), 2);
    EXPECT_FALSE(root->at(1)->isShell());
    EXPECT_TRUE(router_->pop());
    EXPECT_EQ(router_->location(), "/profile");
}

// /a sends to /b and /b back to /a, so neither screen can be reached. The navigation has to end by
// itself, or awaiting it would never return.
TEST(AppRouterLoop, ARedirectLoopShowsTheNotFoundPage)
{
    RouteTable table;
    table.add({"/a", true, [](const RouteRequest&) { return std::optional<QString>("/b"); },
               [](const RouteRequest&) {
                   return RouteScreen{"A", {}, {}, false};
               }});
    table.add({"/b", true, [](const RouteRequest&) { return std::optional<QString>("/a"); },
               [](const RouteRequest&) {
                   return RouteScreen{"B", {}, {}, false};
               }});
    // The null third argument leaves out the app-wide redirect, so only the two routes' own
    // redirects are at work.
    AppRouter router(std::move(table), ScreenRegistry(), nullptr);
    LogCapture log;
    awaitTask(router.go("/a"));
    EXPECT_EQ(router.currentPage()->screen(), "NotFoundScreen");
    EXPECT_EQ(log.count("Router: redirect loop"), 1);
}

TEST(AppRouterLoop, ANewerNavigationWinsOverOneWaitingForItsRedirect)
{
    RouteTable table;
    table.add({"/slow", true, nullptr, [](const RouteRequest&) {
                   return RouteScreen{"Slow", {}, {}, false};
               }});
    table.add({"/fast", true, nullptr, [](const RouteRequest&) {
                   return RouteScreen{"Fast", {}, {}, false};
               }});
    // The app-wide redirect is a coroutine that gets the address and returns nullopt to let it
    // pass. Delaying only /slow lets the later navigation finish first.
    AppRouter router(std::move(table), ScreenRegistry(),
                     [](QUrl url) -> QCoro::Task<std::optional<QString>> {
                         if (url.path() == "/slow")
                             co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                         co_return std::nullopt;
                     });
    auto slow = router.go("/slow");
    awaitTask(router.go("/fast"));
    // The older navigation must be awaited before checking: only once its 100 ms are over could it
    // wrongly replace the page of the newer one.
    awaitTask(std::move(slow));
    EXPECT_EQ(router.currentPage()->screen(), "Fast");
    // One entry, so the late navigation neither replaced the page nor added its own.
    EXPECT_EQ(router.rootPages()->count(), 1);
}

// An invite address carries its token in the query, so a log line for an unknown address may hold
// the path but not what follows the "?".
TEST(AppRouterLoop, TheNotFoundLogLeavesTheQueryOut)
{
    AppRouter router(RouteTable(), ScreenRegistry(), nullptr);
    LogCapture log;
    awaitTask(router.go("/nowhere?d=secret-write-token"));
    EXPECT_EQ(router.currentPage()->screen(), "NotFoundScreen");
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains("secret-write-token")) << line.toStdString();
    // The path must still be logged; without this check, logging nothing would pass too.
    EXPECT_EQ(log.count("path=/nowhere"), 1);
}

} // namespace
