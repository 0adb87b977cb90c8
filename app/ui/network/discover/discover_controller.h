#pragma once

#include "ui/network/discover/directory_rows_model.h"
#include "ui/network/location/city_picker_controller.h"
#include "ui/network/location/country_picker_controller.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace vellumora {

class CityRepository;
class HubDirectoryProvider;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// The discover tab: the hub's public directory of libraries, searched (one load per pause of
// 400 ms) and filtered by country then city, paged, with the follow state of each entry. The
// listing itself lives in the directory provider and outlives the tab; this keeps only the text
// of the search field and its pending search.
class DiscoverController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the network screen")
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(vellumora::DirectoryRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    Q_PROPERTY(bool filterActive READ filterActive NOTIFY changed)
    Q_PROPERTY(QString filterCountry READ filterCountry NOTIFY changed)
    Q_PROPERTY(qint64 filterCityId READ filterCityId NOTIFY changed)
    Q_PROPERTY(QVariantMap emptyState READ emptyState NOTIFY changed)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY changed)
    Q_PROPERTY(bool showPublishBanner READ showPublishBanner NOTIFY changed)
    Q_PROPERTY(bool publishing READ publishing NOTIFY changed)
    Q_PROPERTY(bool showOnboardingBanner READ showOnboardingBanner NOTIFY changed)
    Q_PROPERTY(bool showSameCityBanner READ showSameCityBanner NOTIFY changed)
    Q_PROPERTY(QString sameCityText READ sameCityText NOTIFY changed)
    Q_PROPERTY(
        vellumora::CountryPickerController* countryPicker READ countryPicker NOTIFY pickersChanged)
    Q_PROPERTY(vellumora::CityPickerController* cityPicker READ cityPicker NOTIFY pickersChanged)

public:
    static constexpr int kSearchDebounceMs = 400;
    using Push = std::function<QCoro::Task<QVariant>(QString location, QVariant extra)>;

    struct Deps
    {
        HubDirectoryProvider& directory;
        CityRepository& cities;
        // The library's name, its country and the two caching switches a publication turns on.
        ThemeProvider& settings;
        SnackBarHost& snackBars;
        ViewPrompts* prompts = nullptr;
        Push push;
        std::function<QString(const QString& key)> translate;
        // The interface language, for the country names of the picker.
        std::function<QString()> language;
        int searchDebounceMs = kSearchDebounceMs;
    };

    explicit DiscoverController(Deps deps, QObject* parent = nullptr);

    QVariantList entries() const;
    DirectoryRowsModel* rows() const { return rows_; }
    // "loading", "error", "list" or "empty".
    QString state() const;
    bool hasMore() const;
    QString errorText() const;
    const QString& searchText() const { return searchText_; }
    bool filterActive() const;
    QString filterCountry() const;
    qint64 filterCityId() const;
    QVariantMap emptyState() const;
    // The place filter in force as one line ("FR · Lyon"; the code alone until the city is known).
    QString filterLabel() const;
    // The banners above the search field.
    bool showPublishBanner() const;
    bool publishing() const { return publishing_; }
    bool showOnboardingBanner() const;
    bool showSameCityBanner() const;
    QString sameCityText() const;
    CountryPickerController* countryPicker() const { return countryPicker_; }
    CityPickerController* cityPicker() const { return cityPicker_; }
    // The page's prompts (the unfollow confirmation), when the page is made after the tab.
    void setPrompts(ViewPrompts* prompts) { deps_.prompts = prompts; }

    // The tab is shown: loads the first page when nothing was loaded yet.
    Q_INVOKABLE void open();
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void reachedEnd();
    Q_INVOKABLE void openFilter();
    Q_INVOKABLE void clearFilter();
    // The empty place's invitation: drops the place filter and opens the settings to share ours.
    Q_INVOKABLE void shareCityFirst();
    Q_INVOKABLE void filterByLocation(const QString& country, qint64 cityId);
    Q_INVOKABLE void openEntry(const QString& nodeId);
    Q_INVOKABLE void pressFollow(const QString& nodeId);
    Q_INVOKABLE void publish();
    Q_INVOKABLE void dismissOnboarding();
    Q_INVOKABLE void viewSameCity();

    QCoro::Task<void> pickLocation();
    QCoro::Task<void> pullToRefresh();
    QCoro::Task<void> runFollowAction(QString nodeId);
    // Lists this library and, once listed, switches both caching settings on (each only when off).
    QCoro::Task<void> runPublish();
    bool searchPending() const { return searchTimer_.isActive(); }

signals:
    void changed();
    void pickersChanged();

private:
    QString text(const char* key) const;
    QVariantMap entryRow(int index) const;
    QString followKind(const QString& nodeId, bool requiresApproval) const;
    // A place as one line; a city not known yet is looked up once, and the line shows the code
    // alone meanwhile (and for good when the city cannot be found).
    QString placeText(const QString& country, std::optional<std::int64_t> cityId) const;
    QCoro::Task<void> lookUpCity(QString country, std::int64_t cityId);
    std::optional<QString> fieldSearch() const;

    Deps deps_;
    QPointer<HubDirectoryProvider> directory_;
    DirectoryRowsModel* rows_;
    QString searchText_;
    bool publishing_ = false;
    QTimer searchTimer_;
    QPointer<CountryPickerController> countryPicker_;
    QPointer<CityPickerController> cityPicker_;
    // City names by "<country>/<id>"; an empty name: looked up and not found, or still running.
    mutable QHash<QString, QString> cityNames_;
};

} // namespace vellumora
