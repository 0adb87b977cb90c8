#include "providers/theme_provider.h"

#include "services/ffi_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"

#include <QDebug>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

namespace vellumora {

namespace {

using Json = nlohmann::ordered_json;

// Preference keys whose name differs from the property or that several steps share.
const QString kBannerColor = QStringLiteral("bannerColor");
const QString kIsSetupComplete = QStringLiteral("isSetupComplete");
const QString kThemeStyle = QStringLiteral("themeStyle");
const QString kTextScaleFactor = QStringLiteral("textScaleFactor");
const QString kLanguageCode = QStringLiteral("languageCode");
const QString kUserLanguages = QStringLiteral("userLanguages");
const QString kCurrency = QStringLiteral("currency");
const QString kCountry = QStringLiteral("country");
const QString kCommerceEnabled = QStringLiteral("commerceEnabled");
const QString kProfileType = QStringLiteral("profileType");
const QString kPeerCoverCacheCapMb = QStringLiteral("peerCoverCacheCapMb");
const QString kAvatarConfig = QStringLiteral("avatarConfig");
const QString kLibraryTag = QStringLiteral("libraryTag");
const QString kLibraryNameCustomized = QStringLiteral("libraryNameCustomized");
const QString kLibraryName = QStringLiteral("libraryName");

QStringList withoutDuplicates(const QStringList& tags)
{
    QStringList unique;
    for (const QString& tag : tags) {
        if (!unique.contains(tag)) {
            unique.append(tag);
        }
    }
    return unique;
}

// Decodes the stored reading languages: a JSON list of texts.
QStringList decodeLanguageList(const QString& text)
{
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

} // namespace

ThemeProvider::ThemeProvider(PreferenceStore& prefs, AppLocale system, QObject* parent)
    : QObject(parent), prefs_(prefs), systemLocale_(std::move(system))
{
}

ThemeProvider::ThemeProvider(QObject* parent)
    : ThemeProvider(PreferenceStore::instance(), systemLocale(), parent)
{
}

QCoro::Task<void> ThemeProvider::loadSettings()
{
    if (const auto stored = prefs_.get(kBannerColor)) {
        if (const qint64* colour = std::get_if<qint64>(&*stored)) {
            bannerColor_ = *colour;
        }
    }
    isSetupComplete_ = prefs_.getBool(kIsSetupComplete).value_or(false);
    themeStyle_ = prefs_.getString(kThemeStyle).value_or(QStringLiteral("default"));
    textScaleFactor_ = prefs_.getDouble(kTextScaleFactor).value_or(1.05);

    loadLocale();
    loadUserLanguages();

    // A UI language without a translation file falls back to English for good.
    if (!isUiLanguage(locale_)) {
        locale_ = AppLocale{QStringLiteral("en"), {}};
        prefs_.setString(kLanguageCode, QStringLiteral("en"));
    }

    currency_ = prefs_.getString(kCurrency).value_or(QStringLiteral("EUR"));

    if (const auto country = prefs_.getString(kCountry)) {
        country_ = *country;
    } else {
        country_ = systemLocale_.regionCode.isEmpty() ? QStringLiteral("FR")
                                                      : systemLocale_.regionCode.toUpper();
        prefs_.setString(kCountry, country_);
    }

    loadSwitches();
    loadAvatarConfig();
    ensureLibraryTag();
    libraryNameCustomized_ = prefs_.getBool(kLibraryNameCustomized).value_or(false);

    const QString storedName = prefs_.getString(kLibraryName).value_or(QString());
    const bool legacyDefault =
        storedName == QLatin1String(kLegacyDefaultLibraryName) && !libraryNameCustomized_;
    if (!storedName.isEmpty() && !legacyDefault) {
        libraryName_ = storedName;
    } else {
        libraryName_ = buildDefaultLibraryName();
        prefs_.setString(kLibraryName, libraryName_);
    }

    emit changed();
    co_return;
}

void ThemeProvider::loadLocale()
{
    if (const auto code = prefs_.getString(kLanguageCode)) {
        locale_ = parseLocaleTag(*code);
    } else if (isUiLanguage(systemLocale_)) {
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
            tag = normalizeToKnownLanguage(tag);
        }
        userLanguages_ = withoutDuplicates(tags);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Error loading userLanguages: ") +
                                  QString::fromUtf8(e.what());
        userLanguages_ = {uiTag};
    }
}

void ThemeProvider::loadSwitches()
{
    static const std::pair<const char*, bool Switches::*> independent[] = {
        {"canBorrowBooks", &Switches::canBorrowBooks},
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
        {"syncSafetyEnabled", &Switches::syncSafetyEnabled},
        {"bottomNavEnabled", &Switches::bottomNavEnabled},
        {"notificationsEnabled", &Switches::notificationsEnabled},
        {"notifConnectionsEnabled", &Switches::notifConnectionsEnabled},
        {"notifLoansEnabled", &Switches::notifLoansEnabled},
        {"notifDiscoveriesEnabled", &Switches::notifDiscoveriesEnabled},
        {"gamificationEnabled", &Switches::gamificationEnabled},
    };
    const Switches defaults;
    for (const auto& [key, member] : independent) {
        switches_.*member = prefs_.getBool(QString::fromLatin1(key)).value_or(defaults.*member);
    }

    // A bookseller's library lends nothing, keeps no private books and needs no dictation,
    // unless the user chose otherwise.
    const bool commerce = prefs_.getBool(kCommerceEnabled).value_or(false);
    switches_.commerceEnabled = commerce;
    switches_.canLendBooks = prefs_.getBool(QStringLiteral("canLendBooks")).value_or(!commerce);
    switches_.allowPrivateBooks =
        prefs_.getBool(QStringLiteral("allowPrivateBooks")).value_or(!commerce);
    switches_.speechToTextEnabled =
        prefs_.getBool(QStringLiteral("speechToTextEnabled")).value_or(!commerce);

    const QString profileType = prefs_.getString(kProfileType).value_or(QString());
    const bool libraryProfile =
        profileType == QLatin1String("librarian") || profileType == QLatin1String("professional");
    switches_.inventoryStatusesEnabled =
        prefs_.getBool(QStringLiteral("inventoryStatusesEnabled")).value_or(libraryProfile);

    const qint64 cap = prefs_.getInt(kPeerCoverCacheCapMb).value_or(100);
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
        avatarConfig_.reset();
    }
}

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
    return ui.contains(localeToTag(locale)) || ui.contains(locale.languageCode);
}

QCoro::Task<void> ThemeProvider::initializeDefaults()
{
    if (isSetupComplete_) {
        co_return;
    }

    // Only the system's language counts here: "pt" alone is no UI language, so pt-BR gives "en".
    const QString language = systemLocale_.languageCode;
    const QString uiLanguage =
        supportedUiLanguages().contains(language) ? language : QStringLiteral("en");
    locale_ = AppLocale{uiLanguage, {}};
    prefs_.setString(kLanguageCode, uiLanguage);

    ensureLibraryTag();

    const QString storedName = prefs_.getString(kLibraryName).value_or(QString());
    if (!storedName.isEmpty() && storedName != QLatin1String(kLegacyDefaultLibraryName)) {
        libraryName_ = storedName;
    } else {
        libraryName_ = buildDefaultLibraryName();
        prefs_.setString(kLibraryName, libraryName_);
    }

    avatarConfig_ = AvatarConfig::defaultConfig();
    prefs_.setString(kAvatarConfig, QString::fromStdString(avatarConfig_->toJson().dump()));

    isSetupComplete_ = true;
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

QCoro::Task<void> ThemeProvider::setLibraryName(QString name, bool userInitiated)
{
    if (name == libraryName_)
        co_return;
    libraryName_ = name;
    prefs_.setString(kLibraryName, name);
    if (userInitiated)
        co_await markLibraryNameCustomized();
    emit changed();
    try {
        co_await FfiService::instance().updateLibraryName(name);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error syncing library name to backend: " +
                                  QString::fromStdString(e.what());
    }
}

QString ThemeProvider::buildDefaultLibraryName(const QString& deviceName) const
{
    const QString& language = locale_.languageCode;
    QString name;
    if (!deviceName.isEmpty()) {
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
        const auto index = QRandomGenerator::global()->bounded(static_cast<int>(alphabet.size()));
        tag += QLatin1Char(alphabet.at(index));
    }
    return tag;
}

QString ThemeProvider::libraryName() const
{
    return libraryName_.isEmpty() ? buildDefaultLibraryName() : libraryName_;
}

} // namespace vellumora
