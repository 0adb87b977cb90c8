/*
 * Fills the settings held in memory from the preference store and chooses a default for each one
 * that is missing. The load runs in a fixed order because later steps use earlier results: the
 * locale feeds the reading languages and the library name, the country feeds the currency, and the
 * tag ends up in the name. Some defaults are written back at once (country, library tag, library
 * name), while others, such as the currency and the switches, are worked out again on each load.
 * First-launch setup reuses the same tag and name helpers and depends on the setup flag having
 * been loaded first.
 */
#include "providers/theme_provider.h"

#include "providers/core_settings_link.h"
#include "providers/theme_provider_keys.h"
#include "services/preference_store.h"
#include "services/translation_service.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace vellumora {

using namespace settings_keys;

namespace {

using Json = nlohmann::ordered_json;

// Decodes the stored reading languages: a JSON list of texts.
QStringList decodeLanguageList(const QString& text)
{
    // Malformed text makes parse throw, and an element that is not a string makes get throw, so
    // one bad item rejects the whole list. The caller catches both as std::exception.
    const auto document = Json::parse(text.toStdString());
    if (!document.is_array()) {
        throw std::invalid_argument("not a JSON list");
    }
    QStringList tags;
    for (const auto& item : document) {
        tags.append(QString::fromStdString(item.get<std::string>()));
    }
    return tags;
}

// The country of the system's locale; without one, the country its language is mostly spoken
// in ("en" the United States), and France for a language the toolkit places nowhere.
QString defaultCountry(const AppLocale& system)
{
    if (!system.regionCode.isEmpty())
        return system.regionCode.toUpper();
    const QLocale::Territory territory = QLocale(system.languageCode).territory();
    if (territory == QLocale::AnyTerritory)
        return QStringLiteral("FR");
    return QLocale::territoryToCode(territory);
}

// The currency of a country ("US": "USD"); euros for a country the toolkit does not know.
QString defaultCurrency(const QString& country)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(country);
    // Without this test an unknown code would match the locales of every country, and the first of
    // them would supply an unrelated currency.
    if (territory != QLocale::AnyTerritory) {
        const QList<QLocale> spoken =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, territory);
        if (!spoken.isEmpty()) {
            // The currency belongs to the country rather than the language, so the first matching
            // locale is enough. CurrencyIsoCode asks for "USD" instead of "$".
            const QString code = spoken.first().currencySymbol(QLocale::CurrencyIsoCode);
            if (!code.isEmpty())
                return code;
        }
    }
    return QStringLiteral("EUR");
}

} // namespace

ThemeProvider::ThemeProvider(PreferenceStore& prefs, AppLocale system, QObject* parent)
    : ThemeProvider(prefs, std::move(system), std::make_unique<CoreSettingsLink>(), parent)
{
}

// The other constructors end here. Nothing is read from the store yet, so the getters answer the
// header's initial values until loadSettings() runs.
ThemeProvider::ThemeProvider(PreferenceStore& prefs, AppLocale system,
                             std::unique_ptr<SettingsLink> link, QObject* parent)
    : QObject(parent), prefs_(prefs), systemLocale_(std::move(system)), link_(std::move(link))
{
}

ThemeProvider::ThemeProvider(QObject* parent)
    : ThemeProvider(PreferenceStore::instance(), systemLocale(), parent)
{
}

// Defined here because the header only forward-declares SettingsLink, and the unique_ptr needs the
// complete type to delete it.
ThemeProvider::~ThemeProvider() = default;

QCoro::Task<void> ThemeProvider::loadSettings()
{
    if (const auto stored = prefs_.get(kBannerColor)) {
        // A missing value, or one stored with another type, leaves the current colour unchanged.
        if (const qint64* colour = std::get_if<qint64>(&*stored)) {
            bannerColor_ = *colour;
        }
    }
    isSetupComplete_ = prefs_.getBool(kIsSetupComplete).value_or(false);
    themeStyle_ = prefs_.getString(kThemeStyle).value_or(QStringLiteral("default"));
    textScaleFactor_ = prefs_.getDouble(kTextScaleFactor).value_or(1.05);

    loadLocale();
    // Runs before enforceUiLocale() on purpose of order: a stored language without a translation
    // can still become the default reading language, although the interface then switches to
    // English.
    loadUserLanguages();

    enforceUiLocale();

    loadCountryAndCurrency();

    loadSwitches();
    loadAvatarConfig();
    // Must come before the name is built, because buildDefaultLibraryName() appends the tag only
    // if it is already set.
    ensureLibraryTag();
    libraryNameCustomized_ = prefs_.getBool(kLibraryNameCustomized).value_or(false);

    const QString storedName = prefs_.getString(kLibraryName).value_or(QString());
    // The old default is replaced only while the user has not claimed it: a stored "My Library"
    // with the flag off gets a new default name, and with the flag on it stays.
    const bool legacyDefault =
        storedName == QLatin1String(kLegacyDefaultLibraryName) && !libraryNameCustomized_;
    if (!storedName.isEmpty() && !legacyDefault) {
        libraryName_ = storedName;
    } else {
        libraryName_ = buildDefaultLibraryName();
        // Once written, the name is read back on later loads, so changing the UI language does not
        // rename the library.
        prefs_.setString(kLibraryName, libraryName_);
    }

    emit changed();
    co_return;
}

// Outside the coroutine above: g++ 12 destroys some temporaries of a coroutine's statements
// twice, and these texts are shared with the store.
void ThemeProvider::loadCountryAndCurrency()
{
    if (const auto country = prefs_.getString(kCountry)) {
        country_ = *country;
    } else {
        country_ = defaultCountry(systemLocale_);
        prefs_.setString(kCountry, country_);
    }
    // Unlike the country, a derived currency is not written. While none is stored, each load
    // follows the country: "US" gives "USD".
    if (const auto currency = prefs_.getString(kCurrency))
        currency_ = *currency;
    else
        currency_ = defaultCurrency(country_);
}

// Only a stored code can fail this test, since loadLocale() accepts the system locale only after
// the same check.
void ThemeProvider::enforceUiLocale()
{
    // A UI language without a translation file falls back to English for good.
    if (!isUiLanguage(locale_)) {
        locale_ = AppLocale{QStringLiteral("en"), {}};
        prefs_.setString(kLanguageCode, QStringLiteral("en"));
    }
}

void ThemeProvider::loadLocale()
{
    if (const auto code = prefs_.getString(kLanguageCode)) {
        locale_ = parseLocaleTag(*code);
    } else if (isUiLanguage(systemLocale_)) {
        // Not written to the store, so the interface keeps following the system's language until a
        // code is stored.
        locale_ = systemLocale_;
    } else {
        locale_ = AppLocale{QStringLiteral("en"), {}};
    }
}

void ThemeProvider::loadUserLanguages()
{
    const QString uiTag = normalizeToKnownLanguage(localeToTag(locale_));
    const auto stored = prefs_.getString(kUserLanguages);
    if (!stored) {
        // The interface language comes first, then the system's; if both normalize to the same
        // tag, one entry remains. The result is not stored.
        userLanguages_ =
            withoutDuplicates({uiTag, normalizeToKnownLanguage(localeToTag(systemLocale_))});
        return;
    }
    try {
        QStringList tags = decodeLanguageList(*stored);
        if (tags.isEmpty()) {
            userLanguages_ = {uiTag};
            return;
        }
        for (QString& tag : tags) {
            // Normalizing has to precede the removal of duplicates, because two different stored
            // spellings may become the same tag.
            tag = normalizeToKnownLanguage(tag);
        }
        userLanguages_ = withoutDuplicates(tags);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error loading userLanguages: ") +
                                  QString::fromUtf8(e.what());
        // Only the list in memory falls back; the unreadable text stays in the store.
        userLanguages_ = {uiTag};
    }
}

// Ties each preference key to its member, so loading and key lookup share one table. The keys are
// the names under which users' choices are already stored: changing one makes the old choice
// unreadable. A switch left out of the table is not loaded by the loop in loadSwitches(), and
// keyOf() answers an empty string for it. The array is static, so the returned span stays valid.
std::span<const ThemeProvider::SwitchKey> ThemeProvider::switchKeys()
{
    static const SwitchKey keys[] = {
        {"canBorrowBooks", &Switches::canBorrowBooks},
        {"canLendBooks", &Switches::canLendBooks},
        {"inventoryStatusesEnabled", &Switches::inventoryStatusesEnabled},
        {"allowPrivateBooks", &Switches::allowPrivateBooks},
        {"commerceEnabled", &Switches::commerceEnabled},
        {"networkDiscoveryEnabled", &Switches::networkDiscoveryEnabled},
        {"autoBackupEnabled", &Switches::autoBackupEnabled},
        {"peerOfflineCachingEnabled", &Switches::peerOfflineCachingEnabled},
        {"allowLibraryCaching", &Switches::allowLibraryCaching},
        {"peerCoverDisplayEnabled", &Switches::peerCoverDisplayEnabled},
        {"remoteReachableEnabled", &Switches::remoteReachableEnabled},
        {"connectionValidationEnabled", &Switches::connectionValidationEnabled},
        {"autoApproveLoanRequests", &Switches::autoApproveLoanRequests},
        {"networkGamificationEnabled", &Switches::networkGamificationEnabled},
        {"shareGamificationStats", &Switches::shareGamificationStats},
        {"carousel_hidden_own_lib", &Switches::carouselHiddenOwnLib},
        {"carousel_hidden_peer_lib", &Switches::carouselHiddenPeerLib},
        {"showViewCount", &Switches::showViewCount},
        {"collectionsEnabled", &Switches::collectionsEnabled},
        {"groupByCollections", &Switches::groupByCollections},
        {"quotesEnabled", &Switches::quotesEnabled},
        {"digitalFormatsEnabled", &Switches::digitalFormatsEnabled},
        {"audioEnabled", &Switches::audioEnabled},
        {"mcpEnabled", &Switches::mcpEnabled},
        {"gamesEnabled", &Switches::gamesEnabled},
        {"memoryGameEnabled", &Switches::memoryGameEnabled},
        {"slidingPuzzleEnabled", &Switches::slidingPuzzleEnabled},
        {"hangmanEnabled", &Switches::hangmanEnabled},
        {"operationLogViewerEnabled", &Switches::operationLogViewerEnabled},
        {"speechToTextEnabled", &Switches::speechToTextEnabled},
        {"syncSafetyEnabled", &Switches::syncSafetyEnabled},
        {"bottomNavEnabled", &Switches::bottomNavEnabled},
        {"notificationsEnabled", &Switches::notificationsEnabled},
        {"notifConnectionsEnabled", &Switches::notifConnectionsEnabled},
        {"notifLoansEnabled", &Switches::notifLoansEnabled},
        {"notifDiscoveriesEnabled", &Switches::notifDiscoveriesEnabled},
        {"gamificationEnabled", &Switches::gamificationEnabled},
    };
    return keys;
}

QString ThemeProvider::keyOf(bool Switches::*member)
{
    for (const auto& [key, candidate] : switchKeys()) {
        if (candidate == member)
            return QString::fromLatin1(key);
    }
    return {};
}

void ThemeProvider::loadSwitches()
{
    // Switches whose default depends on other settings are read below.
    static const bool Switches::*const dependent[] = {
        &Switches::commerceEnabled, &Switches::canLendBooks, &Switches::allowPrivateBooks,
        &Switches::speechToTextEnabled, &Switches::inventoryStatusesEnabled};
    // Defaults come from a fresh object, not from switches_, so loading again does not mistake a
    // current value for the default.
    const Switches defaults;
    for (const auto& [key, member] : switchKeys()) {
        if (std::find(std::begin(dependent), std::end(dependent), member) != std::end(dependent))
            continue;
        switches_.*member = prefs_.getBool(QString::fromLatin1(key)).value_or(defaults.*member);
    }

    // A bookseller's library lends nothing, keeps no private books and needs no dictation,
    // unless the user chose otherwise.
    const bool commerce = prefs_.getBool(kCommerceEnabled).value_or(false);
    switches_.commerceEnabled = commerce;
    // A stored choice wins; commerce only decides when the key is missing. With commerce on and
    // nothing stored, lending is off; with a stored true it stays on.
    switches_.canLendBooks = prefs_.getBool(QStringLiteral("canLendBooks")).value_or(!commerce);
    switches_.allowPrivateBooks =
        prefs_.getBool(QStringLiteral("allowPrivateBooks")).value_or(!commerce);
    switches_.speechToTextEnabled =
        prefs_.getBool(QStringLiteral("speechToTextEnabled")).value_or(!commerce);

    const QString profileType = prefs_.getString(kProfileType).value_or(QString());
    const bool libraryProfile =
        profileType == QLatin1String("librarian") || profileType == QLatin1String("professional");
    // Defaults to on for the two profile types above, and to off for any other type or none.
    switches_.inventoryStatusesEnabled =
        prefs_.getBool(QStringLiteral("inventoryStatusesEnabled")).value_or(libraryProfile);

    const qint64 cap = prefs_.getInt(kPeerCoverCacheCapMb).value_or(100);
    // The value is checked at 64 bits before it is narrowed to int. A stored 300 is not an offered
    // size and becomes 100.
    peerCoverCacheCapMb_ =
        (cap == 50 || cap == 100 || cap == 200 || cap == 500) ? static_cast<int>(cap) : 100;
}

void ThemeProvider::loadAvatarConfig()
{
    const auto stored = prefs_.getString(kAvatarConfig);
    if (!stored) {
        avatarConfig_ = AvatarConfig::defaultConfig();
        return;
    }
    try {
        avatarConfig_ = AvatarConfig::fromJson(Json::parse(stored->toStdString()));
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error loading avatar config: ") +
                                  QString::fromUtf8(e.what());
        // Clears any avatar from an earlier load, so unreadable text leaves none, whereas a
        // missing key gives the default avatar.
        avatarConfig_.reset();
    }
}

// Both loading and first-launch setup call this. The first call creates and stores a tag; later
// ones read the same tag back, so it stays stable across starts.
void ThemeProvider::ensureLibraryTag()
{
    if (const auto tag = prefs_.getString(kLibraryTag)) {
        libraryTag_ = *tag;
        return;
    }
    const QString tag = generateTag();
    prefs_.setString(kLibraryTag, tag);
    libraryTag_ = tag;
}

bool ThemeProvider::isUiLanguage(const AppLocale& locale) const
{
    const QStringList& ui = supportedUiLanguages();
    // Either the full tag or the bare language is enough: a list holding "fr" accepts French of
    // any region, while a language listed only with a region needs the full tag to match.
    return ui.contains(localeToTag(locale)) || ui.contains(locale.languageCode);
}

QCoro::Task<void> ThemeProvider::initializeDefaults()
{
    // Relies on loadSettings() having run: before that the flag is false, and the language and
    // avatar of a finished setup would be overwritten.
    if (isSetupComplete_) {
        co_return;
    }

    // Only the system's language counts here: "pt" alone is no UI language, so pt-BR gives "en".
    const QString language = systemLocale_.languageCode;
    const QString uiLanguage =
        supportedUiLanguages().contains(language) ? language : QStringLiteral("en");
    locale_ = AppLocale{uiLanguage, {}};
    prefs_.setString(kLanguageCode, uiLanguage);

    // The tag must exist before the default name below is built.
    ensureLibraryTag();

    const QString storedName = prefs_.getString(kLibraryName).value_or(QString());
    if (!storedName.isEmpty() && storedName != QLatin1String(kLegacyDefaultLibraryName)) {
        libraryName_ = storedName;
    } else {
        libraryName_ = buildDefaultLibraryName();
        prefs_.setString(kLibraryName, libraryName_);
    }

    avatarConfig_ = AvatarConfig::defaultConfig();
    // Stored as the JSON text that loadAvatarConfig() parses on the next load.
    prefs_.setString(kAvatarConfig, QString::fromStdString(avatarConfig_->toJson().dump()));

    isSetupComplete_ = true;
    // Written after the other defaults, so a setup that breaks off earlier is run again on the
    // next launch.
    prefs_.setBool(kIsSetupComplete, true);

    qDebug().noquote() << QStringLiteral("✅ ThemeProvider: Initialized defaults (setup skipped)");
    emit changed();
}

QCoro::Task<void> ThemeProvider::markLibraryNameCustomized()
{
    libraryNameCustomized_ = true;
    prefs_.setBool(kLibraryNameCustomized, true);
    co_return;
}

QString ThemeProvider::buildDefaultLibraryName(const QString& deviceName) const
{
    const QString& language = locale_.languageCode;
    QString name;
    if (!deviceName.isEmpty()) {
        // The device name takes the place of "%s" in the translated text: if that reads "Library
        // of %s", device "Tablet" and tag "K7QM" give "Library of Tablet #K7QM".
        name = TranslationService::translateByLocale(language, QStringLiteral("library_of_device"))
                   .replace(QStringLiteral("%s"), deviceName);
    } else {
        name = TranslationService::translateByLocale(language, QStringLiteral("my_library_title"));
    }
    if (libraryTag_) {
        name += QStringLiteral(" #") + *libraryTag_;
    }
    return name;
}

QString ThemeProvider::generateTag()
{
    static const QByteArray alphabet(kTagAlphabet);
    QString tag;
    for (int i = 0; i < kTagLength; ++i) {
        // bounded(n) yields 0 to n - 1, so the index always fits. Thirty characters in four places
        // allow 810,000 tags; nothing here checks whether another library already has the same
        // one.
        const auto index = QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()));
        tag += QLatin1Char(alphabet.at(index));
    }
    return tag;
}

QString ThemeProvider::libraryName() const
{
    // Before loading, the name is built anew on each call from the current locale and tag, and it
    // is not stored.
    return libraryName_.isEmpty() ? buildDefaultLibraryName() : libraryName_;
}

} // namespace vellumora
