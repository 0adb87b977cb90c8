// The city picker and the location label over a real city repository whose disk cache holds the
// sample files (so nothing is downloaded), and whose hub is a closed port.

#include "app/services/app_services_fixture.h"
#include "app/services/closed_port.h"
#include "app/support/build_paths.h"
#include "app/ui/support/quiet_view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"
#include "ui/frame/texts.h"
#include "ui/network/location/city_picker_controller.h"
#include "ui/network/location/location_label_controller.h"
#include "ui/theme/theme.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The pause is a coroutine timer driven through awaitTask, so the event loop keeps turning and the
// timers of the picker can fire meanwhile. A blocking sleep would hold them back.
void waitMs(int ms)
{
    // The duration goes in as a parameter because parameters are copied into the coroutine frame,
    // while a capture would live only as long as the lambda object.
    awaitTask([](int wait) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(wait));
    }(ms));
}

class CityPickerTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        ASSERT_TRUE(cache_.isValid());
        // Only FR and CA get a file in the cache directory. Any other country, such as the BE of
        // the tests below, has to be downloaded and fails.
        for (const QString code : {"FR", "CA"})
            ASSERT_TRUE(QFile::copy(vellumora::testing::sourcePath("tests/fixtures/cities/") +
                                        code + ".json",
                                    cache_.filePath(code + ".json")));
        // Nothing listens on this local port, so a download fails without leaving the machine.
        const QString offline = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        // The cache path is handed over as a callable that reads cache_ through this, so the
        // directory must exist for as long as the repository may ask for it.
        repository_ = std::make_unique<CityRepository>(
            std::make_shared<HubCityDataSource>([offline] { return offline; }),
            [this] { return cache_.path(); });
    }

    // The names come in the order of the results model, so an index into this list is also the
    // index that choose() takes.
    QStringList shown(CityPickerController& picker)
    {
        QStringList names;
        for (const auto& city : picker.results()->cities())
            names.append(city.name);
        return names;
    }

    // Declared before the repository, and so destroyed after it.
    QTemporaryDir cache_;
    std::unique_ptr<CityRepository> repository_;
};

} // namespace

TEST_F(CityPickerTest, OpensOnTheFirstCitiesAndSearchesOncePerPauseInTyping)
{
    // The country is given in lower case, yet its cities load and the city chosen at the end
    // reports "FR".
    CityPickerController picker(*repository_, "fr");
    EXPECT_TRUE(picker.loading());
    awaitTask(picker.start());
    EXPECT_FALSE(picker.loading());
    EXPECT_TRUE(picker.available());
    EXPECT_EQ(picker.results()->rowCount(), 20);
    EXPECT_EQ(shown(picker).first(), "Paris");
    EXPECT_EQ(picker.results()->data(picker.results()->index(1), CityResultsModel::SubtitleRole),
              "Rhône (69)");

    // Later counts are compared with this one, so the test does not depend on how many searches
    // the opening itself made.
    const int before = picker.searchCount();
    // Each letter restarts the pause. After the loop 120 ms have passed since the first letter but
    // only 40 ms since the last, and no search has run; 300 ms later there has been exactly one,
    // for "sai".
    for (const QString typed : {"s", "sa", "sai"}) {
        picker.setQuery(typed);
        waitMs(40);
    }
    EXPECT_EQ(picker.searchCount(), before) << "nothing while typing";
    waitMs(300);
    EXPECT_EQ(picker.searchCount(), before + 1);
    EXPECT_EQ(shown(picker),
              (QStringList{"Saint-Étienne", "Saint-Denis", "Saint-Brieuc", "Saint-Malo"}));

    // A search without matches sets empty() but leaves available() true, which keeps "nothing
    // found" apart from "no list for this country".
    picker.setQuery("zzz");
    waitMs(300);
    EXPECT_TRUE(picker.empty());
    EXPECT_TRUE(picker.available()) << "no match, not unavailable";

    // The result is a task that stays open until the user decides, so it is taken first and
    // awaited only after choose(). Clearing the query brings the first cities back, where index 1
    // is Lyon, just below Paris.
    auto result = picker.result();
    picker.setQuery("");
    waitMs(300);
    picker.choose(1);
    const auto chosen = awaitTask(std::move(result));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, "Lyon");
    EXPECT_EQ(chosen->countryCode, "FR");
}

TEST_F(CityPickerTest, AnUnreachableCountryIsUnavailableAndADismissalGivesNoCity)
{
    // BE has no cached file and the hub is out of reach, so start() still finishes, but with
    // nothing available.
    CityPickerController picker(*repository_, "BE");
    awaitTask(picker.start());
    EXPECT_FALSE(picker.available());
    EXPECT_FALSE(picker.loading());
    auto result = picker.result();
    // A dismissal completes the result too, with no city, so whoever waits on it is not left
    // hanging.
    picker.dismiss();
    EXPECT_EQ(awaitTask(std::move(result)), std::nullopt);
}

TEST_F(CityPickerTest, LocationLabelShowsTheCodeThenTheCityFoundOncePerChange)
{
    LocationLabelController label(*repository_);
    // The lookups value is a running total, since one label goes through all the cases. Their
    // order therefore matters: inserting a case that looks up a city raises the number in each
    // later one.
    struct Case
    {
        std::optional<QString> country;
        std::optional<std::int64_t> cityId;
        QString text;
        bool shown;
        int lookups;
    };
    // Without a country, or with an empty one, the label stays hidden even though a city id is
    // given. With a country but no city it shows the bare code. Neither needs a look-up.
    const Case cases[] = {
        {std::nullopt, 2996944, "", false, 0},
        {QString(""), 2996944, "", false, 0},
        {QString("FR"), std::nullopt, "FR", true, 0},
        {QString("FR"), 2996944, "FR · Lyon", true, 1},
        {QString("FR"), 2996944, "FR · Lyon", true, 1}, // same inputs: no new look-up
        {QString("FR"), 1, "FR", true, 2},              // not in the file
        {QString("CA"), 6077243, "CA · Montréal", true, 3},
        {QString("BE"), 2800866, "BE", true, 4}, // the country cannot be downloaded
    };
    for (const Case& c : cases) {
        label.setLocation(c.country, c.cityId);
        // The city name arrives asynchronously; reading the text before the label has settled
        // could still give the previous state.
        awaitTask(label.settled());
        EXPECT_EQ(label.text(), c.text) << c.text.toStdString();
        EXPECT_EQ(label.shown(), c.shown) << c.text.toStdString();
        EXPECT_EQ(label.lookups(), c.lookups) << c.text.toStdString();
    }
}

namespace {

class CityPickerSheetTest : public CityPickerTest
{
protected:
    void SetUp() override
    {
        CityPickerTest::SetUp();
        scene_ = std::make_unique<QuietViewScene>(prefs());
        QString error;
        // The Loader creates the sheet only while picker is set, and the sheet opens itself once
        // complete. A test thus shows the sheet by setting one property and removes it by setting
        // null.
        root_ = scene_->show(R"(
            width: 400; height: 700; visible: true
            property CityPickerController picker: null
            Loader {
                active: picker !== null
                sourceComponent: CityPickerSheet {
                    controller: picker
                    Component.onCompleted: open()
                }
            }
        )",
                             QUrl::fromLocalFile(path("Scene.qml")), {}, error);
        ASSERT_TRUE(root_) << error.toStdString();
    }
    void TearDown() override
    {
        // The scene was built over prefs(), so it goes before the base class tears its services
        // down.
        scene_.reset();
        CityPickerTest::TearDown();
    }
    std::unique_ptr<QuietViewScene> scene_;
    QQuickWindow* root_ = nullptr;
};

// Searches depth first and returns the first match, or null. It follows childItems(), the visual
// tree, because rows created by a view need not be QObject children of the window.
QQuickItem* findIn(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findIn(child, name))
            return found;
    return nullptr;
}

} // namespace

TEST_F(CityPickerSheetTest, ATappedRowEndsThePickerWithItsCity)
{
    CityPickerController picker(*repository_, "CA");
    auto result = picker.result();
    // Setting the property activates the Loader, so the sheet is already bound to the picker when
    // its first cities load.
    root_->setProperty("picker", QVariant::fromValue(&picker));
    awaitTask(picker.start());
    waitMs(300);
    auto* window = root_;
    ASSERT_TRUE(window);
    QQuickItem* row = findIn(window->contentItem(), "cityRow_2");
    ASSERT_TRUE(row) << "the rows are shown";
    // Emitting the signal of the row directly makes the tap independent of where the row lies and
    // of any running animation.
    QMetaObject::invokeMethod(row, "clicked");
    waitMs(300);
    const auto chosen = awaitTask(std::move(result));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, "Trois-Rivières");
    // The picker is a local while the scene lives until TearDown, so the sheet is detached here,
    // while its controller still exists.
    root_->setProperty("picker", QVariant::fromValue<QObject*>(nullptr));
}

#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/hub_directory_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/location/location_screen_controller.h"

namespace {

// The location page over a provider whose core is not loaded: every push fails, so the values
// chosen wait as pending values for the next start.
class LocationScreenTest : public CityPickerTest
{
protected:
    void SetUp() override
    {
        CityPickerTest::SetUp();
        // The storage is replaced before the AuthService below is created, so the test keeps its
        // values in memory.
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        settings_ = loadedQuietSettings(prefs());
        awaitTask(settings_->setCountry("fr"));
        api_ = std::make_unique<ApiService>(AuthService(), QString(), false);
        HubDirectoryDependencies deps;
        // City names are resolved by the same repository that feeds the picker, so both agree on
        // what an id means.
        deps.cityLookup = [this](std::int64_t id, std::optional<QString> country) {
            return repository_->lookupById(id, std::move(country));
        };
        directory_ =
            std::make_unique<HubDirectoryProvider>(*api_, FfiService::instance(), prefs(), deps);
        screen_ = std::make_unique<LocationScreenController>(*directory_, *repository_, *settings_,
                                                             snackBars_);
    }
    void TearDown() override
    {
        // Taken down in reverse order of construction: the screen was built over the directory,
        // and the directory over the api and the preferences.
        screen_.reset();
        directory_.reset();
        AuthService::resetForTests();
        CityPickerTest::TearDown();
    }

    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<HubDirectoryProvider> directory_;
    SnackBarHost snackBars_;
    std::unique_ptr<LocationScreenController> screen_;
};

} // namespace

TEST_F(LocationScreenTest, APickedCityBecomesTheLibrarysCityAndWaitsForTheHub)
{
    EXPECT_EQ(screen_->countryCode(), "FR");
    EXPECT_TRUE(screen_->canPickCity());
    EXPECT_FALSE(screen_->hasCity());
    // The task runs up to the point where it waits for a choice, so the picker is there as soon as
    // the call returns. Awaiting it here would wait for a choice nobody makes.
    auto picking = screen_->pickCity();
    ASSERT_NE(screen_->cityPicker(), nullptr);
    waitMs(300);
    screen_->cityPicker()->choose(1); // Lyon
    awaitTask(std::move(picking));
    EXPECT_EQ(screen_->cityPicker(), nullptr);
    EXPECT_TRUE(screen_->hasCity());
    // The choice is stored twice: as the local city, and as a pending value with its country for
    // the hub.
    EXPECT_EQ(prefs().getInt("hub_local_location_city_id"), 2996944);
    EXPECT_EQ(prefs().getString("hub_pending_location_city_id"), "2996944");
    EXPECT_EQ(prefs().getString("hub_pending_location_city_country"), "FR");
    awaitTask(screen_->label()->settled());
    EXPECT_EQ(screen_->label()->text(), "FR · Lyon");

    // Another country: the city goes, and its clearing waits too.
    awaitTask(screen_->applyCountry(" be "));
    // The typed country is trimmed and put in upper case before it is stored: " be " becomes "BE".
    EXPECT_EQ(settings_->country(), "BE");
    EXPECT_FALSE(screen_->hasCity());
    EXPECT_EQ(prefs().getString("hub_pending_location_city_id"), "");
    EXPECT_EQ(prefs().getString("hub_pending_location_country"), "BE");
    EXPECT_EQ(screen_->label()->text(), "BE");
}
