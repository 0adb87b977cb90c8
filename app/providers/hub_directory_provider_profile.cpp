// The public profile fields of HubDirectoryProvider: display name, country, city, website and the
// contact text sealed for each follower. Values that cannot reach the hub wait as pending
// preferences and are replayed by the start-up sequence.

#include "providers/hub_directory_provider.h"

#include "platform/url_launcher.h"

#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "utils/debug_log.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>

namespace vellumora {

namespace {

using vellumora::logging::log;

const QString kPendingName = QStringLiteral("hub_pending_display_name");
const QString kPendingCountry = QStringLiteral("hub_pending_location_country");
const QString kPendingCityId = QStringLiteral("hub_pending_location_city_id");
const QString kPendingCityCountry = QStringLiteral("hub_pending_location_city_country");
const QString kLastCityId = QStringLiteral("hub_last_pushed_location_city_id");
const QString kLastCityCountry = QStringLiteral("hub_last_pushed_location_city_country");
const QString kLocalCityId = QStringLiteral("hub_local_location_city_id");
const QString kLocalCityCountry = QStringLiteral("hub_local_location_city_country");

constexpr int kMaxContactLength = 500;

std::optional<QString> trimmedUpper(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString value = text->trimmed().toUpper();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> HubDirectoryProvider::pendingText(const QString& key) const
{
    const auto value = prefs_.getString(key);
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value;
}

QCoro::Task<std::optional<QString>>
HubDirectoryProvider::resolveCityCountry(std::optional<std::int64_t> cityId,
                                         std::optional<QString> country)
{
    if (auto given = trimmedUpper(country))
        co_return given;
    if (!cityId)
        co_return std::nullopt;
    try {
        const auto city = co_await deps_.cityLookup(*cityId, std::nullopt);
        if (city)
            co_return city->countryCode.toUpper();
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectory: city country lookup failed: ") +
            QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<HubDirectoryProvider::Location> HubDirectoryProvider::currentLocation()
{
    Location location;
    if (!localCityId_)
        co_return location;
    location.cityId = localCityId_;
    location.country =
        co_await resolveCityCountry(localCityId_, prefs_.getString(kLocalCityCountry));
    co_return location;
}

// --- Pushes ---

QCoro::Task<bool> HubDirectoryProvider::pushWithCurrentCity(QString displayName,
                                                            std::optional<QString> country)
{
    if (!config_)
        co_return false;
    QPointer self(this);
    const Location location = co_await currentLocation();
    if (!self)
        co_return false;
    const bool ok = co_await reRegister(displayName, country ? country : location.country,
                                        location.cityId, std::nullopt);
    co_return ok;
}

QCoro::Task<bool> HubDirectoryProvider::pushDisplayName(QString name)
{
    return pushWithCurrentCity(std::move(name), std::nullopt);
}

QCoro::Task<bool> HubDirectoryProvider::pushLocationCountry(QString country)
{
    return pushWithCurrentCity(storedLibraryName(), std::move(country));
}

QCoro::Task<bool> HubDirectoryProvider::pushLocationCityId(std::optional<std::int64_t> cityId,
                                                           std::optional<QString> country)
{
    if (!config_)
        co_return false;
    const bool ok = co_await reRegister(storedLibraryName(), country, cityId, std::nullopt);
    co_return ok;
}

void HubDirectoryProvider::storePendingCity(std::optional<std::int64_t> cityId,
                                            const std::optional<QString>& country)
{
    prefs_.setString(kPendingCityId, cityId ? QString::number(*cityId) : QString());
    if (cityId && country && !country->isEmpty())
        prefs_.setString(kPendingCityCountry, *country);
    else
        prefs_.remove(kPendingCityCountry);
}

void HubDirectoryProvider::recordLastPushedCity(std::optional<std::int64_t> cityId,
                                                const std::optional<QString>& country)
{
    if (!cityId) {
        prefs_.remove(kLastCityId);
        prefs_.remove(kLastCityCountry);
        return;
    }
    prefs_.setInt(kLastCityId, *cityId);
    if (country && !country->isEmpty())
        prefs_.setString(kLastCityCountry, *country);
    else
        prefs_.remove(kLastCityCountry);
}

QCoro::Task<bool> HubDirectoryProvider::syncProfileValue(QString value, QString pendingKey,
                                                         bool country)
{
    if (value.isEmpty())
        co_return false;
    QPointer self(this);
    if (!config_) {
        co_await ensureRegistered();
        if (!self)
            co_return false;
    }
    if (!config_) {
        prefs_.setString(pendingKey, value);
        log(country ? QStringLiteral("HubDirectory: locationCountry sync deferred (no config yet)")
                    : QStringLiteral("HubDirectory: displayName sync deferred (no config yet)"));
        co_return false;
    }
    bool ok = false;
    if (country)
        ok = co_await pushLocationCountry(value);
    else
        ok = co_await pushDisplayName(value);
    if (!self)
        co_return ok;
    if (ok)
        prefs_.remove(pendingKey);
    else
        prefs_.setString(pendingKey, value);
    co_return ok;
}

QCoro::Task<bool> HubDirectoryProvider::syncDisplayName(QString name)
{
    return syncProfileValue(name.trimmed(), kPendingName, false);
}

QCoro::Task<bool> HubDirectoryProvider::syncLocationCountry(QString country)
{
    return syncProfileValue(country.trimmed().toUpper(), kPendingCountry, true);
}

QCoro::Task<bool> HubDirectoryProvider::syncLocationCityId(std::optional<std::int64_t> cityId,
                                                           std::optional<QString> country)
{
    QPointer self(this);
    const auto resolved = co_await resolveCityCountry(cityId, country);
    if (!self)
        co_return false;
    if (!config_) {
        co_await ensureRegistered();
        if (!self)
            co_return false;
    }
    if (!config_) {
        storePendingCity(cityId, resolved);
        log(QStringLiteral("HubDirectory: locationCityId sync deferred (no config yet)"));
        co_return false;
    }
    const bool ok = co_await pushLocationCityId(cityId, resolved);
    if (!self)
        co_return ok;
    if (ok) {
        prefs_.remove(kPendingCityId);
        prefs_.remove(kPendingCityCountry);
        recordLastPushedCity(cityId, resolved);
    } else {
        storePendingCity(cityId, resolved);
    }
    co_return ok;
}

// --- Local settings ---

void HubDirectoryProvider::setWebsite(const QString& website)
{
    website_ = website;
    prefs_.setString("hub_website", website);
    notify();
}

std::optional<QString> HubDirectoryProvider::publishableWebsite(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxWebsiteLength ||
        !UrlLauncher::isLaunchable(trimmed))
        return std::nullopt;
    return trimmed;
}

QString HubDirectoryProvider::sanitizeContact(const QString& text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression controls(
        QStringLiteral("[\\x{0}-\\x{8}\\x{B}\\x{C}\\x{E}-\\x{1F}\\x{7F}]"));
    QString clean = text;
    clean.remove(tags);
    clean.remove(controls);
    clean = clean.trimmed();
    return clean.left(kMaxContactLength);
}

void HubDirectoryProvider::setContactInfo(const QString& text)
{
    contactInfo_ = sanitizeContact(text);
    prefs_.setString("hub_contact_info", contactInfo_);
    notify();
    contactSyncTimer_.start(); // restarts a pending push: only the last edit goes out
}

QCoro::Task<std::optional<QString>> HubDirectoryProvider::sealContactFor(QString x25519PublicKey)
{
    if (contactInfo_.isEmpty() || x25519PublicKey.isEmpty())
        co_return std::nullopt;
    try {
        QString sealed = co_await ffi_.sealBlob(x25519PublicKey, contactInfo_);
        co_return sealed;
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider sealContactFor error: ") +
            QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

void HubDirectoryProvider::setShareCity(bool share)
{
    shareCity_ = share;
    prefs_.setBool("hub_share_city", share);
    notify();
}

QCoro::Task<void> HubDirectoryProvider::setLocalCityId(std::optional<std::int64_t> cityId,
                                                       std::optional<QString> country)
{
    if (cityId && *cityId < 1)
        cityId.reset();
    localCityId_ = cityId;
    if (!cityId) {
        prefs_.remove(kLocalCityId);
        prefs_.remove(kLocalCityCountry);
    } else {
        prefs_.setInt(kLocalCityId, *cityId);
        if (const auto code = trimmedUpper(country))
            prefs_.setString(kLocalCityCountry, *code);
    }
    notify();
    co_await loadSameCityHighlight();
}

// --- Start-up replays ---

QCoro::Task<void> HubDirectoryProvider::replayPendingValue(QString pendingKey, bool country)
{
    if (!config_)
        co_return;
    const auto value = pendingText(pendingKey);
    if (!value)
        co_return;
    QPointer self(this);
    log(QStringLiteral("HubDirectory: replaying pending %1 \"%2\"")
            .arg(country ? QStringLiteral("locationCountry") : QStringLiteral("displayName"),
                 *value));
    bool ok = false;
    if (country)
        ok = co_await pushLocationCountry(*value);
    else
        ok = co_await pushDisplayName(*value);
    if (self && ok)
        prefs_.remove(pendingKey);
}

QCoro::Task<void> HubDirectoryProvider::consumePendingDisplayName()
{
    return replayPendingValue(kPendingName, false);
}

QCoro::Task<void> HubDirectoryProvider::consumePendingLocationCountry()
{
    return replayPendingValue(kPendingCountry, true);
}

QCoro::Task<void> HubDirectoryProvider::consumePendingLocationCityId()
{
    if (!config_ || !prefs_.contains(kPendingCityId))
        co_return;
    std::optional<std::int64_t> cityId;
    const auto raw = prefs_.get(kPendingCityId);
    const QString* text = raw ? std::get_if<QString>(&*raw) : nullptr;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (text && !text->isEmpty()) {
        bool ok = false;
        const qint64 value = text->toLongLong(&ok);
        if (!digits.match(*text).hasMatch() || !ok || value < 1) {
            prefs_.remove(kPendingCityId);
            prefs_.remove(kPendingCityCountry);
            co_return;
        }
        cityId = value;
    } else if (!text) {
        // Neither an id nor the empty text of a pending clear.
        prefs_.remove(kPendingCityId);
        prefs_.remove(kPendingCityCountry);
        co_return;
    }
    QPointer self(this);
    const auto country = co_await resolveCityCountry(cityId, prefs_.getString(kPendingCityCountry));
    if (!self)
        co_return;
    log(QStringLiteral("HubDirectory: replaying pending locationCityId %1 country=%2")
            .arg(cityId ? QString::number(*cityId) : QStringLiteral("<clear>"),
                 country.value_or(QStringLiteral("<unknown>"))));
    const bool ok = co_await pushLocationCityId(cityId, country);
    if (!self || !ok)
        co_return;
    prefs_.remove(kPendingCityId);
    prefs_.remove(kPendingCityCountry);
    recordLastPushedCity(cityId, country);
}

QCoro::Task<bool> HubDirectoryProvider::ensureLocationCityCountryConsistency()
{
    if (!config_ || !localCityId_)
        co_return false;
    QPointer self(this);
    const std::int64_t cityId = *localCityId_;
    const auto country = co_await resolveCityCountry(cityId, prefs_.getString(kLocalCityCountry));
    if (!self || !country)
        co_return false;
    if (prefs_.getInt(kLastCityId) == std::optional<qint64>(cityId) &&
        prefs_.getString(kLastCityCountry) == country)
        co_return false;
    log(QStringLiteral("HubDirectory: location remediation: pushing cityId=%1 country=%2")
            .arg(cityId)
            .arg(*country));
    const bool ok = co_await pushLocationCityId(cityId, country);
    if (self && ok)
        recordLastPushedCity(cityId, country);
    co_return true;
}

// --- Contact ---

QCoro::Task<void> HubDirectoryProvider::syncContactToFollowers()
{
    if (contactInfo_.isEmpty()) {
        log(QStringLiteral("[CONTACT-SYNC] skip: contactInfo is empty"));
        co_return;
    }
    QPointer self(this);
    try {
        const auto records = co_await ffi_.hubDirectoryListFollowers();
        if (!self)
            co_return;
        QList<std::int64_t> ids;
        QStringList sealed;
        for (const auto& record : records) {
            const HubFollow follow = HubFollow::fromCore(record);
            const auto& key = follow.followerX25519PublicKey();
            if (follow.status() != QLatin1String("active") || !key || key->isEmpty())
                continue;
            auto blob = co_await sealContactFor(*key);
            if (!self)
                co_return;
            if (!blob)
                continue;
            ids.append(follow.id());
            sealed.append(*blob);
        }
        if (ids.isEmpty()) {
            log(QStringLiteral("[CONTACT-SYNC] no blobs to push (0 eligible followers with keys)"));
            co_return;
        }
        const int count = co_await ffi_.hubDirectorySyncContacts(ids, sealed);
        log(QStringLiteral("[CONTACT-SYNC] pushed %1 sealed contacts").arg(count));
    } catch (const std::exception& e) {
        log(QStringLiteral("[CONTACT-SYNC] ERROR: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace vellumora
