/*
 * Turns the directory provider's listing into rows, banners and texts for a page, and the page's
 * presses into loads, follows and a publication. The getters read the provider live, so its change
 * signal is re-emitted as this class's own, which also refills the rows model. Typed text goes
 * through a timer, while most other presses start a detached coroutine or provider load at once.
 * The tab or the provider can be destroyed while a coroutine waits, so a QPointer is checked
 * before the tab is touched again.
 */
#include "ui/network/discover/discover_controller.h"

#include "models/network/city_record.h"
#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "services/hub/city_repository.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/location/city_picker_controller.h"
#include "ui/network/location/country_picker_controller.h"
#include "ui/settings/page/confirm_destructive.h"
#include "utils/async/detached.h"

#include <QUrl>

namespace vellumora {

// deps_ is declared before directory_, so the provider reference is already in place when its
// address is taken. The pointer is guarded because the methods below must cope with a provider
// that is gone.
DiscoverController::DiscoverController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), directory_(&deps_.directory),
      rows_(new DirectoryRowsModel(this))
{
    // The list view follows every change (follow states, names found, pages).
    connect(this, &DiscoverController::changed, this, [this] { rows_->setRows(entries()); });
    // The timer is single-shot and reads searchText_ only when it fires, so the load uses the
    // newest text rather than the one that started the wait.
    searchTimer_.setSingleShot(true);
    searchTimer_.setInterval(deps_.searchDebounceMs);
    connect(&searchTimer_, &QTimer::timeout, this, [this] {
        if (directory_)
            runDetached(directory_->loadDirectory({.search = searchText_}));
    });
    connect(directory_, &HubDirectoryProvider::changed, this, &DiscoverController::changed);
}

QString DiscoverController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    return deps_.translate ? deps_.translate(k) : k;
}

// A running request hides the stored status, so the button shows "busy" until it ends. No status,
// or one that is neither active nor pending, leaves the choice between "request" and "follow" to
// the entry's approval setting. Callers must have checked directory_.
QString DiscoverController::followKind(const QString& nodeId, bool requiresApproval) const
{
    if (directory_->isBusy(nodeId))
        return QStringLiteral("busy");
    const std::optional<QString> status = directory_->followStatusFor(nodeId);
    if (status == QStringLiteral("active"))
        return QStringLiteral("following");
    if (status == QStringLiteral("pending"))
        return QStringLiteral("pending");
    return requiresApproval ? QStringLiteral("request") : QStringLiteral("follow");
}

// The index must lie within the provider's current entries and directory_ must be set; entries()
// ensures both.
QVariantMap DiscoverController::entryRow(int index) const
{
    const HubProfile& entry = directory_->directoryEntries()[static_cast<std::size_t>(index)];
    const auto& own = directory_->config();
    const bool isOwn = own && own->nodeId() == entry.nodeId();
    const bool wantsToFollow = !isOwn && directory_->hasIncomingFollowRequestFrom(entry.nodeId());
    // One spoken line for the whole card: the name, the counted books, then the own-library or
    // wants-to-follow note. At most one note is added, since wantsToFollow is false for the own
    // library.
    QString label = entry.displayName() + QStringLiteral(", ") +
                    TranslationService::plural(deps_.settings.locale(),
                                               QStringLiteral("books_count"), entry.bookCount());
    if (isOwn)
        label += QStringLiteral(", ") + text("directory_your_library");
    if (wantsToFollow)
        label += QStringLiteral(", ") + text("directory_wants_to_follow_you");
    // Trimmed so that a leading space does not become the initial: " anna" gives "A", and a blank
    // name gives "?".
    const QString name = entry.displayName().trimmed();
    return {
        {QStringLiteral("nodeId"), entry.nodeId()},
        {QStringLiteral("name"), entry.displayName()},
        {QStringLiteral("initial"), name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper()},
        {QStringLiteral("bookCount"), QVariant::fromValue(entry.bookCount())},
        {QStringLiteral("description"), entry.description().value_or(QString())},
        {QStringLiteral("country"), entry.locationCountry().value_or(QString())},
        {QStringLiteral("cityId"), QVariant::fromValue(entry.locationCityId().value_or(0))},
        {QStringLiteral("place"),
         placeText(entry.locationCountry().value_or(QString()), entry.locationCityId())},
        {QStringLiteral("requiresApproval"), entry.requiresApproval()},
        {QStringLiteral("isOwn"), isOwn},
        {QStringLiteral("wantsToFollow"), wantsToFollow},
        {QStringLiteral("follow"),
         isOwn ? QString() : followKind(entry.nodeId(), entry.requiresApproval())},
        {QStringLiteral("accessibleName"), label},
    };
}

QVariantList DiscoverController::entries() const
{
    QVariantList out;
    if (!directory_)
        return out;
    const int count = static_cast<int>(directory_->directoryEntries().size());
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(entryRow(i));
    return out;
}

// Entries win over loading and error, so a reload or a failed further page leaves the existing
// list on screen. The other states can show only while the listing is empty.
QString DiscoverController::state() const
{
    if (!directory_)
        return QStringLiteral("empty");
    const bool none = directory_->directoryEntries().empty();
    if (!none)
        return QStringLiteral("list");
    if (directory_->isLoadingDirectory())
        return QStringLiteral("loading");
    if (directory_->directoryError())
        return QStringLiteral("error");
    return QStringLiteral("empty");
}

bool DiscoverController::hasMore() const
{
    return directory_ && directory_->hasMoreDirectory();
}

QString DiscoverController::errorText() const
{
    return directory_ ? directory_->directoryError().value_or(QString()) : QString();
}

bool DiscoverController::filterActive() const
{
    return directory_ && (directory_->directoryCountry() || directory_->directoryCityId());
}

QString DiscoverController::filterCountry() const
{
    return directory_ ? directory_->directoryCountry().value_or(QString()) : QString();
}

qint64 DiscoverController::filterCityId() const
{
    return directory_ ? directory_->directoryCityId().value_or(0) : 0;
}

// A search is tested before the place filter, so with both in force the page blames the words, not
// the location.
QVariantMap DiscoverController::emptyState() const
{
    if (directory_ && directory_->directorySearch())
        return {{QStringLiteral("icon"), QStringLiteral("search_off")},
                {QStringLiteral("text"), text("directory_no_results")}};
    if (filterActive())
        return {{QStringLiteral("icon"), QStringLiteral("location_off")},
                {QStringLiteral("text"), text("directory_no_results_in_location")},
                {QStringLiteral("shareCity"), directory_ && !directory_->shareCity()}};
    return {{QStringLiteral("icon"), QStringLiteral("public_off")},
            {QStringLiteral("text"), text("directory_empty")}};
}

// Called while rows are being built, so it cannot wait for a city name. With "FR" and 12 the key
// is "FR/12": the first call returns "FR" and starts the lookup, and a later one returns "FR ·
// Lyon" if that is the name found. A missing, zero or negative city id gives the code alone.
QString DiscoverController::placeText(const QString& country,
                                      std::optional<std::int64_t> cityId) const
{
    const QString code = country.trimmed();
    if (code.isEmpty() || !cityId || *cityId <= 0)
        return code;
    const QString key = code + QLatin1Char('/') + QString::number(*cityId);
    const auto known = cityNames_.constFind(key);
    if (known == cityNames_.constEnd()) {
        // The empty entry goes in before the lookup starts. It keeps other rows of the same city
        // from starting their own, and inserting it afterwards could overwrite a name that was
        // found at once.
        cityNames_.insert(key, QString());
        runDetached(const_cast<DiscoverController*>(this)->lookUpCity(code, *cityId));
        return code;
    }
    return known->isEmpty() ? code : code + QStringLiteral(" · ") + *known;
}

// The arguments are taken by value because the coroutine outlives the call. A failed lookup is
// treated like an unknown city: the empty cache entry stays, so this controller does not ask
// again.
QCoro::Task<void> DiscoverController::lookUpCity(QString country, std::int64_t cityId)
{
    QPointer self(this);
    std::optional<CityRecord> city;
    try {
        const std::optional<QString> where = country;
        city = co_await deps_.cities.lookupById(cityId, where);
    } catch (const std::exception&) {
        city.reset();
    }
    if (!self || !city || city->name.isEmpty())
        co_return;
    cityNames_.insert(country + QLatin1Char('/') + QString::number(cityId), city->name);
    emit changed();
}

QString DiscoverController::filterLabel() const
{
    if (!directory_)
        return {};
    return placeText(filterCountry(), directory_->directoryCityId());
}

// Holds a value even when the field is empty, so a retry or refresh sends the empty text
// explicitly.
std::optional<QString> DiscoverController::fieldSearch() const
{
    return searchText_;
}

// Each condition keeps a repeated showing of the tab from loading again: entries present, a load
// running, a search without hits, a listing known to have no more pages, or an error, which waits
// for retry().
void DiscoverController::open()
{
    if (!directory_)
        return;
    const HubDirectoryProvider& d = *directory_;
    if (d.directoryEntries().empty() && !d.isLoadingDirectory() && !d.directorySearch() &&
        d.hasMoreDirectory() && !d.directoryError()) {
        runDetached(directory_->loadDirectory());
        runDetached(directory_->loadSameCityHighlight());
    }
}

void DiscoverController::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    // start() restarts a running timer. With the 400 ms default, keys typed at 0 and 300 ms cause
    // one load, at 700 ms. The changed signal goes out at once so the field does not lag behind.
    searchText_ = text;
    searchTimer_.start();
    emit changed();
}

void DiscoverController::clearSearch()
{
    // Stopped first, or a search still pending would fire later and load the listing a second
    // time.
    searchTimer_.stop();
    searchText_.clear();
    emit changed();
    if (directory_)
        runDetached(directory_->loadDirectory());
}

// Sends what the field holds now, including text whose pause has not run out yet.
void DiscoverController::retry()
{
    if (directory_)
        runDetached(directory_->loadDirectory({.search = fieldSearch()}));
}

void DiscoverController::refresh()
{
    runDetached(pullToRefresh());
}

// Works on its own guarded copy of the provider pointer and does not touch the tab after the first
// wait, so the second load still runs if the tab closes meanwhile.
QCoro::Task<void> DiscoverController::pullToRefresh()
{
    QPointer<HubDirectoryProvider> directory = directory_;
    if (!directory)
        co_return;
    // Filters go into named locals: g++ 12 destroys a temporary of an awaiting statement twice.
    HubDirectoryFilter again{.search = fieldSearch()};
    co_await directory->loadDirectory(std::move(again));
    if (directory)
        co_await directory->loadSameCityHighlight();
}

void DiscoverController::reachedEnd()
{
    if (directory_)
        runDetached(directory_->loadMoreDirectory());
}

void DiscoverController::openFilter()
{
    runDetached(pickLocation());
}

// Runs the two sheets in turn, loading after each choice: picking FR and then city 12 loads FR
// with city 0, then FR with city 12. Dismissing the country sheet loads nothing. An open picker
// makes a further call return at once.
QCoro::Task<void> DiscoverController::pickLocation()
{
    if (countryPicker_ || cityPicker_ || !directory_)
        co_return;
    QPointer self(this);
    const QString language = deps_.language ? deps_.language() : QStringLiteral("en");
    QPointer<CountryPickerController> countries =
        new CountryPickerController(language, filterCountry(), this);
    countryPicker_ = countries;
    emit pickersChanged();
    const std::optional<QString> code = co_await countries->result();
    if (!self)
        co_return;
    // The property is cleared and announced before the picker is deleted, so the page lets go of
    // it first. deleteLater is used because this code may have been resumed from within the picker
    // itself.
    countryPicker_ = nullptr;
    emit pickersChanged();
    if (countries)
        countries->deleteLater();
    if (!code || !directory_)
        co_return;
    // The country alone first; a dismissed city sheet leaves it so.
    HubDirectoryFilter countryOnly{.country = *code, .cityId = 0};
    co_await directory_->loadDirectory(std::move(countryOnly));
    if (!self || !directory_)
        co_return;
    QPointer<CityPickerController> cities = new CityPickerController(deps_.cities, *code, this);
    cityPicker_ = cities;
    emit pickersChanged();
    // The picker is published before start() and its loading is detached, so the sheet can show
    // while this coroutine waits for the choice.
    runDetached(cities->start());
    const std::optional<CityRecord> city = co_await cities->result();
    if (!self)
        co_return;
    cityPicker_ = nullptr;
    emit pickersChanged();
    if (cities)
        cities->deleteLater();
    if (!city || !directory_)
        co_return;
    HubDirectoryFilter withCity{.country = *code, .cityId = city->id};
    co_await directory_->loadDirectory(std::move(withCity));
}

void DiscoverController::clearFilter()
{
    if (directory_)
        runDetached(directory_->loadDirectory({.clearLocationFilter = true}));
}

void DiscoverController::shareCityFirst()
{
    clearFilter();
    if (deps_.push)
        runDetached(deps_.push(QStringLiteral("/settings"), {}));
}

// Takes the country and cityId of a row as entryRow gives them; a row without a city passes 0, the
// same value pickLocation uses for a country alone.
void DiscoverController::filterByLocation(const QString& country, qint64 cityId)
{
    if (directory_ && !country.isEmpty())
        runDetached(directory_->loadDirectory({.country = country, .cityId = cityId}));
}

// Percent-encoding keeps the id a single path segment: "a/b" becomes "a%2Fb".
void DiscoverController::openEntry(const QString& nodeId)
{
    if (deps_.push)
        runDetached(deps_.push(QStringLiteral("/directory/") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(nodeId)),
                               {}));
}

void DiscoverController::pressFollow(const QString& nodeId)
{
    runDetached(runFollowAction(nodeId));
}

QCoro::Task<void> DiscoverController::runFollowAction(QString nodeId)
{
    if (!directory_)
        co_return;
    QPointer self(this);
    // Looked up and copied before any wait, because the listing may be replaced meanwhile. A node
    // no longer listed counts as not requiring approval.
    bool requiresApproval = false;
    for (const HubProfile& entry : directory_->directoryEntries())
        if (entry.nodeId() == nodeId)
            requiresApproval = entry.requiresApproval();
    // Computed afresh from the provider, so a press on an outdated row acts on the current state;
    // busy and pending presses are ignored.
    const QString kind = followKind(nodeId, requiresApproval);
    if (kind == QStringLiteral("busy") || kind == QStringLiteral("pending"))
        co_return;
    if (kind == QStringLiteral("following")) {
        // Unfollowing needs a confirmation, so without prompts the press does nothing.
        if (!deps_.prompts)
            co_return;
        const bool confirmed = co_await confirmDestructiveAction(
            *deps_.prompts, "directory_unfollow", "directory_unfollow_confirm",
            "directory_unfollow_title");
        if (!confirmed || !self || !directory_)
            co_return;
        co_await directory_->unfollow(nodeId);
        co_return;
    }
    QPointer<HubDirectoryProvider> directory = directory_;
    const bool followed = co_await directory->follow(nodeId);
    if (!self || !directory)
        co_return;
    // Success needs both a true result and no recorded action error.
    if (followed && !directory->actionError())
        deps_.snackBars.success(
            text(requiresApproval ? "directory_follow_request_sent" : "directory_follow_success"));
    else
        deps_.snackBars.error(text("directory_follow_error"));
}

// A library without a directory configuration counts as unlisted, so the banner shows for it too.
bool DiscoverController::showPublishBanner() const
{
    if (!directory_)
        return false;
    const auto& own = directory_->config();
    return !own || !own->isListed();
}

bool DiscoverController::showOnboardingBanner() const
{
    return directory_ && !directory_->directoryOnboardingSeen();
}

bool DiscoverController::showSameCityBanner() const
{
    return directory_ && directory_->shouldShowSameCityBanner();
}

QString DiscoverController::sameCityText() const
{
    if (!directory_)
        return {};
    const int count = directory_->sameCityCount().value_or(0);
    const QString key =
        QString::fromLatin1(directory_->sameCityHasMore() ? "directory_same_city_banner_more_than"
                                                          : "directory_same_city_banner");
    return TranslationService::plural(deps_.settings.locale(), key, count);
}

void DiscoverController::publish()
{
    runDetached(runPublish());
}

QCoro::Task<void> DiscoverController::runPublish()
{
    if (publishing_ || !directory_)
        co_return;
    // What the later steps need is taken out of the members here, since a publication that
    // succeeds is finished even after the tab is gone. The settings and the snack bar host must
    // therefore outlive this coroutine, not just the tab.
    QPointer self(this);
    QPointer<HubDirectoryProvider> directory = directory_;
    ThemeProvider& settings = deps_.settings;
    SnackBarHost& snackBars = deps_.snackBars;
    const std::function<QString(const QString&)> translate = deps_.translate;
    publishing_ = true;
    emit changed();
    // Named, not a temporary of the awaited call: g++ 12 destroys a temporary made by a
    // conditional inside an awaited expression twice.
    const QString country = settings.country();
    const std::optional<QString> listedCountry =
        country.isEmpty() ? std::nullopt : std::optional<QString>(country);
    QCoro::Task<bool> publishing =
        directory->enableAndPublish(settings.libraryName(), listedCountry);
    const bool listed = co_await std::move(publishing);
    if (self) {
        publishing_ = false;
        emit changed();
    }
    const auto say = [&translate](const char* key) {
        const QString k = QString::fromLatin1(key);
        return translate ? translate(k) : k;
    };
    if (listed) {
        // Done also when the tab is gone: the library is listed either way. A switch the core
        // refuses is said as the core says it; the library stays listed.
        std::optional<QString> refused;
        // If the first switch is refused, the exception skips the second one, and the refusal is
        // shown in place of the success message.
        try {
            if (!settings.peerOfflineCachingEnabled())
                co_await settings.setPeerOfflineCachingEnabled(true);
            if (!settings.allowLibraryCaching())
                co_await settings.setAllowLibraryCaching(true);
        } catch (const std::exception& e) {
            refused = QString::fromStdString(e.what());
        }
        if (refused)
            snackBars.error(*refused);
        else
            snackBars.success(say("directory_publish_success"));
        co_return;
    }
    // A failure is reported only while the tab exists; the provider's own message is preferred,
    // with the general network text when it is missing or empty.
    if (!self)
        co_return;
    const std::optional<QString> reason = directory ? directory->error() : std::nullopt;
    snackBars.error(reason && !reason->isEmpty() ? *reason : say("error_network"));
}

void DiscoverController::dismissOnboarding()
{
    if (directory_)
        directory_->markDirectoryOnboardingSeen();
}

// The filter is built from this library's own city, so nothing is loaded while that is unknown.
void DiscoverController::viewSameCity()
{
    if (!directory_ || !directory_->localCityId())
        return;
    HubDirectoryFilter ownCity{.country = directory_->sameCityCountryHint(),
                               .cityId = directory_->localCityId()};
    runDetached(directory_->loadDirectory(std::move(ownCity)));
}

} // namespace vellumora
