#pragma once

#include "ui/network/location/country_picker_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace vellumora {

class CityRepository;
class HubDirectoryProvider;
class LocationScreenController;
class SnackBarHost;
class ThemeProvider;

// The languages group of the settings page: the reading languages (at least one), the interface
// language, the country (picked in the country sheet) and the city shared in the directory. The
// country, city and share-city steps are the location controller's; this group shows them.
class LanguageSettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    // {tag, name, selected} of every known language, in the table's order.
    Q_PROPERTY(QVariantList readingChips READ readingChips NOTIFY changed)
    // {tag, name} of the interface languages, in the order offered.
    Q_PROPERTY(QVariantList uiLanguages READ uiLanguages CONSTANT)
    Q_PROPERTY(int uiLanguageIndex READ uiLanguageIndex NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    // The country's name in the interface language; the bare code when the list has none.
    Q_PROPERTY(QString countryName READ countryName NOTIFY changed)
    Q_PROPERTY(QString countryFlag READ countryFlag NOTIFY changed)
    Q_PROPERTY(bool shareCity READ shareCity NOTIFY changed)
    // "none" (nothing picked), "unknown" (looking up, or not in the country's cities), "known".
    Q_PROPERTY(QString cityState READ cityState NOTIFY changed)
    Q_PROPERTY(QString cityName READ cityName NOTIFY changed)
    Q_PROPERTY(QString cityRegion READ cityRegion NOTIFY changed)
    Q_PROPERTY(vellumora::LocationScreenController* location READ location CONSTANT)
    Q_PROPERTY(vellumora::CountryPickerController* countryPicker READ countryPicker NOTIFY
                   countryPickerChanged)

public:
    LanguageSettingsController(ThemeProvider& settings, HubDirectoryProvider& directory,
                               CityRepository& cities, SnackBarHost& snackBars,
                               QObject* parent = nullptr);
    ~LanguageSettingsController() override;

    QVariantList readingChips() const;
    QVariantList uiLanguages() const;
    // The current interface language as the drop-down offers it (its tag, else its language).
    QString uiLanguage() const;
    int uiLanguageIndex() const;
    QString countryCode() const;
    QString countryName() const;
    QString countryFlag() const;
    bool shareCity() const;
    QString cityState() const;
    const QString& cityName() const { return cityName_; }
    const QString& cityRegion() const { return cityRegion_; }
    LocationScreenController* location() const { return location_; }
    CountryPickerController* countryPicker() const { return countryPicker_; }

    // The last selected language stays selected, with a message.
    Q_INVOKABLE void toggleReadingLanguage(const QString& tag, bool selected);
    QCoro::Task<void> toggleReadingLanguageNow(QString tag, bool selected);
    Q_INVOKABLE void chooseUiLanguage(const QString& tag);
    Q_INVOKABLE void openCountryPicker();
    // Opens the sheet and waits for it; a chosen country is stored and pushed to the hub.
    QCoro::Task<void> pickCountry();
    Q_INVOKABLE void setShareCity(bool share);
    Q_INVOKABLE void openCityPicker();
    // Completes once the city shown is looked up (tests).
    QCoro::Task<void> citySettled();

signals:
    void changed();
    void countryPickerChanged();
    void cityLookedUp();

private:
    void refreshCity();
    QCoro::Task<void> lookUpCity(quint64 generation, std::int64_t id, QString country);

    ThemeProvider& settings_;
    HubDirectoryProvider& directory_;
    CityRepository& cities_;
    SnackBarHost& snackBars_;
    LocationScreenController* location_;
    QPointer<CountryPickerController> countryPicker_;
    std::optional<std::int64_t> cityId_;
    QString cityCountry_;
    bool cityKnown_ = false;
    bool cityLooking_ = false;
    QString cityName_;
    QString cityRegion_;
    quint64 cityGeneration_ = 0;
};

} // namespace vellumora
