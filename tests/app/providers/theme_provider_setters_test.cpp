/*
 * Runs the setters, presets and reset of ThemeProvider against a link that records what it is
 * asked, then against the real core. The fixture owns the log, and the RecordingLink inside a
 * provider only refers to it, so one log can gather the calls of several providers in a test. The
 * usual path is load a provider, await a setter, then compare the getters, the keys in prefs() and
 * the log. Failure switches in the log let a test see which changes are rolled back, which are
 * kept and what is only logged. The parameterized fixture at the end uses CoreSettingsLink and
 * asks the core itself.
 */
#include "app/services/api/api_core_fixture.h"
#include "app/services/api/api_service_fixture.h"
#include "app/services/app_services_fixture.h"

#include "providers/core_settings_link.h"
#include "providers/settings_link.h"
#include "providers/theme_provider.h"
#include "services/api/api_request_error.h"
#include "services/app_exception.h"

#include <QSignalSpy>

#include <functional>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Notes what the settings store asked of the rest of the system; each step can be made to fail.
struct RecordingLink : SettingsLink
{
    // Kept apart from the link because the provider takes the link over through a unique_ptr,
    // which leaves the test no handle to it. Records and failure switches sit together, so
    // assigning `{}` resets both.
    struct Log
    {
        // Holds only the lists that were accepted: a send that fails throws before it is entered,
        // so the size counts successful sends.
        std::vector<QStringList> moduleLists;
        // Counts attempts, failed ones included, unlike moduleLists.
        int approvals = 0;
        QStringList names;
        std::vector<int> coverCaps;
        std::vector<QString> discoveryStarts; // "name|port|id"
        int discoveryStops = 0;
        int listenerReleases = 0;
        // The fail switches are read at the moment of the call, so a test can load a provider
        // normally and set them afterwards.
        bool failModules = false;
        bool failApproval = false;
        // Handed back unchanged as the answer of approveWaitingPeers.
        QStringList unreached;
        bool failUuid = false;
    };
    // Stores a reference, so the log has to outlive the provider that owns this link.
    explicit RecordingLink(Log& log) : log(log) {}

    QCoro::Task<void> sendEnabledModules(QStringList modules) override
    {
        // Inside a coroutine the exception is kept in the task and comes out where the caller
        // awaits it, not at the call. That is the path a failed answer from the core would take.
        if (log.failModules)
            throw AppException("core unreachable");
        log.moduleLists.push_back(modules);
        // With no co_await in the body, this statement is what makes the function a coroutine.
        // Without it the compiler would expect an ordinary function that returns a Task object.
        co_return;
    }
    QCoro::Task<QStringList> approveWaitingPeers() override
    {
        // Counted before the failure check, so a refused approval still shows that the core was
        // asked.
        ++log.approvals;
        if (log.failApproval)
            throw AppException("no answer from the core");
        co_return log.unreached;
    }
    QCoro::Task<void> updateLibraryName(QString name) override
    {
        log.names.append(name);
        co_return;
    }
    QCoro::Task<QString> libraryUuid() override
    {
        if (log.failUuid)
            throw AppException("credential store locked");
        co_return QStringLiteral("uuid-1");
    }
    // This port and the "uuid-1" above come back in the network module test as the announcement
    // "<name>|8123|uuid-1".
    QCoro::Task<qint64> peerListenerPort() override { co_return 8123; }
    QCoro::Task<void> configurePeerCoverCache(int capMb) override
    {
        log.coverCaps.push_back(capMb);
        co_return;
    }
    QCoro::Task<void> startDiscovery(QString name, qint64 port, QString id) override
    {
        // Joined into one string so that a test can compare a whole announcement at once: name
        // "A", port 8000 and id "lib-7" give "A|8000|lib-7".
        log.discoveryStarts.push_back(name + "|" + QString::number(port) + "|" + id);
        co_return;
    }
    QCoro::Task<void> stopDiscovery() override
    {
        ++log.discoveryStops;
        co_return;
    }
    QCoro::Task<void> releasePeerListener() override
    {
        ++log.listenerReleases;
        co_return;
    }

    Log& log;
};

// GoogleTest builds a new fixture for each test, which gives it an empty log. Tests that loop over
// cases have to clear prefs() and the log themselves between rounds.
class ThemeProviderSettersTest : public AppServicesTest
{
protected:
    // The translations are loaded before any provider exists, since the tests expect library names
    // and language fallbacks that depend on them.
    void SetUp() override
    {
        AppServicesTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
    }

    // The settings are fully loaded on return. A second call in the same test works on the same
    // prefs() and log, and so plays the part of a restart with the values stored so far.
    std::unique_ptr<ThemeProvider> load()
    {
        auto provider = std::make_unique<ThemeProvider>(prefs(), AppLocale{"en", "US"},
                                                        std::make_unique<RecordingLink>(link));
        awaitTask(provider->loadSettings());
        return provider;
    }

    // The keys a step wrote, with their values.
    std::map<QString, PreferenceValue> written(const std::function<void()>& step)
    {
        // A snapshot of the store before the step. Values are kept as optionals because that is
        // what get() gives, which allows a direct comparison afterwards.
        std::map<QString, std::optional<PreferenceValue>> before;
        for (const QString& key : prefs().keys())
            before[key] = prefs().get(key);
        step();
        std::map<QString, PreferenceValue> out;
        for (const QString& key : prefs().keys()) {
            const auto value = prefs().get(key);
            // A key counts as written when it is new or its value differs. A key rewritten with
            // its old value goes unseen, and so does a key the step removed, since only the keys
            // present afterwards are visited.
            if (!before.contains(key) || before[key] != value)
                out[key] = *value;
        }
        return out;
    }

    // This is the log, not a link. The links hold a reference to this very object, so it is reset
    // by assigning `{}` in place, which leaves those references valid.
    RecordingLink::Log link;
};

using Call = std::function<QCoro::Task<void>(ThemeProvider&)>;

// Every case starts from an empty store and a fresh provider. What loading itself writes is
// already there when the snapshot is taken, so only the setter's own keys are compared.
TEST_F(ThemeProviderSettersTest, EachSetterWritesItsKeysAndSendsTheModuleListOnlyForModules)
{
    struct Case
    {
        const char* name;
        Call call;
        // The exact set of keys, compared as a whole map: a key missing from the store fails the
        // case, and so does an additional one.
        std::map<QString, PreferenceValue> stored;
        bool sendsModules;
    };
    // Stored values can differ from the argument: 2.0 is stored as 1.4, 0.5 as 0.85 and country
    // "be" as "BE", while an unknown theme style is stored as given. The companions of commerce
    // are listed although their values stay the same, because their keys were absent before.
    // Switching validation yields a list of names, so its lambda awaits the call and drops the
    // result to fit Call.
    const std::vector<Case> cases = {
        {"theme",
         [](auto& p) { return p.setThemeStyle("nonexistent"); },
         {{"themeStyle", QString("nonexistent")}},
         false},
        {"scale above range",
         [](auto& p) { return p.setTextScaleFactor(2.0); },
         {{"textScaleFactor", 1.4}},
         false},
        {"scale below range",
         [](auto& p) { return p.setTextScaleFactor(0.5); },
         {{"textScaleFactor", 0.85}},
         false},
        {"locale",
         [](auto& p) {
             // Language and region are joined by a hyphen in one key: {"pt", "BR"} is stored as
             // "pt-BR".
             return p.setLocale({"pt", "BR"});
         },
         {{"languageCode", QString("pt-BR")}},
         false},
        {"country",
         [](auto& p) { return p.setCountry("be"); },
         {{"country", QString("BE")}},
         false},
        {"bottom nav",
         [](auto& p) { return p.setBottomNavEnabled(false); },
         {{"bottomNavEnabled", false}},
         false},
        {"carousel",
         [](auto& p) { return p.setCarouselHiddenOwnLib(true); },
         {{"carousel_hidden_own_lib", true}},
         false},
        {"peer offline caching",
         [](auto& p) { return p.setPeerOfflineCachingEnabled(false); },
         {{"peerOfflineCachingEnabled", false}},
         false},
        {"commerce keeps its companions as they are",
         [](auto& p) { return p.setCommerceEnabled(true); },
         {{"commerceEnabled", true},
          {"canLendBooks", true},
          {"allowPrivateBooks", true},
          {"speechToTextEnabled", true}},
         true},
        {"collections",
         [](auto& p) { return p.setCollectionsEnabled(true); },
         {{"collectionsEnabled", true}},
         true},
        {"operation log",
         [](auto& p) { return p.setOperationLogViewerEnabled(true); },
         {{"operationLogViewerEnabled", true}},
         true},
        {"library caching",
         [](auto& p) { return p.setAllowLibraryCaching(false); },
         {{"allowLibraryCaching", false}},
         true},
        {"loan approval",
         [](auto& p) { return p.setAutoApproveLoanRequests(true); },
         {{"autoApproveLoanRequests", true}},
         true},
        {"validation on",
         [](auto& p) -> QCoro::Task<void> { co_await p.setConnectionValidationEnabled(true); },
         {{"connectionValidationEnabled", true}},
         true},
        {"games switch all three",
         [](auto& p) { return p.setGamesEnabled(false); },
         {{"gamesEnabled", false},
          {"memoryGameEnabled", false},
          {"slidingPuzzleEnabled", false},
          {"hangmanEnabled", false}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store has to be empty before load() runs, since loading reads it. Values of the
        // previous case would otherwise become this one's starting point.
        prefs().clear();
        link = {};
        auto p = load();
        // Attached after loading, because loadSettings emits the signal too and would add to the
        // count.
        QSignalSpy changed(p.get(), &ThemeProvider::changed);
        const auto stored = written([&] { awaitTask(c.call(*p)); });
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(changed.count(), 1);
        // An assertion that ends the test, because back() below must not be called on an empty
        // vector.
        ASSERT_EQ(link.moduleLists.size(), c.sendsModules ? 1u : 0u);
        if (c.sendsModules)
            EXPECT_EQ(link.moduleLists.back(), p->enabledModules()) << "the list after the change";
        // Holds for the validation case as well: turning validation on approves nobody, only
        // turning it off does.
        EXPECT_EQ(link.approvals, 0);
    }
}

// The position of a name in the list is part of what is checked, not just its presence. The first
// comparison fixes the list for default settings, the second shows where a newly enabled module
// goes.
TEST_F(ThemeProviderSettersTest, ModuleListFollowsTheSwitchesInTheCoresOrder)
{
    auto p = load();
    EXPECT_EQ(p->enabledModules(), (QStringList{"gamification", "quotes", "peer_offline_caching",
                                                "allow_library_caching", "games", "memory_game",
                                                "sliding_puzzle", "hangman", "network_gamification",
                                                "sync_safety", "allow_private_books"}));
    LogCapture log;
    awaitTask(p->setCommerceEnabled(true));
    // By default the entries 0 to 3 are gamification, quotes, peer_offline_caching and
    // allow_library_caching. Commerce goes in behind them at 4 and moves games from 4 to 5; it is
    // not appended at the end.
    EXPECT_EQ(link.moduleLists.back().indexOf("commerce"), 4);
    EXPECT_EQ(log.count("✅ Synced enabled modules: [gamification, quotes, peer_offline_caching, "
                        "allow_library_caching, commerce, games,"),
              1);
}

// For these three switches a refused module list undoes the change and the exception reaches the
// caller. The last part shows the other behaviour, where the change stays and the exception ends
// in the log.
TEST_F(ThemeProviderSettersTest, SwitchesTheCoreMustObeyGoBackWhenTheCoreDidNotTakeTheList)
{
    struct Case
    {
        const char* name;
        Call call;
        // Reads the switch under test, so that the value after the failure can be compared with
        // the one before, whatever the default is.
        std::function<bool(const ThemeProvider&)> value;
        QString key;
    };
    const std::vector<Case> cases = {
        {"library caching", [](auto& p) { return p.setAllowLibraryCaching(false); },
         [](const auto& p) { return p.allowLibraryCaching(); }, "allowLibraryCaching"},
        {"loan approval", [](auto& p) { return p.setAutoApproveLoanRequests(true); },
         [](const auto& p) { return p.autoApproveLoanRequests(); }, "autoApproveLoanRequests"},
        {"validation",
         [](auto& p) -> QCoro::Task<void> { co_await p.setConnectionValidationEnabled(true); },
         [](const auto& p) { return p.connectionValidationEnabled(); },
         "connectionValidationEnabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs().clear();
        link = {};
        auto p = load();
        const bool before = c.value(*p);
        // Set only after loading, so that the provider starts normally and the setter's own send
        // is what fails.
        link.failModules = true;
        QSignalSpy changed(p.get(), &ThemeProvider::changed);
        LogCapture log;
        EXPECT_THROW(awaitTask(c.call(*p)), AppException);
        EXPECT_EQ(c.value(*p), before);
        // The key is absent, not merely back at its old value: it was not in the store before the
        // call, and the rollback leaves no trace of it.
        EXPECT_FALSE(prefs().contains(c.key)) << "the store is as it was";
        // Since nothing changed in the end, listeners hear nothing, neither of the attempt nor of
        // its undoing.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(log.count("Error syncing enabled modules: Exception: core unreachable"), 1);
        EXPECT_EQ(link.approvals, 0);
    }

    // Other modules keep their new value and only log the failure.
    auto p = load();
    link.failModules = true;
    // No exception comes out of this await although the send fails, and both the provider and the
    // store keep the new value.
    awaitTask(p->setCollectionsEnabled(true));
    EXPECT_TRUE(p->collectionsEnabled());
    EXPECT_EQ(prefs().getBool("collectionsEnabled"), true);
}

// Turning validation off has a second step, approving the peers that wait. Its answer is the
// setter's result, and its failure reaches the caller without undoing the switch.
TEST_F(ThemeProviderSettersTest, ValidationOffApprovesWaitingPeersAndReportsAFailedApproval)
{
    auto p = load();
    // Validation is turned on first so that the call under test really switches it off.
    awaitTask(p->setConnectionValidationEnabled(true));
    link.unreached = {"Silent library"};
    EXPECT_EQ(awaitTask(p->setConnectionValidationEnabled(false)), QStringList{"Silent library"})
        << "those not told are named";
    EXPECT_EQ(link.approvals, 1);

    // On again, which adds no approval: the count goes from 1 to 2 only through the failing call
    // below.
    awaitTask(p->setConnectionValidationEnabled(true));
    link.failApproval = true;
    QSignalSpy changed(p.get(), &ThemeProvider::changed);
    LogCapture log;
    // Unlike a refused module list, a failed approval is reported after the switch has taken
    // effect. The caller gets the exception, yet the value stays off in memory and in the store
    // and listeners are told once.
    EXPECT_THROW(awaitTask(p->setConnectionValidationEnabled(false)), AppException);
    EXPECT_EQ(link.approvals, 2);
    EXPECT_FALSE(p->connectionValidationEnabled()) << "the core already validates no more";
    EXPECT_EQ(prefs().getBool("connectionValidationEnabled"), false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log.count("Error auto-approving peers: Exception: no answer from the core"), 1);
}

// Reachability and discovery need the caching switches, so turning either one on brings caching
// back. Turning them off leaves caching alone.
TEST_F(ThemeProviderSettersTest, NetworkSwitchesTurnCachingOnAndDriveDiscovery)
{
    auto p = load();
    awaitTask(p->setPeerOfflineCachingEnabled(false));
    awaitTask(p->setAllowLibraryCaching(false));
    awaitTask(p->setRemoteReachableEnabled(false));
    EXPECT_FALSE(p->peerOfflineCachingEnabled()) << "off leaves the companions";
    // The calls above may have sent lists already, so the check compares against this count
    // instead of zero.
    const size_t sends = link.moduleLists.size();
    awaitTask(p->setRemoteReachableEnabled(true));
    EXPECT_TRUE(p->peerOfflineCachingEnabled());
    EXPECT_TRUE(p->allowLibraryCaching());
    // The companion is written to the store as well, so it is still on after a restart.
    EXPECT_EQ(prefs().getBool("allowLibraryCaching"), true);
    EXPECT_EQ(link.moduleLists.size(), sends) << "reachability sends no list";
    EXPECT_TRUE(link.discoveryStarts.empty());

    // Switched off again, since otherwise the discovery call would find caching on and show
    // nothing.
    awaitTask(p->setAllowLibraryCaching(false));
    LogCapture log;
    // Without an id and a port there is nothing to announce: the switch goes on and brings caching
    // with it, but discovery is not started and a message is logged.
    awaitTask(p->setNetworkDiscoveryEnabled(true));
    EXPECT_TRUE(p->allowLibraryCaching());
    EXPECT_EQ(log.count("Cannot start mDNS: libraryId or port missing in "
                        "setNetworkDiscoveryEnabled"),
              1);
    EXPECT_TRUE(link.discoveryStarts.empty());

    // Discovery is already on here. The call with both values still leads to an announcement, so
    // an unchanged switch does not end it early.
    awaitTask(p->setNetworkDiscoveryEnabled(true, QString("lib-7"), 8000));
    EXPECT_EQ(link.discoveryStarts, std::vector<QString>{p->libraryName() + "|8000|lib-7"});
    awaitTask(p->setNetworkDiscoveryEnabled(false));
    EXPECT_EQ(link.discoveryStops, 1);
    EXPECT_TRUE(p->allowLibraryCaching());
}

// Here the caller gives no id or port; the provider gets both from the link. If that fails, the
// module goes on all the same, without an announcement.
TEST_F(ThemeProviderSettersTest, NetworkModuleUsesTheLibraryUuidAndPortOrStillTurnsDiscoveryOn)
{
    auto p = load();
    awaitTask(p->setNetworkEnabled(true));
    EXPECT_EQ(link.discoveryStarts, std::vector<QString>{p->libraryName() + "|8123|uuid-1"});
    EXPECT_EQ(link.moduleLists.back().first(), "network");

    awaitTask(p->setNetworkEnabled(false));
    // Switching the module off makes two separate requests to the link, one to stop discovery and
    // one to release the listener.
    EXPECT_EQ(link.discoveryStops, 1);
    EXPECT_EQ(link.listenerReleases, 1) << "discovery off no longer holds the listener";
    EXPECT_FALSE(link.moduleLists.back().contains("network"));

    link.failUuid = true;
    LogCapture log;
    // The exception from the link is caught and logged, so this await does not throw. Discovery
    // then goes on without an id, which adds the mDNS message.
    awaitTask(p->setNetworkEnabled(true));
    EXPECT_TRUE(p->networkDiscoveryEnabled());
    // The one entry is from the first switch-on above; the second added none.
    EXPECT_EQ(link.discoveryStarts.size(), 1u) << "nothing announced without the UUID";
    EXPECT_EQ(log.count("Error enabling network module: Exception: credential store locked"), 1);
    EXPECT_EQ(log.count("Cannot start mDNS"), 1);
}

// The first half passes values that must have no effect at all, the second half values that must.
// The one spy covers both, so its final count also proves the first half silent.
TEST_F(ThemeProviderSettersTest, ListNameAndCacheSettersIgnoreWhatChangesNothing)
{
    auto p = load();
    QSignalSpy changed(p.get(), &ThemeProvider::changed);

    awaitTask(p->setUserLanguages({}));
    // 300 is not among the accepted sizes and 100 is already the current one. Neither reaches the
    // store's listeners or the link.
    awaitTask(p->setPeerCoverCacheCapMb(300));
    awaitTask(p->setPeerCoverCacheCapMb(100));
    awaitTask(p->setLibraryName(p->libraryName()));
    p->setCarouselCollapsedOwnLib(false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(link.coverCaps.empty());
    EXPECT_TRUE(link.names.isEmpty());

    // Duplicates are dropped and the first occurrence keeps its place: fr, en, fr becomes fr, en.
    // The stored form is a JSON array in that order.
    awaitTask(p->setUserLanguages({"fr", "en", "fr"}));
    EXPECT_EQ(p->userLanguages(), (QStringList{"fr", "en"}));
    EXPECT_EQ(prefs().getString("userLanguages"), R"(["fr","en"])");

    awaitTask(p->setPeerCoverCacheCapMb(200));
    EXPECT_EQ(link.coverCaps, std::vector<int>{200});
    EXPECT_EQ(prefs().getInt("peerCoverCacheCapMb"), 200);

    // The second argument marks the name as the user's own, which the flag below shows.
    awaitTask(p->setLibraryName("Rue des Livres", true));
    EXPECT_EQ(link.names, QStringList{"Rue des Livres"});
    EXPECT_TRUE(p->libraryNameCustomized());
    EXPECT_EQ(prefs().getString("libraryName"), "Rue des Livres");

    // The collapsed state is kept for the session only: listeners are told, but no key is written.
    p->setCarouselCollapsedPeerLib(true);
    EXPECT_FALSE(prefs().contains("carouselCollapsedPeerLib"));
    // One signal for each of the four effective calls: languages, cover cache size, library name
    // and collapsed carousel.
    EXPECT_EQ(changed.count(), 4);
}

// There are no translations for "ja". Once reading languages are set that do not contain it, the
// interface language ends at "en", in memory and in the store, and not at the "de" just chosen.
TEST_F(ThemeProviderSettersTest, UserLanguagesKeepTheUiLocaleConsistent)
{
    auto p = load();
    awaitTask(p->setLocale({"ja", ""}));
    awaitTask(p->setUserLanguages({"de"}));
    EXPECT_EQ(p->localeTag(), "en");
    EXPECT_EQ(prefs().getString("languageCode"), "en");
}

// A preset changes several switches one after another, each with its own send. What counts for the
// core is the last list, which has to match the final state.
TEST_F(ThemeProviderSettersTest, PresetsSetTheirSwitchesAndSendTheFinalListLast)
{
    struct Case
    {
        const char* preset;
        std::function<void(const ThemeProvider&)> check;
        // Lists sent by the preset alone. Zero stands for a name that is no preset, and names are
        // case-sensitive: "Librarian" is not "librarian".
        size_t sends;
    };
    const std::vector<Case> cases = {
        {"librarian",
         [](const ThemeProvider& p) {
             EXPECT_TRUE(p.collectionsEnabled());
             EXPECT_TRUE(p.networkDiscoveryEnabled());
             EXPECT_FALSE(p.gamificationEnabled());
             EXPECT_FALSE(p.quotesEnabled());
             EXPECT_FALSE(p.canBorrowBooks());
             EXPECT_TRUE(p.canLendBooks());
             EXPECT_FALSE(p.allowPrivateBooks());
             EXPECT_TRUE(p.inventoryStatusesEnabled());
             EXPECT_TRUE(p.audioEnabled()) << "left as it was";
         },
         6},
        {"reader",
         [](const ThemeProvider& p) {
             EXPECT_TRUE(p.gamificationEnabled());
             EXPECT_TRUE(p.collectionsEnabled());
             EXPECT_TRUE(p.audioEnabled());
             EXPECT_FALSE(p.commerceEnabled());
             EXPECT_TRUE(p.canBorrowBooks());
             EXPECT_FALSE(p.networkDiscoveryEnabled());
             EXPECT_FALSE(p.inventoryStatusesEnabled());
         },
         6},
        {"bookseller",
         [](const ThemeProvider& p) {
             EXPECT_TRUE(p.commerceEnabled());
             EXPECT_TRUE(p.collectionsEnabled());
             EXPECT_FALSE(p.gamificationEnabled());
             EXPECT_FALSE(p.audioEnabled());
             EXPECT_FALSE(p.canLendBooks());
             EXPECT_FALSE(p.allowPrivateBooks());
         },
         6},
        {"Librarian", [](const ThemeProvider&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        prefs().clear();
        link = {};
        auto p = load();
        // Audio and inventory statuses are turned on beforehand, so a preset that switches them
        // off can be told from one that leaves them alone. The librarian keeps audio on, the
        // bookseller turns it off.
        awaitTask(p->setAudioEnabled(true));
        awaitTask(p->setInventoryStatusesEnabled(true));
        // Drops the lists sent by the two setters above, so that the count covers the preset only.
        link.moduleLists.clear();
        QSignalSpy changed(p.get(), &ThemeProvider::changed);
        awaitTask(p->applyPreset(c.preset));
        c.check(*p);
        ASSERT_EQ(link.moduleLists.size(), c.sends);
        if (c.sends)
            EXPECT_EQ(link.moduleLists.back(), p->enabledModules());
        EXPECT_GE(changed.count(), 1);
        // A name that matches no preset sends nothing but still notifies, exactly once.
        if (!c.sends)
            EXPECT_EQ(changed.count(), 1);
    }
}

// Fills the store through setup, a preset, a theme and a name of its own, then checks both sides
// of the reset: the provider that stays in use, and a new one that loads what is left.
TEST_F(ThemeProviderSettersTest, ResetClearsTheStoreAndTheNextStartGetsTheDefaults)
{
    auto p = load();
    const QString oldTag = *p->libraryTag();
    awaitTask(p->initializeDefaults());
    awaitTask(p->applyPreset("bookseller"));
    awaitTask(p->setThemeStyle("dark"));
    awaitTask(p->setLibraryName("Boutique", true));
    // A key the provider does not know. It is gone after the reset too, so the store is emptied as
    // a whole and not key by key.
    prefs().setString("someOtherPartsKey", "x");
    const size_t sends = link.moduleLists.size();

    QSignalSpy changed(p.get(), &ThemeProvider::changed);
    awaitTask(p->resetSetup());
    EXPECT_EQ(changed.count(), 1);
    // The new tag is the only thing written back. The default name below is held in memory, built
    // from that tag.
    EXPECT_EQ(prefs().keys(), QStringList{"libraryTag"});
    EXPECT_NE(*p->libraryTag(), oldTag);
    EXPECT_EQ(prefs().getString("libraryTag"), *p->libraryTag());
    EXPECT_FALSE(p->isSetupComplete());
    EXPECT_FALSE(p->libraryNameCustomized());
    EXPECT_EQ(p->libraryName(), "My Library #" + *p->libraryTag());
    EXPECT_FALSE(p->commerceEnabled());
    EXPECT_TRUE(p->gamificationEnabled());
    EXPECT_FALSE(p->collectionsEnabled());
    EXPECT_EQ(link.moduleLists.size(), sends) << "the reset sends no list";

    auto next = load();
    EXPECT_EQ(next->themeStyle(), "default");
    // The next start takes over the tag stored by the reset and does not generate another.
    EXPECT_EQ(next->libraryTag(), p->libraryTag());
    EXPECT_TRUE(next->canLendBooks());
}

// Lending and private books follow the commerce switch only in a store that never held them: the
// start after a restore (or any restart) once switched them off under a user who had turned
// commerce on, and dropped "allow_private_books" from the core's list.
TEST_F(ThemeProviderSettersTest, TheNextStartShowsTheModulesOfThisSessionAfterCommerceWentOn)
{
    auto p = load();
    awaitTask(p->setCommerceEnabled(true));
    ASSERT_TRUE(p->canLendBooks());
    // The list of the running session, kept to compare with the one after the restart; the whole
    // list has to match, order included.
    const QStringList modules = p->enabledModules();
    ASSERT_TRUE(modules.contains("allow_private_books"));

    auto next = load();
    EXPECT_TRUE(next->commerceEnabled());
    EXPECT_TRUE(next->canLendBooks());
    EXPECT_TRUE(next->allowPrivateBooks());
    EXPECT_EQ(next->enabledModules(), modules);

    // A choice the user made stays too; the bookseller's defaults still apply to a store that
    // only says commerce.
    awaitTask(next->setCanLendBooks(false));
    // With commerce off again the default for lending would be on, so the false read by the next
    // start can only come from the stored choice.
    awaitTask(next->setCommerceEnabled(false));
    EXPECT_FALSE(load()->canLendBooks());
    prefs().clear();
    // Now the store holds commerce and nothing else, so the default rule decides and lending is
    // off.
    prefs().setBool("commerceEnabled", true);
    EXPECT_FALSE(load()->canLendBooks());
}

// The avatar goes to the store and then as a PUT to a local server. The second half makes that
// server answer with an error.
TEST_F(ThemeProviderSettersTest, AvatarIsStoredThenHandedToTheProfileAndAFailureOnlyLogged)
{
    // Declared before the server, whose handler captures both by reference: locals are destroyed
    // in reverse order, so they outlive it. Changing the status later affects the next request.
    std::string received;
    int status = 200;
    LoopbackServer server([&](httplib::Server& s) {
        s.Put("/api/profile", [&](const httplib::Request& req, httplib::Response& res) {
            received = req.body;
            res.status = status;
            res.set_content("{}", "application/json");
        });
    });
    AuthService::setStorage(std::make_shared<FakeSecureStore>());
    ApiService api(AuthService(), server.base());
    auto p = load();
    AvatarConfig::Fields fields = AvatarConfig::defaultConfig().fields();
    // Another seed makes this avatar differ from the default one that loading has already set.
    fields.seed = QStringLiteral("owl");
    const AvatarConfig avatar(fields);

    QSignalSpy changed(p.get(), &ThemeProvider::changed);
    awaitTask(p->setAvatarConfig(avatar, api));
    EXPECT_EQ(changed.count(), 1);
    // The profile gets the avatar wrapped in "avatar_config", while the store holds the bare
    // object. ordered_json also compares the order of the keys.
    EXPECT_EQ(nlohmann::ordered_json::parse(received),
              (nlohmann::ordered_json{{"avatar_config", avatar.toJson()}}));
    EXPECT_EQ(nlohmann::ordered_json::parse(prefs().getString("avatarConfig")->toStdString()),
              avatar.toJson());

    status = 500;
    LogCapture log;
    // The refused request does not throw here. The new avatar stays in place and the failure is a
    // single log entry.
    awaitTask(p->setAvatarConfig(AvatarConfig::defaultConfig(), api));
    EXPECT_EQ(log.count("Error syncing avatar config: "), 1);
    EXPECT_EQ(p->avatarConfig()->toJson(), AvatarConfig::defaultConfig().toJson());
    // The storage set above is static and would otherwise remain in place after this test.
    AuthService::resetForTests();
}

// The core's own link: the module list reaches the real core, which then refuses what is off.
class CoreSettingsLinkTest : public ApiCoreTest
{
};

TEST_P(CoreSettingsLinkTest, TheCoreObeysTheModuleListTheSettingsSend)
{
    // In HTTP mode the link has to find the test's own server, so its address is set before the
    // provider and its link are created.
    if (!bridgeMode()) {
        EnvConfig::setValuesForTests({{"API_BASE_URL", server.baseUrl()}});
    }
    ThemeProvider p(prefs(), {"en", "US"}, std::make_unique<CoreSettingsLink>());
    awaitTask(p.loadSettings());

    // Turns both outcomes into a number: the status of the answer, or the one carried by the
    // exception. Without any response it gives -1, so a lost connection fails the comparison.
    const auto statusCode = [&] {
        try {
            return awaitTask(server.get("/api/gamification/leaderboard")).statusCode;
        } catch (const ApiRequestError& error) {
            return error.response() ? error.response()->statusCode : -1;
        }
    };
    // The same request is answered with 403 and then 200, and only the module list changed in
    // between, so the core must have applied it.
    awaitTask(p.setGamificationEnabled(false));
    EXPECT_EQ(statusCode(), 403);
    awaitTask(p.setGamificationEnabled(true));
    EXPECT_EQ(statusCode(), 200);
}

// What the discovery switch announces: the port other installations can reach (the local API
// answers this machine only).
TEST_P(CoreSettingsLinkTest, TheDiscoverySwitchAnnouncesThePeerListenersPort)
{
    if (!bridgeMode()) {
        EnvConfig::setValuesForTests({{"API_BASE_URL", server.baseUrl()}});
    }
    CoreSettingsLink link;
    // Asking for the port also leaves a listener running, as the core's own report confirms next.
    const qint64 port = awaitTask(link.peerListenerPort());
    const auto listener = awaitTask(server.get("/api/devices/listener")).data;
    EXPECT_EQ(listener["running"], true);
    EXPECT_EQ(listener["port"], port);
    // The local API's port is found in a different place in each mode: in ApiService with the
    // bridge, in the started program over HTTP.
    EXPECT_NE(port, bridgeMode() ? ApiService::httpPort() : program->port());
    EXPECT_EQ(awaitTask(link.peerListenerPort()), port) << "a running listener keeps its port";
    // The listener belongs to the core and not to the link, so it is ended there explicitly.
    awaitTask(server.deleteResource("/api/devices/listener"));
}

// Runs the tests above twice, with false for HTTP and true for the bridge, and puts the mode's
// name in place of the index in the test name.
INSTANTIATE_TEST_SUITE_P(BothModes, CoreSettingsLinkTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bridge" : "Http"; });

} // namespace
