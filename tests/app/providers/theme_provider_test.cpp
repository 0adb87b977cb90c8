/*
 * Checks what ThemeProvider makes of the stored preferences when it loads them, and what the first
 * launch adds. Tests fill prefs() directly, load a provider for a chosen system locale, and
 * compare its getters with the expected values and the store with what may or may not have been
 * written back. Loading has to come first: before it, a provider shows fixed defaults and ignores
 * both the store and the system locale. Several loads in one test share the store and so stand for
 * successive starts.
 */
#include "app/services/app_services_fixture.h"

#include "providers/theme_provider.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Uses the provider's constructor without a link, since loading and the first launch are judged by
// the getters, the store, the log and the signal alone.
class ThemeProviderTest : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
    }

    // Loads the settings as a start on a system with locale `system` would.
    std::unique_ptr<ThemeProvider> load(AppLocale system = {"en", "US"})
    {
        auto provider = std::make_unique<ThemeProvider>(prefs(), system);
        awaitTask(provider->loadSettings());
        return provider;
    }

    // Four characters out of 22 capital letters and the digits 2 to 9. I, L, O, U, 0 and 1 are
    // left out, so "AB23" passes and "AB10" does not. The pattern is static and compiled once,
    // which helps the loop of 200 tags.
    static bool isTag(const QString& text)
    {
        static const QRegularExpression form(QStringLiteral("^[ABCDEFGHJKMNPQRSTVWXYZ2-9]{4}$"));
        return form.match(text).hasMatch();
    }
};

// The system locale is French, yet the interface language is still "en": the constructor only
// takes the locale in, and loadSettings applies it. Tag and avatar are empty optionals until then.
TEST_F(ThemeProviderTest, ValuesBeforeLoading)
{
    const ThemeProvider p(prefs(), {"fr", "FR"});
    EXPECT_EQ(p.localeTag(), "en");
    EXPECT_TRUE(p.userLanguages().isEmpty());
    EXPECT_TRUE(p.country().isEmpty());
    EXPECT_FALSE(p.libraryTag().has_value());
    EXPECT_FALSE(p.avatarConfig().has_value());
    EXPECT_TRUE(p.canLendBooks());
    EXPECT_TRUE(p.allowPrivateBooks());
    EXPECT_TRUE(p.speechToTextEnabled());
    EXPECT_EQ(p.bannerColor(), 0xFF2196F3);
    EXPECT_DOUBLE_EQ(p.textScaleFactor(), 1.05);
    EXPECT_EQ(p.peerCoverCacheCapMb(), 100);
    EXPECT_TRUE(prefs().keys().isEmpty()) << "construction writes nothing";
}

TEST_F(ThemeProviderTest, LoadingAnEmptyStore)
{
    // A locale with a language but no region, so the country has to be derived from the language.
    // Built by hand instead of through load() so that the spy can be attached before loading.
    auto p = std::make_unique<ThemeProvider>(prefs(), AppLocale{"fr", ""});
    QSignalSpy changed(p.get(), &ThemeProvider::changed);
    awaitTask(p->loadSettings());
    EXPECT_EQ(changed.count(), 1);

    EXPECT_FALSE(p->isSetupComplete());
    EXPECT_EQ(p->themeStyle(), "default");
    EXPECT_EQ(p->currency(), "EUR");
    EXPECT_EQ(p->localeTag(), "fr");
    EXPECT_EQ(p->userLanguages(), QStringList{"fr"});
    EXPECT_EQ(p->country(), "FR") << "no system region";
    EXPECT_TRUE(p->remoteReachableEnabled());
    EXPECT_FALSE(p->networkDiscoveryEnabled());
    EXPECT_FALSE(p->collectionsEnabled());
    EXPECT_TRUE(p->gamesEnabled());
    EXPECT_FALSE(p->inventoryStatusesEnabled());
    ASSERT_TRUE(p->avatarConfig().has_value());
    EXPECT_EQ(p->avatarConfig()->toJson(), AvatarConfig::defaultConfig().toJson());

    ASSERT_TRUE(p->libraryTag().has_value());
    EXPECT_TRUE(isTag(*p->libraryTag()));
    EXPECT_EQ(p->libraryName(), "Ma bibliothèque #" + *p->libraryTag());

    // Written: country, tag and name; not the language, the reading languages or the avatar.
    const PreferenceStore stored = reopened();
    // Read through a store opened anew, so the values must really have been saved and not just be
    // held by the first store object.
    EXPECT_EQ(stored.getString("country"), "FR");
    EXPECT_EQ(stored.getString("libraryTag"), p->libraryTag());
    EXPECT_EQ(stored.getString("libraryName"), p->libraryName());
    EXPECT_FALSE(stored.contains("languageCode"));
    EXPECT_FALSE(stored.contains("userLanguages"));
    EXPECT_FALSE(stored.contains("avatarConfig"));
}

// The system locale decides only as long as no language is stored, and the choice is not written
// back, so a later change of the system locale still takes effect.
TEST_F(ThemeProviderTest, UiLocaleFromTheSystemWhenNoneIsStored)
{
    struct Case
    {
        AppLocale system;
        const char* locale;
        QStringList readingLanguages;
    };
    // Regions fall away from the reading languages where they do not matter: fr-CA gives "fr", but
    // pt-BR stays whole. Japanese has no translations, so the interface uses "en" and the reading
    // languages become "en" followed by "ja".
    const std::vector<Case> cases{
        {{"fr", "CA"}, "fr-CA", {"fr"}},
        {{"pt", "BR"}, "pt-BR", {"pt-BR"}},
        {{"ja", "JP"}, "en", {"en", "ja"}},
        {{"de", "AT"}, "de-AT", {"de"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        prefs().clear();
        const auto p = load(c.system);
        EXPECT_EQ(p->localeTag(), c.locale);
        EXPECT_EQ(p->userLanguages(), c.readingLanguages);
        EXPECT_FALSE(prefs().contains("languageCode"));
        EXPECT_EQ(prefs().getString("country"), c.system.regionCode);
    }
}

// The country and its currency come from the system's locale, or from where its language is
// spoken when it names no country; a stored choice stays.
TEST_F(ThemeProviderTest, CountryAndCurrencyFollowTheSystemLocale)
{
    const struct
    {
        AppLocale system;
        const char* country;
        const char* currency;
    } cases[] = {
        {{"en", "US"}, "US", "USD"}, {{"en", "GB"}, "GB", "GBP"}, {{"en", ""}, "US", "USD"},
        {{"fr", ""}, "FR", "EUR"},   {{"de", "CH"}, "CH", "CHF"}, {{"tr", "TR"}, "TR", "TRY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        prefs().clear();
        const auto p = load(c.system);
        EXPECT_EQ(p->country(), c.country);
        EXPECT_EQ(p->currency(), c.currency);
    }
    // Both values contradict the system locale used next, which alone would give US and USD, so
    // the result can only come from the store.
    prefs().setString("country", "BE");
    prefs().setString("currency", "EUR");
    const auto stored = load({"en", "US"});
    EXPECT_EQ(stored->country(), "BE");
    EXPECT_EQ(stored->currency(), "EUR");
}

// An unsupported stored language is replaced in the store too, not just for the session. A
// supported one in an unusual spelling is understood but left as it was written.
TEST_F(ThemeProviderTest, StoredLanguageWithoutTranslationsFallsBackToEnglishForGood)
{
    prefs().setString("languageCode", "ja");
    const auto p = load({"fr", "FR"});
    EXPECT_EQ(p->localeTag(), "en");
    EXPECT_EQ(prefs().getString("languageCode"), "en");
    // The reading languages were derived before the fallback.
    EXPECT_EQ(p->userLanguages(), (QStringList{"ja", "fr"}));

    prefs().setString("languageCode", "pt_br");
    // "pt_br" is read as "pt-BR": underscore and lower case are accepted when the tag is matched.
    EXPECT_EQ(load()->localeTag(), "pt-BR");
    EXPECT_EQ(prefs().getString("languageCode"), "pt_br") << "a supported tag is not rewritten";
}

TEST_F(ThemeProviderTest, ReadingLanguages)
{
    struct Case
    {
        const char* stored;
        QStringList expected;
        // Tells an empty list from an unreadable one. Both lead to derived languages, but only the
        // unreadable one is logged.
        bool logged;
    };
    // In the second case en-GB shortens to "en", so the later "en" is a duplicate and is dropped,
    // while pt-BR and zh-HK keep their regions. The last four cases give no usable list and fall
    // back to "de", taken from the stored interface language de-CH and not from the French system.
    const std::vector<Case> cases{
        {R"(["fr-FR", "fr"])", {"fr"}, false},
        {R"(["en-GB", "pt-BR", "zh-HK", "en"])", {"en", "pt-BR", "zh-HK"}, false},
        {R"([])", {"de"}, false},
        {"not json", {"de"}, true},
        {R"({"fr": 1})", {"de"}, true},
        {R"([1, 2])", {"de"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().setString("languageCode", "de-CH");
        prefs().setString("userLanguages", c.stored);
        LogCapture log;
        EXPECT_EQ(load({"fr", "FR"})->userLanguages(), c.expected);
        EXPECT_EQ(log.count("Error loading userLanguages: "), c.logged ? 1 : 0);
        EXPECT_EQ(prefs().getString("userLanguages"), c.stored) << "never rewritten on load";
    }
}

// With commerce on, lending, private books and speech input default to off. The rule fills in only
// for keys that are absent, which the later parts check in both directions.
TEST_F(ThemeProviderTest, CommerceChangesTheDefaultsOfThreeSwitches)
{
    prefs().setBool("commerceEnabled", true);
    auto p = load();
    EXPECT_TRUE(p->commerceEnabled());
    EXPECT_FALSE(p->canLendBooks());
    EXPECT_FALSE(p->allowPrivateBooks());
    EXPECT_FALSE(p->speechToTextEnabled());

    // A stored value wins over the rule, either way.
    prefs().setBool("canLendBooks", true);
    prefs().setBool("speechToTextEnabled", true);
    // Only the private books key is still absent, so it alone follows the rule while the other two
    // take their stored values.
    p = load();
    EXPECT_TRUE(p->canLendBooks());
    EXPECT_FALSE(p->allowPrivateBooks());
    EXPECT_TRUE(p->speechToTextEnabled());

    prefs().clear();
    // Commerce is absent now and the defaults would be on; the stored false still wins for its own
    // switch and leaves lending untouched.
    prefs().setBool("allowPrivateBooks", false);
    p = load();
    EXPECT_TRUE(p->canLendBooks());
    EXPECT_FALSE(p->allowPrivateBooks());
}

TEST_F(ThemeProviderTest, InventoryStatusesFollowTheProfileType)
{
    // The match is exact, so "Librarian" with a capital counts as an unknown profile and gives
    // false.
    const std::vector<std::pair<const char*, bool>> cases{
        {"librarian", true}, {"professional", true}, {"reader", false}, {"Librarian", false}};
    for (const auto& [profile, expected] : cases) {
        prefs().setString("profileType", profile);
        EXPECT_EQ(load()->inventoryStatusesEnabled(), expected) << profile;
    }
    // A stored switch takes precedence over the profile type, which alone would give true here.
    prefs().setBool("inventoryStatusesEnabled", false);
    prefs().setString("profileType", "librarian");
    EXPECT_FALSE(load()->inventoryStatusesEnabled());
}

TEST_F(ThemeProviderTest, PeerCoverCacheCapOutsideTheAllowedSetLoadsAsDefault)
{
    // Pairs of stored and loaded sizes. Only 50, 100, 200 and 500 are accepted; 300 is not rounded
    // to a neighbour but becomes 100, as do zero, negative and very large values.
    const std::vector<std::pair<qint64, int>> cases{{50, 50},   {100, 100}, {200, 200},
                                                    {500, 500}, {300, 100}, {0, 100},
                                                    {-50, 100}, {5000, 100}};
    for (const auto& [stored, loaded] : cases) {
        prefs().setInt("peerCoverCacheCapMb", stored);
        EXPECT_EQ(load()->peerCoverCacheCapMb(), loaded) << stored;
    }
}

TEST_F(ThemeProviderTest, StoredValuesLoad)
{
    // Does not fit a signed 32-bit integer, so the colour has to pass through the store as a wider
    // one without turning negative.
    prefs().setInt("bannerColor", 0xFF112233);
    prefs().setBool("isSetupComplete", true);
    prefs().setString("themeStyle", "neon");   // not validated
    prefs().setDouble("textScaleFactor", 2.0); // clamped by the setter only
    prefs().setString("currency", "CHF");
    prefs().setString("country", "be");
    prefs().setBool("carousel_hidden_own_lib", true);
    prefs().setBool("networkDiscoveryEnabled", true);
    prefs().setBool("bottomNavEnabled", false);
    prefs().setString("avatarConfig", R"({"style":"bottts","seed":"s"})");
    const auto p = load();
    EXPECT_EQ(p->bannerColor(), 0xFF112233);
    EXPECT_TRUE(p->isSetupComplete());
    EXPECT_EQ(p->themeStyle(), "neon");
    EXPECT_DOUBLE_EQ(p->textScaleFactor(), 2.0);
    EXPECT_EQ(p->currency(), "CHF");
    EXPECT_EQ(p->country(), "be") << "taken as stored";
    EXPECT_TRUE(p->carouselHiddenOwnLib());
    EXPECT_FALSE(p->carouselHiddenPeerLib());
    EXPECT_TRUE(p->networkDiscoveryEnabled());
    EXPECT_FALSE(p->bottomNavEnabled());
    ASSERT_TRUE(p->avatarConfig().has_value());
    EXPECT_EQ(p->avatarConfig()->style(), "bottts");
    EXPECT_EQ(p->avatarConfig()->seed(), "s");

    // A banner colour of another type keeps the default instead of failing the load.
    prefs().setString("bannerColor", "blue");
    // An unreadable colour is replaced by the default. Other keys are stricter: a text under
    // isSetupComplete makes the whole load throw.
    EXPECT_EQ(load()->bannerColor(), 0xFF2196F3);
}

TEST_F(ThemeProviderTest, UndecodableAvatarIsLoggedAndLeftEmpty)
{
    // Three ways to fail: broken JSON, JSON that is not an object, and an object whose field has
    // the wrong type. The avatar stays empty in all three, whereas an absent key gives the default
    // avatar.
    for (const char* stored : {"{", "[1]", R"({"style": 3})"}) {
        prefs().setString("avatarConfig", stored);
        LogCapture log;
        EXPECT_FALSE(load()->avatarConfig().has_value()) << stored;
        EXPECT_EQ(log.count("Error loading avatar config: "), 1) << stored;
    }
}

TEST_F(ThemeProviderTest, AStoredValueOfTheWrongTypeFailsTheLoad)
{
    prefs().setString("isSetupComplete", "yes");
    ThemeProvider p(prefs(), {"en", "US"});
    // The error leaves through the awaited task, so the caller has to expect loadSettings to
    // throw.
    EXPECT_THROW(awaitTask(p.loadSettings()), PreferenceTypeError);
}

TEST_F(ThemeProviderTest, LibraryTagIsGeneratedOnceAndAnyStoredFormIsKept)
{
    const auto first = load();
    ASSERT_TRUE(first->libraryTag().has_value());
    EXPECT_EQ(load()->libraryTag(), first->libraryTag());

    // Does not match the form of generated tags but is kept, so a stored tag is not validated.
    prefs().setString("libraryTag", "odd-tag");
    EXPECT_EQ(load()->libraryTag(), "odd-tag");

    // Tags are random, so a single one would prove little about the form.
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(isTag(ThemeProvider::generateTag()));
    }
}

TEST_F(ThemeProviderTest, LibraryNameRules)
{
    // A fixed tag makes the expected names exact.
    prefs().setString("libraryTag", "AB23");
    struct Case
    {
        // An absent name and an empty one are separate cases, hence the optional.
        std::optional<QString> stored;
        bool customized;
        QString loaded;
        bool rewritten;
    };
    // The bare default "My Library" gets the tag appended unless it is marked as the user's own.
    // An empty or absent name is built anew, the absent one even when marked. Any other name
    // stays, although it is not marked.
    const std::vector<Case> cases{
        {QStringLiteral("My Library"), false, "My Library #AB23", true},
        {QStringLiteral("My Library"), true, "My Library", false},
        {QString(), false, "My Library #AB23", true},
        {std::nullopt, true, "My Library #AB23", true},
        {QStringLiteral("Chez Anna"), false, "Chez Anna", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>").toStdString());
        // Removes just the name left by the previous case; clearing the store would also lose the
        // fixed tag.
        prefs().remove("libraryName");
        if (c.stored) {
            prefs().setString("libraryName", *c.stored);
        }
        prefs().setBool("libraryNameCustomized", c.customized);
        const auto p = load();
        EXPECT_EQ(p->libraryName(), c.loaded);
        EXPECT_EQ(p->libraryNameCustomized(), c.customized);
        // Where no rewrite is expected, the store must hold exactly what the case put there.
        EXPECT_EQ(prefs().getString("libraryName"),
                  c.rewritten ? std::optional<QString>(c.loaded) : c.stored);
    }
}

TEST_F(ThemeProviderTest, DefaultLibraryNameFollowsTheUiLanguage)
{
    prefs().setString("libraryTag", "XY45");
    prefs().setString("languageCode", "de");
    auto p = load();
    EXPECT_EQ(p->buildDefaultLibraryName(), "Meine Bibliothek #XY45");
    // A device name selects another wording, which is translated as well, and the tag is appended
    // in the same way.
    EXPECT_EQ(p->buildDefaultLibraryName("Annas PC"), "Bibliothek von Annas PC #XY45");

    // Only the language code counts: there is no file for bare "pt", so English is used.
    prefs().setString("languageCode", "pt-BR");
    p = load();
    EXPECT_EQ(p->buildDefaultLibraryName(), "My Library #XY45");

    // Without a tag nothing is appended.
    const ThemeProvider unloaded(prefs(), {"en", "US"});
    // The store does hold a tag at this point, but this provider has not loaded it, so the name is
    // built without one.
    EXPECT_EQ(unloaded.buildDefaultLibraryName("Box"), "Box's Library");
    EXPECT_EQ(unloaded.libraryName(), "My Library") << "never empty";
}

TEST_F(ThemeProviderTest, FirstLaunchDefaults)
{
    struct Case
    {
        AppLocale system;
        const char* language;
    };
    // First launch stores the language without its region: fr-CA becomes "fr". For pt-BR that
    // leaves "pt", which has no translations, so the result is "en", although loading alone would
    // have given pt-BR.
    for (const Case& c : std::vector<Case>{{{"fr", "CA"}, "fr"},
                                           {{"pt", "BR"}, "en"},
                                           {{"tr", "TR"}, "tr"},
                                           {{"ja", ""}, "en"}}) {
        SCOPED_TRACE(c.language);
        prefs().clear();
        auto p = load(c.system);
        // Attached after loading, so the single signal expected below belongs to
        // initializeDefaults.
        QSignalSpy changed(p.get(), &ThemeProvider::changed);
        LogCapture log;
        awaitTask(p->initializeDefaults());

        EXPECT_EQ(p->localeTag(), c.language);
        EXPECT_EQ(prefs().getString("languageCode"), c.language);
        EXPECT_TRUE(p->isSetupComplete());
        EXPECT_EQ(prefs().getBool("isSetupComplete"), true);
        ASSERT_TRUE(p->avatarConfig().has_value());
        EXPECT_EQ(p->avatarConfig()->toJson(), AvatarConfig::defaultConfig().toJson());
        // Loading only sets the default avatar in memory; the first launch is what writes it to
        // the store.
        EXPECT_EQ(nlohmann::ordered_json::parse(prefs().getString("avatarConfig")->toStdString()),
                  AvatarConfig::defaultConfig().toJson());
        EXPECT_EQ(p->libraryName(), prefs().getString("libraryName"));
        EXPECT_EQ(log.count("✅ ThemeProvider: Initialized defaults (setup skipped)"), 1);
        EXPECT_EQ(changed.count(), 1);
    }
}

TEST_F(ThemeProviderTest, FirstLaunchRebuildsTheLegacyNameEvenWhenCustomized)
{
    prefs().setString("libraryTag", "QQ77");
    prefs().setString("libraryName", "My Library");
    prefs().setBool("libraryNameCustomized", true);
    auto p = load({"es", "ES"});
    // Loading respects the mark and keeps the bare name, so the rename below is the work of
    // initializeDefaults alone.
    ASSERT_EQ(p->libraryName(), "My Library");
    awaitTask(p->initializeDefaults());
    EXPECT_EQ(p->libraryName(), "Mi biblioteca #QQ77");
    EXPECT_EQ(prefs().getString("libraryName"), "Mi biblioteca #QQ77");
}

TEST_F(ThemeProviderTest, FirstLaunchDefaultsRunOnlyOnce)
{
    // This flag is what stops the defaults: with it set, the call changes neither language nor
    // store and emits no signal, even though the system is French and the stored language Italian.
    prefs().setBool("isSetupComplete", true);
    prefs().setString("languageCode", "it");
    auto p = load({"fr", "FR"});
    QSignalSpy changed(p.get(), &ThemeProvider::changed);
    awaitTask(p->initializeDefaults());
    EXPECT_EQ(p->localeTag(), "it");
    EXPECT_EQ(prefs().getString("languageCode"), "it");
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(ThemeProviderTest, MarkingTheNameCustomizedWritesWithoutNotifying)
{
    auto p = load();
    QSignalSpy changed(p.get(), &ThemeProvider::changed);
    awaitTask(p->markLibraryNameCustomized());
    EXPECT_TRUE(p->libraryNameCustomized());
    // Checked on a store opened anew, since with no signal sent the saved value is the lasting
    // effect of the call.
    EXPECT_EQ(reopened().getBool("libraryNameCustomized"), true);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
