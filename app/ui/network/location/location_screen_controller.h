#pragma once

#include "city_picker_controller.h"
#include "location_label_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

class CityRepository;
class HubDirectoryProvider;
class SnackBarHost;
class ThemeProvider;

// The library's place in the hub directory: its country (the settings store's), its city chosen
// in the city picker and whether the city is shared. Changes go to the hub, or wait there as
// pending values until the library is registered.
class LocationScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY changed)
    Q_PROPERTY(bool hasCity READ hasCity NOTIFY changed)
    Q_PROPERTY(bool shareCity READ shareCity NOTIFY changed)
    Q_PROPERTY(bool canPickCity READ canPickCity NOTIFY changed)
    Q_PROPERTY(vellumora::LocationLabelController* label READ label CONSTANT)
    Q_PROPERTY(vellumora::CityPickerController* cityPicker READ cityPicker NOTIFY cityPickerChanged)

public:
    LocationScreenController(HubDirectoryProvider& directory, CityRepository& cities,
                             ThemeProvider& settings, SnackBarHost& snackBars,
                             QObject* parent = nullptr);
    ~LocationScreenController() override;

    QString countryCode() const;
    bool hasCity() const;
    bool shareCity() const;
    // A city can be picked once the country is a two-letter code.
    bool canPickCity() const;
    LocationLabelController* label() const { return label_; }
    CityPickerController* cityPicker() const { return picker_; }

    // The country typed in the field: stored in the settings and pushed to the hub.
    Q_INVOKABLE void setCountry(const QString& code);
    Q_INVOKABLE void chooseCity();
    Q_INVOKABLE void clearCity();
    Q_INVOKABLE void setShareCity(bool share);

    QCoro::Task<void> applyCountry(QString code);
    // Opens the picker and waits for it; a chosen city becomes the library's city.
    QCoro::Task<void> pickCity();
    QCoro::Task<void> removeCity();

signals:
    void changed();
    void cityPickerChanged();

private:
    void refreshLabel();
    QString text(const char* key) const;

    HubDirectoryProvider& directory_;
    CityRepository& cities_;
    ThemeProvider& settings_;
    SnackBarHost& snackBars_;
    LocationLabelController* label_;
    QPointer<CityPickerController> picker_;
};

} // namespace vellumora
