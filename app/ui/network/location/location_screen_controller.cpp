/*
 * Keeps the country in the settings store, the city in the directory provider and the label in
 * step with both. The invokable methods start detached coroutines that store a value locally first
 * and then push it to the hub, with a snack bar telling whether the push went through. Changes
 * come back through the two providers' changed signals, which refresh the label. After an await,
 * the coroutines test a QPointer to this object before using members again, because the screen may
 * have closed.
 */
#include "location_screen_controller.h"

#include "city_picker_controller.h"
#include "location_label_controller.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/hub/city_file.h"
#include "services/hub/city_repository.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"

namespace vellumora {

LocationScreenController::LocationScreenController(HubDirectoryProvider& directory,
                                                   CityRepository& cities, ThemeProvider& settings,
                                                   SnackBarHost& snackBars, QObject* parent)
    : QObject(parent), directory_(directory), cities_(cities), settings_(settings),
      snackBars_(snackBars), label_(new LocationLabelController(cities, this))
{
    directory_.loadShareCity();
    directory_.loadLocalCityId();
    // The label combines a city id from the directory with a country from the settings, so a
    // change in either one must refresh it.
    connect(&directory_, &HubDirectoryProvider::changed, this, [this] {
        refreshLabel();
        emit changed();
    });
    connect(&settings_, &ThemeProvider::changed, this, [this] {
        refreshLabel();
        emit changed();
    });
    refreshLabel();
}

LocationScreenController::~LocationScreenController()
{
    // The picker is a child object and would be deleted later by the QObject destructor, so it can
    // still be dismissed here.
    if (picker_)
        picker_->dismiss();
}

QString LocationScreenController::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

QString LocationScreenController::countryCode() const
{
    return settings_.country().trimmed().toUpper();
}

bool LocationScreenController::hasCity() const
{
    return directory_.localCityId().has_value();
}

bool LocationScreenController::shareCity() const
{
    return directory_.shareCity();
}

bool LocationScreenController::canPickCity() const
{
    return isIso2CountryCode(countryCode());
}

void LocationScreenController::refreshLabel()
{
    const QString country = countryCode();
    label_->setLocation(country.isEmpty() ? std::nullopt : std::optional<QString>(country),
                        directory_.localCityId());
}

void LocationScreenController::setCountry(const QString& code)
{
    runDetached(applyCountry(code));
}

QCoro::Task<void> LocationScreenController::applyCountry(QString code)
{
    QPointer self(this);
    code = code.trimmed().toUpper();
    // Both sides are trimmed and upper-cased, so typing " fr " while "FR" is stored writes and
    // pushes nothing.
    if (code == countryCode())
        co_return;
    co_await settings_.setCountry(code);
    // An empty code is stored in the settings, but the city step and the hub push are skipped.
    if (!self || code.isEmpty())
        co_return;
    // Another country's city no longer applies.
    if (directory_.localCityId())
        co_await removeCity();
    if (!self)
        co_return;
    const bool pushed = co_await directory_.syncLocationCountry(code);
    if (self && directory_.isRegistered())
        snackBars_.success(text(pushed ? "settings_location_saved" : "settings_location_pending"));
}

void LocationScreenController::chooseCity()
{
    runDetached(pickCity());
}

QCoro::Task<void> LocationScreenController::pickCity()
{
    // A non-null picker_ marks a picker as open, so a second call returns at once instead of
    // stacking another one.
    if (picker_ || !canPickCity())
        co_return;
    QPointer self(this);
    QPointer<CityPickerController> picker = new CityPickerController(cities_, countryCode(), this);
    picker_ = picker;
    emit cityPickerChanged();
    runDetached(picker->start());
    const std::optional<CityRecord> city = co_await picker->result();
    if (!self)
        co_return;
    // The member is cleared and announced before the deferred deletion, so bindings re-read
    // cityPicker as null while the old picker still exists. The local QPointer keeps access to it
    // and is null if it has already gone.
    picker_ = nullptr;
    emit cityPickerChanged();
    if (picker)
        picker->deleteLater();
    if (!city)
        co_return;
    co_await directory_.setLocalCityId(city->id, city->countryCode);
    if (!self)
        co_return;
    const bool pushed = co_await directory_.syncLocationCityId(city->id, city->countryCode);
    if (self)
        snackBars_.success(text(pushed ? "settings_location_saved" : "settings_location_pending"));
}

void LocationScreenController::clearCity()
{
    runDetached(removeCity());
}

QCoro::Task<void> LocationScreenController::removeCity()
{
    QPointer self(this);
    co_await directory_.setLocalCityId(std::nullopt);
    if (!self)
        co_return;
    co_await directory_.syncLocationCityId(std::nullopt);
}

void LocationScreenController::setShareCity(bool share)
{
    directory_.setShareCity(share);
    // Ending sharing also removes the chosen city, both locally and at the hub; turning it on
    // leaves the city as it is.
    if (!share && directory_.localCityId())
        clearCity();
}

} // namespace vellumora
