// The discover tab over the real core and a real hub holding 44 other libraries and ours: the
// first load, the search pause, paging without the own library, and the country-then-city filter.

#include "app/providers/hub_directory_support.h"
#include "app/services/closed_port.h"
#include "app/support/build_paths.h"
#include "app/ui/theme/quiet_settings_link.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "services/translation_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/discover/discover_controller.h"
#include "ui/network/location/city_picker_controller.h"
#include "ui/network/location/country_picker_controller.h"

#include "app/ui/support/view_scene.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Waits with the event loop turning, so that the search pause of the tab and the replies of the
// hub go on meanwhile.
void waitDiscoverMs(int ms)
{
    awaitTask([](int wait) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(wait));
    }(ms));
}

// The real facade, recording the search of every directory page asked for.
class ListingCountingFacade : public FfiService
{
public:
    QCoro::Task<std::vector<protocol::CoreHubProfile>>
    hubDirectoryPage(std::optional<std::int64_t> cityId, std::int64_t limit, std::int64_t offset,
                     std::optional<QString> country, std::optional<QString> search) override
    {
        searches.append(search.value_or(QStringLiteral("<none>")));
        auto page = co_await FfiService::hubDirectoryPage(cityId, limit, offset, country, search);
        co_return page;
    }
    QStringList searches;
};

// Each test gets a fresh controller over a provider whose directory pages pass through the
// counting facade. The tab has not been opened yet, so a test decides itself when the first load
// happens.
class DiscoverControllerTest : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        others_ = fortyFourOthers();
        provider_ = std::make_unique<HubDirectoryProvider>(*api_, facade_, *prefs_, dependencies());
        // A virtual call works here because SetUp runs on the finished object; from the
        // constructor it would not reach the override of the derived fixture.
        if (publishFirst()) {
            awaitTask(provider().enableAndPublish("Moulin des Livres", QString("FR")));
            ASSERT_TRUE(provider().isRegistered());
        }
        settings_ = std::make_unique<ThemeProvider>(*prefs_);
        awaitTask(settings_->loadSettings());
        // Whatever publishing may have asked for is dropped, so the tests count from zero.
        facade_.searches.clear();

        ASSERT_TRUE(cache_.isValid());
        ASSERT_TRUE(
            QFile::copy(sourcePath("tests/fixtures/cities/FR.json"), cache_.filePath("FR.json")));
        // City files other than FR would have to come from this closed port, so only French cities
        // have names here.
        const QString offline = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        cities_ = std::make_unique<CityRepository>(
            std::make_shared<HubCityDataSource>([offline] { return offline; }),
            [this] { return cache_.path(); });
        // Because translate gives back its key, the tests can compare snack bar messages with keys
        // such as "directory_follow_success" whatever the language.
        controller_ = std::make_unique<DiscoverController>(DiscoverController::Deps{
            .directory = provider(),
            .cities = *cities_,
            .settings = *settings_,
            .snackBars = snackBars_,
            .prompts = &prompts_,
            .push = {},
            // Keys stand for their texts.
            .translate = [](const QString& key) { return key; },
            .language = [] { return QStringLiteral("en"); },
        });
    }

    virtual bool publishFirst() const { return true; }

    void TearDown() override
    {
        // The controller goes first because it was built over the settings, and both go before the
        // base class takes down the provider and the preferences they use.
        controller_.reset();
        settings_.reset();
        HubProviderTest::TearDown();
    }

    // Polls for at most 200 times 10 ms, about two seconds. It returns at once when no load is
    // running, so after setSearchText() a test must first wait out the search pause; otherwise it
    // would see the old listing.
    void settle()
    {
        for (int i = 0; i < 200 && provider().isLoadingDirectory(); ++i)
            waitDiscoverMs(10);
        ASSERT_FALSE(provider().isLoadingDirectory());
    }

    DiscoverController& discover() { return *controller_; }

    // Answers the next question of the tab (the unfollow confirmation) with `yes`.
    void answerNext(bool yes)
    {
        // The question appears only once the action has run up to it, so this polls for up to
        // about a second. The failed assertion below leaves this helper only, not the calling
        // test.
        for (int i = 0; i < 100 && prompts_.open().isEmpty(); ++i)
            waitDiscoverMs(10);
        ASSERT_FALSE(prompts_.open().isEmpty());
        // The answer is addressed by the serial of the question, so it reaches exactly the one
        // that is open.
        prompts_.answer(prompts_.open().first().serial, yes);
    }

    // The facade, snack bars and prompts are declared before the controller that uses them and so
    // outlive it.
    ListingCountingFacade facade_;
    SnackBarHost snackBars_;
    ViewPrompts prompts_;
    std::vector<OtherLibrary> others_;
    QTemporaryDir cache_;
    std::unique_ptr<CityRepository> cities_;
    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<DiscoverController> controller_;
};

// The same libraries, with ours not listed yet.
class DiscoverUnlistedTest : public DiscoverControllerTest
{
protected:
    bool publishFirst() const override { return false; }
};

} // namespace

TEST_F(DiscoverControllerTest, FirstShowLoadsOncePagesWithoutOwnLibraryAndKeepsTheListing)
{
    EXPECT_EQ(discover().state(), "empty");
    // The second open() falls into the running load and starts none of its own, which is why a
    // single search is recorded below.
    discover().open();
    discover().open();
    EXPECT_EQ(discover().state(), "loading");
    settle();
    EXPECT_EQ(facade_.searches, QStringList{"<none>"});
    // A full page of 20 with our node taken out still promises more: the progress row stays.
    EXPECT_EQ(discover().entries().size(), 19);
    EXPECT_TRUE(discover().hasMore());
    EXPECT_EQ(discover().state(), "list");
    // The hub lists 45 libraries with ours, so the pages bring 20, 20 and 5, and 44 entries remain
    // once ours is removed. The doubled call asks for one page only, which gives three searches in
    // all.
    discover().reachedEnd();
    discover().reachedEnd();
    settle();
    discover().reachedEnd();
    settle();
    EXPECT_EQ(discover().entries().size(), 44);
    EXPECT_FALSE(discover().hasMore());
    for (const QVariant& row : discover().entries())
        EXPECT_NE(row.toMap().value("nodeId").toString(), provider().config()->nodeId());
    // Shown again: the provider's listing stands, nothing is loaded.
    discover().open();
    EXPECT_EQ(facade_.searches.size(), 3);

    // Needed for the accessible name: its ", 3 books" comes from the loaded translations, whereas
    // translate in this fixture would give back a bare key.
    awaitTask(TranslationService::loadTranslations());
    const QVariantMap first = discover().entries().first().toMap();
    EXPECT_EQ(first.value("follow").toString(), "follow");
    EXPECT_EQ(first.value("accessibleName").toString(),
              first.value("name").toString() + ", 3 books");
}

TEST_F(DiscoverControllerTest, TypingWithinThePauseLoadsOnceWithTheFullText)
{
    discover().open();
    settle();
    // Forgets the load made by open(), so that only loads caused by typing are counted.
    facade_.searches.clear();
    // 300 ms after "re" nothing has been asked, because "rel" restarted the pause 150 ms ago.
    // Another 350 ms later a single load has gone out, with the last text and none for "re".
    discover().setSearchText("re");
    waitDiscoverMs(150);
    discover().setSearchText("rel");
    waitDiscoverMs(150);
    EXPECT_TRUE(facade_.searches.isEmpty());
    waitDiscoverMs(350);
    settle();
    EXPECT_EQ(facade_.searches, QStringList{"rel"});
    EXPECT_FALSE(discover().searchPending());
}

TEST_F(DiscoverControllerTest, CountryWithDismissedCitySheetFiltersByCountryAndChipClearsAll)
{
    // The tab was not opened here; typing alone brings the first listing once the pause is over.
    discover().setSearchText("Relais");
    waitDiscoverMs(450);
    settle();
    // The task covers both steps, country and then city, so it is awaited only after both pickers
    // have been answered.
    auto picking = discover().pickLocation();
    ASSERT_NE(discover().countryPicker(), nullptr);
    const QStringList codes = discover().countryPicker()->shownCodes();
    ASSERT_EQ(codes.mid(0, 4), (QStringList{"FR", "BE", "CH", "CA"}));
    discover().countryPicker()->choose(0);
    // The city picker follows the country choice asynchronously, so it is polled for up to about
    // two seconds.
    for (int i = 0; i < 200 && !discover().cityPicker(); ++i)
        waitDiscoverMs(10);
    ASSERT_NE(discover().cityPicker(), nullptr);
    EXPECT_EQ(discover().cityPicker()->countryCode(), "FR");
    // Dismissed once its first cities are shown, as a user would.
    for (int i = 0; i < 300 && discover().cityPicker()->empty(); ++i)
        waitDiscoverMs(10);
    ASSERT_FALSE(discover().cityPicker()->empty());
    discover().cityPicker()->dismiss();
    awaitTask(std::move(picking));
    EXPECT_EQ(discover().cityPicker(), nullptr);
    EXPECT_TRUE(discover().filterActive());
    EXPECT_EQ(discover().filterCountry(), "FR");
    // Zero stands for no city: dismissing the second picker keeps the country chosen in the first
    // one.
    EXPECT_EQ(discover().filterCityId(), 0);
    // A location change passes no search: the listing drops it while the field keeps it.
    EXPECT_FALSE(provider().directorySearch().has_value());
    EXPECT_EQ(discover().searchText(), "Relais");
    EXPECT_EQ(discover().entries().size(), 19);

    // Naming a city narrows the country filter. Lyon leaves 11 libraries, fewer than the 20 of a
    // full page.
    discover().filterByLocation("FR", kLyon);
    settle();
    EXPECT_EQ(discover().filterCityId(), kLyon);
    EXPECT_EQ(discover().entries().size(), 11);

    // A retry takes the text of the search field again, so the search that the location change had
    // dropped comes back. Clearing the filter then drops it once more.
    discover().retry();
    settle();
    EXPECT_EQ(provider().directorySearch(), QString("Relais"));
    discover().clearFilter();
    settle();
    EXPECT_FALSE(discover().filterActive());
    EXPECT_FALSE(provider().directorySearch().has_value());
    EXPECT_EQ(discover().entries().size(), 19);
}

TEST_F(DiscoverUnlistedTest, PublishPressedTwiceListsOnceAndSwitchesCachingOn)
{
    // One of the two caching switches is off and the other on, so publishing has to turn on the
    // first and leave the second as it is.
    awaitTask(settings_->setPeerOfflineCachingEnabled(false));
    ASSERT_TRUE(settings_->allowLibraryCaching());
    EXPECT_TRUE(discover().showPublishBanner());
    // The task starts at once and runs until it has to wait for the hub, so publishing() is
    // already true before anything is awaited.
    auto first = discover().runPublish();
    EXPECT_TRUE(discover().publishing());
    // This call finds the first one under way and finishes without waiting, so the library is
    // listed once.
    auto second = discover().runPublish();
    EXPECT_TRUE(second.isReady()) << "a second press while publishing does nothing";
    awaitTask(std::move(first));
    EXPECT_FALSE(discover().publishing());
    EXPECT_FALSE(discover().showPublishBanner());
    ASSERT_TRUE(provider().config().has_value());
    EXPECT_TRUE(provider().config()->isListed());
    EXPECT_TRUE(settings_->peerOfflineCachingEnabled());
    EXPECT_TRUE(settings_->allowLibraryCaching());
    EXPECT_EQ(snackBars_.kind(), "success");
    EXPECT_EQ(snackBars_.message(), "directory_publish_success");
}

TEST_F(DiscoverControllerTest, SameCityBannerCountsAtMostTenAndHidesOnTheOwnCity)
{
    EXPECT_FALSE(discover().showSameCityBanner());
    // The banner needs both the own city and the loaded highlight; setting the city alone does not
    // fetch its neighbours.
    awaitTask(provider().setLocalCityId(kLyon, QString("FR")));
    awaitTask(provider().loadSameCityHighlight());
    ASSERT_TRUE(discover().showSameCityBanner());
    // Counted in the interface language's forms and number format.
    awaitTask(TranslationService::loadTranslations());
    awaitTask(settings_->setLocale(parseLocaleTag("fr")));
    // Lyon holds 11 libraries, but the count stops at ten and the text says "more than 10". The
    // French wording follows the locale of the settings, although the language function of the
    // fixture answers "en".
    EXPECT_EQ(discover().sameCityText(), "Plus de 10 bibliothèques près de chez vous");
    // While the listing shows the own city the banner would lead nowhere new, so it hides;
    // clearing the filter brings it back.
    discover().viewSameCity();
    settle();
    EXPECT_EQ(discover().filterCityId(), kLyon);
    EXPECT_EQ(discover().filterCountry(), "FR");
    EXPECT_FALSE(discover().showSameCityBanner());
    discover().clearFilter();
    settle();
    EXPECT_TRUE(discover().showSameCityBanner());
}

TEST_F(DiscoverControllerTest, FollowChipsFollowTheProviderAndPendingIsInert)
{
    // This library wants to approve its followers, so its chip offers "request" instead of
    // "follow", and the follow stays pending until it is approved.
    OtherLibrary strict = other("strict", 3, {{"requires_approval", true}});
    discover().setSearchText("strict");
    waitDiscoverMs(450);
    settle();
    ASSERT_EQ(discover().entries().size(), 1);
    EXPECT_EQ(discover().entries().first().toMap().value("follow").toString(), "request");
    awaitTask(discover().runFollowAction("strict"));
    EXPECT_EQ(snackBars_.message(), "directory_follow_request_sent");
    EXPECT_EQ(discover().entries().first().toMap().value("follow").toString(), "pending");
    // The task is ready on return, which shows that no request was sent and no question asked.
    auto again = discover().runFollowAction("strict");
    EXPECT_TRUE(again.isReady()) << "a pending chip does nothing";

    // The listing is still narrowed to "strict", so no card for this library is shown. The action
    // works from the node id alone.
    awaitTask(discover().runFollowAction("relais-3"));
    EXPECT_EQ(snackBars_.kind(), "success");
    EXPECT_EQ(snackBars_.message(), "directory_follow_success");
    EXPECT_EQ(provider().followStatusFor("relais-3"), QString("active"));

    // A library the hub does not know: the follow fails and says so.
    awaitTask(discover().runFollowAction("gone-library"));
    EXPECT_EQ(snackBars_.kind(), "error");
    EXPECT_EQ(snackBars_.message(), "directory_follow_error");
    // The busy mark is taken back after a failure as well, or the chip would stay blocked.
    EXPECT_FALSE(provider().isBusy("gone-library"));
}

TEST_F(DiscoverControllerTest, EmptyStatesSayWhatFoundNothing)
{
    discover().setSearchText("zzz");
    waitDiscoverMs(450);
    settle();
    EXPECT_EQ(discover().state(), "empty");
    // The reason given depends on what narrowed the listing: a search without matches here, a
    // place without libraries below.
    EXPECT_EQ(discover().emptyState().value("text").toString(), "directory_no_results");
    // A place without libraries, with the city not shared: the invitation to share it.
    discover().filterByLocation("CH", 0);
    settle();
    const QVariantMap place = discover().emptyState();
    EXPECT_EQ(place.value("text").toString(), "directory_no_results_in_location");
    EXPECT_EQ(place.value("icon").toString(), "location_off");
    EXPECT_TRUE(place.value("shareCity").toBool());
}

// A hub out of reach is no empty directory: the tab says it cannot reach it and offers a retry.
TEST_F(DiscoverControllerTest, AHubOutOfReachIsSaidAndNotTakenForAnEmptyDirectory)
{
    awaitTask(native::setHubUrlFfi(
        QStringLiteral("http://127.0.0.1:%1").arg(closedPort()).toStdString()));
    discover().open();
    settle();
    EXPECT_EQ(discover().state(), "error");
    EXPECT_TRUE(discover().entries().isEmpty());

    // The address is put back before the retry, so the same tab recovers without being opened
    // anew.
    awaitTask(native::setHubUrlFfi(hubUrl().toStdString()));
    discover().retry();
    settle();
    EXPECT_EQ(discover().state(), "list");
}

TEST_F(DiscoverControllerTest, AnActiveFollowAsksBeforeUnfollowingAndThePlaceChipNamesTheCity)
{
    // Following through the provider skips the chip, so the test starts with an active follow and
    // no open question.
    awaitTask(provider().follow("relais-3"));
    ASSERT_EQ(provider().followStatusFor("relais-3"), QString("active"));
    // The action stops at its confirmation, so the task is kept and the question answered before
    // it is awaited; awaiting it first would never end.
    auto declined = discover().runFollowAction("relais-3");
    answerNext(false);
    awaitTask(std::move(declined));
    EXPECT_EQ(provider().followStatusFor("relais-3"), QString("active"));
    auto confirmed = discover().runFollowAction("relais-3");
    answerNext(true);
    awaitTask(std::move(confirmed));
    EXPECT_FALSE(provider().followStatusFor("relais-3").has_value());

    discover().filterByLocation("FR", kLyon);
    settle();
    // The label starts with the country code alone and gains the city once its name has been
    // looked up, so this polls until it differs from "FR".
    for (int i = 0; i < 300 && discover().filterLabel() == "FR"; ++i)
        waitDiscoverMs(10);
    EXPECT_EQ(discover().filterLabel(), "FR · Lyon");
    EXPECT_EQ(discover().entries().first().toMap().value("place").toString(), "FR · Lyon");
}

TEST_F(DiscoverUnlistedTest, SwitchesAlreadyOnAreNotWrittenAgain)
{
    ASSERT_TRUE(settings_->peerOfflineCachingEnabled());
    ASSERT_TRUE(settings_->allowLibraryCaching());
    // The spy is attached only now, after loading, so it counts only the changes made by
    // publishing.
    QSignalSpy writes(settings_.get(), &ThemeProvider::changed);
    awaitTask(discover().runPublish());
    EXPECT_EQ(writes.count(), 0) << "both switches were on";
    EXPECT_EQ(snackBars_.message(), "directory_publish_success");
}

TEST_F(DiscoverUnlistedTest, ACachingSwitchTheCoreRefusesAfterTheListingIsSaid)
{
    // Settings link whose module update fails, so that a switch cannot be saved after the library
    // has already been listed.
    struct RefusingLink : vellumora::testing::QuietSettingsLink
    {
        QCoro::Task<void> sendEnabledModules(QStringList) override
        {
            throw std::runtime_error("The modules could not be saved");
            // Never reached, but its presence makes the function a coroutine. The exception is
            // thus kept in the task and thrown where the task is awaited, not at the call.
            co_return;
        }
    };
    // Stored before the provider loads its settings, so that publishing has a switch to turn on
    // and reaches the refusing link.
    prefs_->setBool("allowLibraryCaching", false);
    ThemeProvider refusing(*prefs_, AppLocale{"en", "US"}, std::make_unique<RefusingLink>());
    awaitTask(refusing.loadSettings());
    ASSERT_FALSE(refusing.allowLibraryCaching());
    DiscoverController tab(DiscoverController::Deps{
        .directory = provider(),
        .cities = *cities_,
        .settings = refusing,
        .snackBars = snackBars_,
        .prompts = &prompts_,
        .push = {},
        .translate = [](const QString& key) { return key; },
        .language = [] { return QStringLiteral("en"); },
    });
    // Listing comes first and the switches after it. When the link refuses, the error is shown,
    // but the listing is not undone.
    awaitTask(tab.runPublish());
    EXPECT_EQ(snackBars_.kind(), "error");
    EXPECT_EQ(snackBars_.message(), "The modules could not be saved");
    EXPECT_TRUE(provider().isRegistered()) << "listed all the same";
    EXPECT_FALSE(refusing.allowLibraryCaching()) << "the store keeps what the core holds";
}

TEST_F(DiscoverUnlistedTest, APublishTheHubRefusesShowsTheProviderTextElseTheNetworkError)
{
    // The hub is gone: the core finds nothing where it was.
    awaitTask(native::setHubUrlFfi(QString("http://127.0.0.1:%1").arg(closedPort()).toStdString()));
    awaitTask(discover().runPublish());
    EXPECT_EQ(snackBars_.kind(), "error");
    // The expected message is worked out the way the tab chooses it: the text of the provider if
    // it has one, otherwise the general network error.
    const std::optional<QString> reason = provider().error();
    EXPECT_EQ(snackBars_.message(),
              reason && !reason->isEmpty() ? *reason : QString("error_network"));
    // The banner stays and the publishing mark is gone, so the user can press again.
    EXPECT_TRUE(discover().showPublishBanner());
    EXPECT_FALSE(discover().publishing());
}

TEST_F(DiscoverControllerTest, TheViewShowsBannersCardsAsPlainTextAndThePlaceChip)
{
    // A name and a description that hold markup, to show that text written by other libraries is
    // displayed as it stands.
    other("markup", 3, {{"display_name", "<b>Bold</b> Books"}, {"description", "<i>x</i>"}});
    discover().open();
    settle();
    discover().filterByLocation("FR", kLyon);
    settle();
    ViewScene scene(*settings_);
    QString error;
    auto window = scene.showElement("DiscoverView", controller_.get(),
                                    QUrl::fromLocalFile(cache_.filePath("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    // Gives the scene time to create and lay out its cards before they are searched for.
    QTest::qWait(150);
    QQuickItem* root = window->contentItem();
    EXPECT_EQ(ViewScene::findShown(root, "publishDirectoryBanner"), nullptr) << "we are listed";
    ASSERT_NE(ViewScene::findShown(root, "directoryFilterChip"), nullptr);
    ASSERT_NE(ViewScene::findShown(root, "discoverCard_relais-0"), nullptr);
    EXPECT_NE(ViewScene::findShown(root, "discoverFollowChip"), nullptr);

    // Clearing the filter loads at once, while the search waits for its pause. The 450 ms cover
    // that pause, so settle() then waits for the listing that the search brings.
    discover().clearFilter();
    discover().setSearchText("Bold");
    waitDiscoverMs(450);
    settle();
    QTest::qWait(100);
    QQuickItem* card = ViewScene::findShown(root, "discoverCard_markup");
    ASSERT_NE(card, nullptr);
    QQuickItem* name = ViewScene::findShown(card, "discoverCardName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "<b>Bold</b> Books");
    // Checking the text alone would not be enough: with another format the same string could be
    // drawn as bold type. Plain text shows the tags as characters.
    EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_EQ(ViewScene::findShown(root, "directoryFilterChip"), nullptr);
}
