// The flash banners: which registered flashes show where, their stored dismissals, the peer
// notices, and the library-name and preset bodies.

#include "app/support/wait_until.h"
#include "app/ui/frame/frame_fixture.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "providers/flash_message_provider.h"
#include "providers/pending_peers_provider.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/shell/flash/flash_bar_controller.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The ids double as preference keys: a dismissal is stored under the id followed by "_dismissed".
const QString kName = QString::fromLatin1(FlashBarController::kNameFlash);
const QString kPresets = QString::fromLatin1(FlashBarController::kPresetFlash);

// Builds a pending notice by default. Without url and uuid those fields stay unset, which leaves
// the id as the only thing a repeated peer can be recognised by.
EphemeralPeerFlash peer(qint64 id, const char* url = nullptr, const char* uuid = nullptr,
                        bool pending = true)
{
    EphemeralPeerFlash f;
    f.peerId = id;
    f.name = QStringLiteral("Library %1").arg(id);
    if (url)
        f.url = QString::fromLatin1(url);
    if (uuid)
        f.libraryUuid = QString::fromLatin1(uuid);
    f.isPending = pending;
    return f;
}

// Keeps the order of the list, so a comparison checks the order as well as the content.
QList<qint64> idsOf(const QList<EphemeralPeerFlash>& flashes)
{
    QList<qint64> ids;
    for (const auto& f : flashes)
        ids << f.peerId;
    return ids;
}

// The shell's flash store with the two registered flashes, a router over the frame's routes, and
// a core link that can fail a number of times.
class FlashTest : public FrameTest
{
protected:
    // Takes the provider's own name updates and does nothing with them. The attempts that the
    // tests count go through the callback handed to the bar in start().
    struct CoreNames : QuietSettingsLink
    {
        QCoro::Task<void> updateLibraryName(QString) override { co_return; }
    };

    void SetUp() override
    {
        FrameTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        buildSignedIn();
        names_ =
            std::make_unique<ThemeProvider>(prefs(), systemLocale(), std::make_unique<CoreNames>());
        // The settings are loaded before start(), because the flashes registered there are given
        // this provider to judge the library's name by.
        awaitTask(names_->loadSettings());
        awaitTask(router_->go("/books"));
        start();
    }
    void TearDown() override
    {
        // Released in reverse order of use: the bar refers to the flash store and the names, and
        // the store was registered with the names and the peers.
        bar_.reset();
        peers_.reset();
        flashes_.reset();
        names_.reset();
        FrameTest::TearDown();
    }

    // A run of the application: a new store over the same preferences.
    void start()
    {
        // The bar holds on to the store that is replaced below, so it goes first.
        bar_.reset();
        // Both sources answer with empty JSON, so no peer notice appears unless a test adds one.
        PendingPeersProvider::Source none;
        none.pendingPeers = []() -> QCoro::Task<nlohmann::ordered_json> { co_return {}; };
        none.peers = []() -> QCoro::Task<nlohmann::ordered_json> { co_return {}; };
        peers_ = std::make_unique<PendingPeersProvider>(none, false);
        flashes_ = std::make_unique<FlashMessageProvider>(prefs());
        registerFlashMessages(*flashes_, *names_, *peers_);
        // The new store reads its dismissals through the event loop and shows nothing before that
        // is done, so the tests would see no flash without this pause.
        settle();
        bar_ =
            std::make_unique<FlashBarController>(*flashes_, *names_, prefs(), snackBars_, *router_,
                                                 [this](QString name) -> QCoro::Task<void> {
                                                     // Recorded before the possible failure, so coreNames
                                                     // lists attempts and not just successes. One failure
                                                     // followed by a success leaves the same name twice.
                                                     coreNames << name;
                                                     if (coreFailures > 0) {
                                                         // Counts down to zero, after which the calls
                                                         // succeed: a value of 1 fails the first attempt
                                                         // only.
                                                         --coreFailures;
                                                         throw std::runtime_error("core busy");
                                                     }
                                                     co_return;
                                                 });
    }
    static void settle(int ms = 30) { vellumora::testing::pauseFor(ms); }
    QStringList shownOn(const QString& path) const
    {
        QStringList ids;
        for (const auto& d : flashes_->getVisibleFlashes(path))
            ids << d.id;
        return ids;
    }

    std::unique_ptr<ThemeProvider> names_;
    std::unique_ptr<PendingPeersProvider> peers_;
    std::unique_ptr<FlashMessageProvider> flashes_;
    std::unique_ptr<FlashBarController> bar_;
    // Destroyed before bar_, being declared after it. That does no harm because TearDown() has
    // already released the bar.
    SnackBarHost snackBars_;
    QStringList coreNames;
    int coreFailures = 0;
};

TEST_F(FlashTest, TheRouteAndTheLibrarysStateDecideWhichFlashShows)
{
    // The name flash needs books, a name not yet customized and no dismissal. Where it is not due,
    // the preset flash takes its place, as in the two /network rows. Settings, profile and
    // onboarding show neither, and without books nothing shows on any path.
    struct Case
    {
        const char* path;
        bool hasBooks;
        bool customized;
        bool nameDismissed;
        QStringList shown;
    };
    const Case cases[] = {
        {"/books", false, false, false, {}},
        {"/books", true, false, false, {kName}},
        {"/settings", true, false, false, {}},
        {"/settings/migration-wizard", true, false, false, {}},
        {"/profile", true, false, true, {}},
        {"/onboarding", true, true, false, {}},
        {"/network", true, false, true, {kPresets}},
        {"/network", true, true, false, {kPresets}},
        {"/dashboard", false, true, true, {}},
        // Only the prefix of the path counts, not a word in it.
        {"/books/settings", true, false, false, {kName}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.hasBooks ? " books" : "") +
                     (c.customized ? " customized" : "") + (c.nameDismissed ? " dismissed" : ""));
        // Removes what the previous row stored, including a dismissal of the name flash.
        prefs().clear();
        // Written to the preferences first and then loaded, as in a real start; the assertion
        // after it makes sure that the row tests the state it names.
        prefs().set("libraryNameCustomized", c.customized);
        awaitTask(names_->loadSettings());
        ASSERT_EQ(names_->libraryNameCustomized(), c.customized);
        // Must come before start(), since a store reads the dismissals when it starts and not
        // afterwards.
        if (c.nameDismissed)
            prefs().set(kName + "_dismissed", true);
        start();
        // Each start() makes a store that knows of no books, so the mark is set after it.
        if (c.hasBooks)
            flashes_->markHasBooks();
        EXPECT_EQ(shownOn(QString::fromLatin1(c.path)), c.shown);
    }
}

TEST_F(FlashTest, NothingShowsUntilTheDismissalsAreReadAndTheyOutliveTheRun)
{
    // Its condition is true and books are marked, so only the unfinished read can hold the flash
    // back. The event loop gets no turn between construction and check.
    FlashMessageProvider unread(prefs());
    unread.registerFlash({kName, {}, [] { return true; }, {}, {}, true});
    unread.markHasBooks();
    EXPECT_TRUE(unread.getVisibleFlashes("/books").empty()) << "not loaded yet";

    flashes_->markHasBooks();
    // The name flash was hiding the preset flash; both are registered, but only one of them shows
    // at a time.
    awaitTask(flashes_->dismiss(kName));
    EXPECT_EQ(shownOn("/books"), QStringList({kPresets})) << "the preset flash follows";

    // The next run: the store reads the file again.
    PreferenceStore::setInstance(std::make_unique<PreferenceStore>(prefs().filePath()));
    start();
    flashes_->markHasBooks();
    EXPECT_TRUE(flashes_->isDismissed(kName));
    EXPECT_EQ(shownOn("/books"), QStringList({kPresets}));

    // The first registration of an id wins, silently; a late one is not read from the store.
    QSignalSpy changes(flashes_.get(), &FlashMessageProvider::changed);
    flashes_->registerFlash({kName, "other", [] { return true; }, {}, {}, true});
    EXPECT_EQ(changes.count(), 0);
    // The value is stored after this run's read, so the flash registered next still counts as not
    // dismissed.
    prefs().set("late_dismissed", true);
    flashes_->registerFlash({"late", {}, [this] { return flashes_->hasBooks(); }, {}, {}, true});
    EXPECT_FALSE(flashes_->isDismissed("late"));

    // After a data reset the in-memory dismissals are gone and the books must come again.
    flashes_->reset();
    EXPECT_TRUE(shownOn("/books").isEmpty());
    flashes_->markHasBooks();
    // The preset flash is absent because the name flash is due again and goes first. The late
    // flash is not part of that pair and shows beside it.
    EXPECT_EQ(shownOn("/books"), QStringList({kName, "late"}));
}

TEST_F(FlashTest, APeerFlashesAtMostOncePerRun)
{
    struct Step
    {
        EphemeralPeerFlash flash;
        bool dismissBefore = false;
    };
    // Peer 1 is shown and its id, address and library are remembered. Peers 3 and 4 match one of
    // these each and are dropped. Dismissing peer 1 does not make it new again, so only peer 5 is
    // left.
    const std::vector<Step> steps{
        {peer(1, "http://10.0.0.1:8000", "uuid-1")},
        {peer(2, nullptr, nullptr, false)}, // not pending: never shown
        {peer(1)},                          // the same id again
        {peer(3, "http://10.0.0.1:8000")},  // a known address under a new id
        {peer(4, nullptr, "uuid-1")},       // a known library under a new id
        {peer(5, "http://10.0.0.5:8000", "uuid-5")},
        {peer(1), true}, // dismissed, then reported again
    };
    for (const Step& s : steps) {
        if (s.dismissBefore)
            flashes_->dismissEphemeral(s.flash.peerId);
        flashes_->addEphemeralPeer(s.flash);
    }
    EXPECT_EQ(idsOf(flashes_->allEphemeralFlashes()), QList<qint64>({5}));
}

TEST_F(FlashTest, ThreePeerRowsThenACountAndTheDialogsDismissAll)
{
    // The router's hook builds the flash from the peer record.
    PendingPeersProvider::Source source;
    // Counts the looks at the peer list: the first finds it empty, each later one finds four
    // peers.
    int look = 0;
    source.pendingPeers = []() -> QCoro::Task<nlohmann::ordered_json> { co_return {}; };
    source.peers = [&look]() -> QCoro::Task<nlohmann::ordered_json> {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        const int count = look++ == 0 ? 0 : 4;
        // All four have a mailbox id but only peer 1 has a relay address, so a mailbox alone must
        // not count as relay credentials.
        for (int id = 1; id <= count; ++id)
            list.push_back({{"id", id},
                            {"name", "Library " + std::to_string(id)},
                            {"url", "http://10.0.0." + std::to_string(id) + ":8000"},
                            {"relay_url", id == 1 ? "https://relay" : ""},
                            {"mailbox_id", "box"},
                            {"connection_status", "pending"}});
        co_return nlohmann::ordered_json{{"data", list}};
    };
    PendingPeersProvider pending(source, false);
    // The flash ids are already taken in this store, so this registration matters only for linking
    // the new provider to it.
    registerFlashMessages(*flashes_, *names_, pending);
    awaitTask(pending.refresh()); // the baseline
    awaitTask(pending.refresh()); // four new peers asking to connect

    // The rows stop at three, so four peers give three rows and a count of 4 - 3 = 1.
    ASSERT_EQ(bar_->allPeers().size(), 4);
    EXPECT_EQ(bar_->peerRows().size(), 3);
    EXPECT_EQ(bar_->morePeers(), 1);
    // Newest first: peer 4 leads the list and peer 1, the one with relay credentials, ends it.
    const QVariantMap newest = bar_->peerRows().first().toMap();
    EXPECT_EQ(newest.value("peerId").toLongLong(), 4);
    EXPECT_EQ(newest.value("name"), "Library 4");
    EXPECT_FALSE(newest.value("hasRelayCredentials").toBool());
    EXPECT_TRUE(bar_->allPeers().last().toMap().value("hasRelayCredentials").toBool());

    // Three peers are left and all fit into the rows, so nothing remains to be counted.
    bar_->dismissPeer(2);
    EXPECT_EQ(bar_->morePeers(), 0);
    bar_->reviewPeers();
    settle();
    EXPECT_EQ(router_->location(), "/requests");
    EXPECT_EQ(bar_->allPeers().size(), 3) << "reviewing leaves the notice";

    bar_->dismissAllPeers();
    EXPECT_TRUE(bar_->peerRows().isEmpty());
    // These carry the id alone, without address or library, so the ids by themselves must be
    // enough to keep them away.
    for (int id = 1; id <= 4; ++id)
        flashes_->addEphemeralPeer(peer(id));
    EXPECT_TRUE(bar_->allPeers().isEmpty()) << "none flashes again in this run";
}

TEST_F(FlashTest, NamingTheLibrarySavesOnceAndHandsOverToThePresets)
{
    flashes_->markHasBooks();
    const QString current = bar_->currentLibraryName();
    ASSERT_FALSE(current.isEmpty());
    // Dirty means that the trimmed text is neither blank nor equal to the current name.
    EXPECT_FALSE(bar_->isNameDirty(current));
    EXPECT_FALSE(bar_->isNameDirty("  " + current + " "));
    EXPECT_FALSE(bar_->isNameDirty("   "));
    EXPECT_TRUE(bar_->isNameDirty("The Reading Nook"));

    // A name longer than the field shows cut; left untouched it is no new name.
    const int untouched = bar_->newNameEditor();
    bar_->submitName(untouched, current.left(5));
    bar_->editorClosing(untouched, current.left(5));

    // Blanks, then the editor goes away: nothing is saved.
    const int first = bar_->newNameEditor();
    bar_->nameEdited(first);
    bar_->submitName(first, "   ");
    bar_->editorClosing(first, "   ");
    settle();
    EXPECT_EQ(shownOn("/books"), QStringList({kName}));
    EXPECT_TRUE(coreNames.isEmpty());

    // Enter saves without a message; the editor then goes away still dirty and saves nothing more.
    const int editor = bar_->newNameEditor();
    bar_->nameEdited(editor);
    bar_->submitName(editor, "  The Reading Nook ");
    // The same text arrives a second time from the closing editor. The single entry in coreNames
    // shows that this editor's save is not repeated.
    bar_->editorClosing(editor, "  The Reading Nook ");
    settle();
    EXPECT_EQ(names_->libraryName(), "The Reading Nook");
    EXPECT_TRUE(names_->libraryNameCustomized());
    EXPECT_EQ(prefs().getString("ffi_library_name"), "The Reading Nook");
    // Saving the name also dismisses its flash for later runs, which is what lets the preset flash
    // follow.
    EXPECT_EQ(prefs().getBool(kName + "_dismissed"), true);
    EXPECT_EQ(coreNames, QStringList({"The Reading Nook"}));
    EXPECT_FALSE(snackBars_.showing());
    EXPECT_EQ(shownOn("/books"), QStringList({kPresets}));
}

TEST_F(FlashTest, ClosingWithANewNameSavesItSaysSoAndRetriesTheCore)
{
    LogCapture log;
    coreFailures = 1;
    const int editor = bar_->newNameEditor();
    bar_->nameEdited(editor);
    bar_->editorClosing(editor, "Books & Co");
    // The first attempt fails at once and the next is due after 500 ms. At 100 ms there is one
    // attempt, and at about 700 ms there are two.
    settle(100);
    EXPECT_EQ(coreNames.size(), 1) << "the second attempt waits half a second";
    settle(600);
    EXPECT_EQ(coreNames, QStringList({"Books & Co", "Books & Co"}));
    EXPECT_EQ(log.count("FFI library name update attempt 1 failed: core busy"), 1);
    EXPECT_EQ(snackBars_.kind(), "info");
    EXPECT_EQ(snackBars_.message(),
              TranslationService::translate(names_->locale(), "flash_library_name_saved"));

    // The shell going away in the middle of a save does not stop it.
    coreFailures = 1;
    // Emptied so that the count below covers the second save alone.
    coreNames.clear();
    const int last = bar_->newNameEditor();
    bar_->nameEdited(last);
    bar_->editorClosing(last, "Second Shelf Society");
    // Destroys the bar while the save waits for its retry. The callback uses the fixture and not
    // the bar, so it can still record the second attempt.
    bar_.reset();
    settle(700);
    EXPECT_EQ(coreNames.size(), 2);
    EXPECT_EQ(names_->libraryName(), "Second Shelf Society");
}

TEST_F(FlashTest, ChoosingAPresetAppliesItAndDismissesTheFlash)
{
    flashes_->markHasBooks();
    // A customized name rules out the name flash, so the preset flash shows without any dismissal.
    awaitTask(names_->markLibraryNameCustomized());
    ASSERT_EQ(shownOn("/books"), QStringList({kPresets}));
    // Awaited to its end, so the checks below need no further pause.
    awaitTask(bar_->applyPresetNow("reader"));
    EXPECT_TRUE(names_->audioEnabled());
    EXPECT_EQ(snackBars_.message(),
              TranslationService::translate(names_->locale(), "preset_applied"));
    EXPECT_TRUE(shownOn("/books").isEmpty());
    EXPECT_EQ(prefs().getBool(kPresets + "_dismissed"), true);
}

} // namespace
