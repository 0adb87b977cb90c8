// The languages group over the real core and hub: the reading languages (never none), the
// interface language as the drop-down offers it, the country from its sheet (names in the
// interface language, flags, the hub registration) and the shared city.

#include "app/ui/settings/settings_groups_fixture.h"

#include "ui/network/location/country_picker_controller.h"
#include "ui/network/location/location_screen_controller.h"
#include "ui/settings/appearance/language_settings_controller.h"
#include "utils/locale/country_list.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Drives the language group's controller over the fixture's settings, directory provider, cities
// and snack bar. The tests change something through the group or the settings, then read it back
// through the group, from the stored settings and, for the country and the city, from the hub as a
// second library sees it. Calls that return a task are awaited, while plain calls such as a toggle
// or a choice return before their work is done, so their outcome is polled with waitFor.
class LanguageSettingsTest : public SettingsGroupsTest
{
protected:
    std::unique_ptr<LanguageSettingsController> open()
    {
        return std::make_unique<LanguageSettingsController>(*settings, provider(), *cities, snacks);
    }
    static QStringList selectedChips(const LanguageSettingsController& group)
    {
        QStringList tags;
        for (const QVariant& chip : group.readingChips())
            if (chip.toMap().value("selected").toBool())
                tags << chip.toMap().value("tag").toString();
        return tags;
    }
    // The sheet opened from the country row, once it shows.
    CountryPickerController* openCountrySheet(LanguageSettingsController& group)
    {
        // The call may return before the sheet exists, hence the wait. If it runs out, the result
        // is null, so a caller has to check the pointer before using it.
        group.openCountryPicker();
        waitFor([&] { return group.countryPicker() != nullptr; });
        return group.countryPicker();
    }
    // The node as other libraries list it in `country`, or null.
    nlohmann::json listedIn(OtherLibrary& reader, const char* country)
    {
        // The hub filters by country and only the first node is looked at, so a test should keep a
        // single library listed in the country it asks about. An empty list becomes a JSON null,
        // which callers test with is_null().
        const auto nodes =
            reader.get(std::string("/api/directory/nodes?country=") + country)["nodes"];
        return nodes.empty() ? nlohmann::json() : nodes[0];
    }
};

TEST_F(LanguageSettingsTest, ReadingLanguagesKeepAtLeastOneAndTheInterfaceLanguageIsOneOffered)
{
    awaitTask(settings->setUserLanguages({"fr"}));
    auto group = open();
    ASSERT_EQ(group->readingChips().size(), 30);
    // Pins the order of the chips as well as the name, which carries its region.
    EXPECT_EQ(group->readingChips()[6].toMap().value("name"), "Português (Brasil)");

    // French is the only reading language here, so this toggle would empty the list. The refusal
    // is seen only through the snack bar, which is why the test waits for it before checking that
    // nothing was stored.
    group->toggleReadingLanguage("fr", false);
    EXPECT_TRUE(waitFor([&] { return snacks.showing(); }));
    EXPECT_EQ(snacks.message(), tr("languages_min_one"));
    EXPECT_EQ(settings->userLanguages(), QStringList{"fr"}) << "nothing stored";
    EXPECT_EQ(selectedChips(*group), QStringList{"fr"});

    // German is added before French is removed. The other way round, the removal would meet the
    // refusal above.
    awaitTask(group->toggleReadingLanguageNow("de", true));
    awaitTask(group->toggleReadingLanguageNow("fr", false));
    EXPECT_EQ(settings->userLanguages(), QStringList{"de"});

    struct Case
    {
        AppLocale locale;
        const char* shown;
    };
    // A region that is not offered falls back to its language, so fr-CA gives fr. Portuguese is
    // offered only as pt-BR, so pt-PT does not match it and gets English, as does ja, which is not
    // offered at all.
    for (const Case& k : {Case{{"fr", "CA"}, "fr"}, Case{{"pt", "BR"}, "pt-BR"},
                          Case{{"pt", "PT"}, "en"}, Case{{"ja", {}}, "en"}}) {
        SCOPED_TRACE(k.shown);
        awaitTask(settings->setLocale(k.locale));
        EXPECT_EQ(group->uiLanguage(), k.shown);
        // The index must point at the same entry as the tag, or the drop-down would mark another
        // language than the one in use.
        EXPECT_EQ(group->uiLanguages()[group->uiLanguageIndex()].toMap().value("tag"), k.shown);
    }
    group->chooseUiLanguage("de");
    EXPECT_TRUE(waitFor([&] { return settings->localeTag() == "de"; }));
    EXPECT_EQ(settings->userLanguages(), QStringList{"de"}) << "reading languages unchanged";
}

TEST_F(LanguageSettingsTest, CountriesAreNamedInTheInterfaceLanguageWithTheirFlags)
{
    // Given in lower case on purpose: the look-up ignores the case of the code.
    EXPECT_EQ(CountryList::find("be", "fr")->name, "Belgique");
    EXPECT_EQ(CountryList::find("BE", "en")->name, "Belgium");
    EXPECT_EQ(CountryList::find("BE", "de")->name, "Belgien");
    // A flag is two regional indicator symbols, one for each letter: U+1F1E7 for B and U+1F1EA for
    // E. A digit has no such symbol, so B1 below gives an empty string.
    EXPECT_EQ(CountryList::flagOf("BE"), QString::fromUtf8("\U0001F1E7\U0001F1EA"));
    EXPECT_EQ(CountryList::flagOf("B1"), QString());
    EXPECT_FALSE(CountryList::find("ZZ", "en"));

    // A stored code the list does not have is shown bare, without a flag.
    awaitTask(settings->setCountry("ZZ"));
    auto group = open();
    EXPECT_EQ(group->countryName(), "ZZ");
    EXPECT_EQ(group->countryFlag(), QString());
}

TEST_F(LanguageSettingsTest, TheCountrySheetListsFavouritesFirstAndAChoiceReachesTheHub)
{
    // Set before the sheet opens, since the names and the queries below are French.
    french();
    registerOwn(true, "FR");
    auto reader = other("reader", 1);
    auto group = open();
    CountryPickerController* sheet = openCountrySheet(*group);
    ASSERT_NE(sheet, nullptr);
    const QStringList codes = sheet->shownCodes();
    // The four favourites fill rows 0 to 3, so row 4 is where the full list starts and carries the
    // first-of-all mark checked below.
    EXPECT_EQ(codes.mid(0, 4), (QStringList{"FR", "BE", "CH", "CA"}));
    EXPECT_GT(codes.size(), 240);
    EXPECT_EQ(sheet->data(sheet->index(1), CountryPickerController::NameRole), "Belgique");
    EXPECT_TRUE(sheet->data(sheet->index(4), CountryPickerController::FirstOfAllRole).toBool());

    // Accents and case do not count; a code typed whole finds its country.
    sheet->setQuery("all");
    // Matches the start of Allemagne, the French name, not the code.
    EXPECT_TRUE(sheet->shownCodes().contains("DE"));
    sheet->setQuery("ÉTATS");
    EXPECT_TRUE(sheet->shownCodes().contains("US"));
    sheet->setQuery("zzzz");
    EXPECT_TRUE(sheet->empty());
    sheet->setQuery("be");
    // The place matters as much as the match: the choice below goes by row in the filtered list,
    // so row 0 is Belgium only while this query stands.
    EXPECT_EQ(sheet->shownCodes().first(), "BE");

    sheet->choose(0);
    ASSERT_TRUE(waitFor([&] { return settings->country() == "BE"; }));
    EXPECT_EQ(group->countryName(), "Belgique");
    EXPECT_EQ(group->countryFlag(), CountryList::flagOf("BE"));
    // The hub hears of the change after the settings do, so its listing is polled.
    EXPECT_TRUE(waitFor([&] { return !listedIn(reader, "BE").is_null(); }))
        << "the registration carries the new country";
    // The sheet is gone after a choice, so the old pointer must not be used again; the next one is
    // fetched anew.
    EXPECT_EQ(group->countryPicker(), nullptr);

    // Dismissed: nothing changes.
    sheet = openCountrySheet(*group);
    sheet->dismiss();
    EXPECT_TRUE(waitFor([&] { return group->countryPicker() == nullptr; }));
    EXPECT_EQ(settings->country(), "BE");
}

TEST_F(LanguageSettingsTest, TheSharedCityIsLookedUpInTheCountryAndRemovedWithTheSwitch)
{
    registerOwn(true, "FR");
    auto reader = other("reader", 1);
    awaitTask(settings->setCountry("FR"));
    auto group = open();
    EXPECT_FALSE(group->shareCity());
    EXPECT_EQ(group->cityState(), "none");

    group->setShareCity(true);
    // The switch alone gives no city, so the test stores one and sends it to the hub itself, then
    // waits for the group's look-up to settle before reading the state.
    awaitTask(provider().setLocalCityId(kLyon, QStringLiteral("FR")));
    ASSERT_TRUE(awaitTask(provider().syncLocationCityId(kLyon, QStringLiteral("FR"))));
    awaitTask(group->citySettled());
    EXPECT_EQ(group->cityState(), "known");
    EXPECT_EQ(group->cityName(), "Lyon");
    EXPECT_EQ(group->cityRegion(), "Rhône (69)");
    EXPECT_EQ(listedIn(reader, "FR")["location_city_id"], kLyon);

    // Looked up in the country of the settings: a city of another country is not found.
    awaitTask(settings->setCountry("CA"));
    // A new country starts a new look-up; without this wait the state could still be that of the
    // previous one.
    awaitTask(group->citySettled());
    EXPECT_EQ(group->cityState(), "unknown");
    awaitTask(settings->setCountry("FR"));
    awaitTask(group->citySettled());
    // The stored city survived the change to Canada: back in France it is found without being
    // chosen again.
    EXPECT_EQ(group->cityState(), "known");

    // Off: the city goes, here and in the hub; on again asks for a city.
    group->setShareCity(false);
    EXPECT_TRUE(waitFor([&] { return !provider().localCityId(); }));
    EXPECT_TRUE(waitFor([&] { return listedIn(reader, "FR")["location_city_id"].is_null(); }));
    group->setShareCity(true);
    // Lyon is not restored, because switching off removed it rather than hiding it.
    EXPECT_EQ(group->cityState(), "none");
}

} // namespace
