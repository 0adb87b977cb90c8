/*
 * Presents the language, country and city settings to QML and turns user choices into settings
 * changes. Languages and country are read from the settings provider on demand, while the city
 * name is cached here because finding it takes an asynchronous lookup. Country, city and sharing
 * steps go through the child location controller, whose change signal leads back here to refresh
 * the cached city and notify the view. Work that waits runs as detached coroutines, so they
 * recheck that the controller still exists before touching its members.
 */
#include "ui/settings/appearance/language_settings_controller.h"

#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/location/country_picker_controller.h"
#include "ui/network/location/location_screen_controller.h"
#include "utils/async/detached.h"
#include "utils/locale/country_list.h"
#include "utils/locale/language_tags.h"

#include <QCoro/QCoroSignal>

namespace vellumora {

namespace {

// Falls back to the tag itself, so a language missing from the table still has a label.
QString knownLanguageName(const QString& tag)
{
    for (const auto& [known, name] : knownLanguages())
        if (known == tag)
            return name;
    return tag;
}

} // namespace

LanguageSettingsController::LanguageSettingsController(ThemeProvider& settings,
                                                       HubDirectoryProvider& directory,
                                                       CityRepository& cities,
                                                       SnackBarHost& snackBars, QObject* parent)
    : QObject(parent), settings_(settings), directory_(directory), cities_(cities),
      snackBars_(snackBars),
      location_(new LocationScreenController(directory, cities, settings, snackBars, this))
{
    // The city is refreshed before the signal goes out, so bindings that reread it don't see the
    // previous city's name.
    connect(location_, &LocationScreenController::changed, this, [this] {
        refreshCity();
        emit changed();
    });
    refreshCity();
}

LanguageSettingsController::~LanguageSettingsController()
{
    // A picker may still be open with pickCountry waiting on it. It is a child object, deleted
    // only later by the QObject destructor, so it can still be dismissed here.
    if (countryPicker_)
        countryPicker_->dismiss();
}

QVariantList LanguageSettingsController::readingChips() const
{
    const QStringList chosen = settings_.userLanguages();
    QVariantList chips;
    for (const auto& [tag, name] : knownLanguages())
        chips.append(QVariantMap{{QStringLiteral("tag"), tag},
                                 {QStringLiteral("name"), name},
                                 {QStringLiteral("selected"), chosen.contains(tag)}});
    return chips;
}

QVariantList LanguageSettingsController::uiLanguages() const
{
    QVariantList out;
    for (const QString& tag : supportedUiLanguages())
        out.append(QVariantMap{{QStringLiteral("tag"), tag},
                               {QStringLiteral("name"), knownLanguageName(tag)}});
    return out;
}

QString LanguageSettingsController::uiLanguage() const
{
    // An exact tag wins over its bare language. If "de-AT" is stored and only "de" is offered, the
    // result is "de"; with neither offered it is "en".
    const QString tag = settings_.localeTag();
    if (supportedUiLanguages().contains(tag))
        return tag;
    const QString language = normalizeLanguageCode(tag);
    if (supportedUiLanguages().contains(language))
        return language;
    return QStringLiteral("en");
}

int LanguageSettingsController::uiLanguageIndex() const
{
    return int(supportedUiLanguages().indexOf(uiLanguage()));
}

QString LanguageSettingsController::countryCode() const
{
    // A stored " de " becomes "DE"; an unset country stays empty, which lookUpCity relies on to
    // skip its query.
    return settings_.country().trimmed().toUpper();
}

QString LanguageSettingsController::countryName() const
{
    const std::optional<Country> country = CountryList::find(countryCode(), uiLanguage());
    return country ? country->name : countryCode();
}

QString LanguageSettingsController::countryFlag() const
{
    const std::optional<Country> country = CountryList::find(countryCode(), uiLanguage());
    return country ? country->flag : QString();
}

bool LanguageSettingsController::shareCity() const
{
    return directory_.shareCity();
}

QString LanguageSettingsController::cityState() const
{
    if (!cityId_)
        return QStringLiteral("none");
    return cityKnown_ ? QStringLiteral("known") : QStringLiteral("unknown");
}

void LanguageSettingsController::toggleReadingLanguage(const QString& tag, bool selected)
{
    runDetached(toggleReadingLanguageNow(tag, selected));
}

// The tag is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<void> LanguageSettingsController::toggleReadingLanguageNow(QString tag, bool selected)
{
    // The limit counts stored languages, not visible chips: with two stored one can go, with one
    // the removal is refused.
    QStringList languages = settings_.userLanguages();
    if (selected) {
        languages.append(tag);
    } else if (languages.size() > 1) {
        languages.removeAll(tag);
    } else {
        snackBars_.info(
            TranslationService::translate(settings_.locale(), QStringLiteral("languages_min_one")));
        // The chip the view just cleared shows as selected again.
        emit changed();
        co_return;
    }
    co_await settings_.setUserLanguages(languages);
}

void LanguageSettingsController::chooseUiLanguage(const QString& tag)
{
    // Compares with the offered form, so picking "de" while "de-AT" is shown as "de" leaves the
    // stored region alone.
    if (!supportedUiLanguages().contains(tag) || tag == uiLanguage())
        return;
    runDetached(settings_.setLocale(parseLocaleTag(tag)));
}

void LanguageSettingsController::openCountryPicker()
{
    runDetached(pickCountry());
}

QCoro::Task<void> LanguageSettingsController::pickCountry()
{
    // Only one sheet at a time: a second request while one is open does nothing.
    if (countryPicker_)
        co_return;
    QPointer self(this);
    QPointer<CountryPickerController> picker =
        new CountryPickerController(uiLanguage(), countryCode(), this);
    countryPicker_ = picker;
    emit countryPickerChanged();
    const std::optional<QString> code = co_await picker->result();
    if (!self)
        co_return;
    // The property is cleared and announced before the picker is deleted, so the view lets go of
    // it first. Deletion is deferred because this code may be running from within the picker's own
    // result delivery.
    countryPicker_ = nullptr;
    emit countryPickerChanged();
    if (picker)
        picker->deleteLater();
    if (!code)
        co_return;
    co_await location_->applyCountry(*code);
}

void LanguageSettingsController::setShareCity(bool share)
{
    location_->setShareCity(share);
}

void LanguageSettingsController::openCityPicker()
{
    location_->chooseCity();
}

void LanguageSettingsController::refreshCity()
{
    const std::optional<std::int64_t> id = directory_.localCityId();
    const QString country = countryCode();
    // Both values are compared because the lookup depends on the country too. Unrelated changes
    // return here and keep the name already found.
    if (id == cityId_ && country == cityCountry_)
        return;
    cityId_ = id;
    cityCountry_ = country;
    cityKnown_ = false;
    cityName_.clear();
    cityRegion_.clear();
    // Marks older lookups as stale: if city A starts as 1 and city B as 2, A's late answer finds 1
    // != 2 and is dropped.
    const quint64 generation = ++cityGeneration_;
    if (!id) {
        cityLooking_ = false;
        return;
    }
    // Must be set before the start: with an empty country the coroutine never suspends and clears
    // the flag before this call returns.
    cityLooking_ = true;
    runDetached(lookUpCity(generation, *id, country));
}

QCoro::Task<void> LanguageSettingsController::lookUpCity(quint64 generation, std::int64_t id,
                                                         QString country)
{
    QPointer self(this);
    std::optional<CityRecord> city;
    if (!country.isEmpty()) {
        // A city of another country is not in this country's list: it shows as unknown.
        std::optional<CityRecord> found = co_await cities_.lookupById(id, country);
        city = std::move(found);
    }
    // The pointer is tested first, since reading the generation of a destroyed controller would be
    // invalid.
    if (!self || generation != cityGeneration_)
        co_return;
    cityLooking_ = false;
    if (city) {
        cityKnown_ = true;
        cityName_ = city->name;
        cityRegion_ = city->subtitle().value_or(QString());
    }
    // Sent for a city that was not found as well, after the fields are set, so whoever waits in
    // citySettled resumes with the final state.
    emit changed();
    emit cityLookedUp();
}

QCoro::Task<void> LanguageSettingsController::citySettled()
{
    QPointer self(this);
    if (cityLooking_)
        co_await qCoro(this, &LanguageSettingsController::cityLookedUp);
    if (!self)
        co_return;
}

} // namespace vellumora
