// Follows, the names and avatars of other libraries, and hub borrow requests of
// HubDirectoryProvider.

#include "providers/hub_directory_provider.h"

#include "services/bridge/ffi_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QDebug>
#include <QPointer>

namespace vellumora {

using protocol::CoreHubBorrowRequest;

namespace {

using vellumora::logging::log;

std::vector<HubFollow> toFollows(const std::vector<protocol::CoreHubFollow>& records)
{
    std::vector<HubFollow> out;
    out.reserve(records.size());
    for (const auto& record : records)
        out.push_back(HubFollow::fromCore(record));
    return out;
}

std::optional<QString> optionalText(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

QString errorOf(std::exception_ptr error)
{
    return ffi_policy::errorText(std::move(error));
}

} // namespace

void HubDirectoryProvider::setBusy(const QString& key, bool busy)
{
    // Screens show a spinner per busy key: they hear of each change.
    if (busyKeys_.contains(key) == busy)
        return;
    if (busy)
        busyKeys_.insert(key);
    else
        busyKeys_.remove(key);
    notify();
}

// --- Follows ---

QCoro::Task<bool> HubDirectoryProvider::follow(QString nodeId)
{
    QPointer self(this);
    setBusy(nodeId, true);
    actionError_.reset();
    notify();
    std::exception_ptr failure;
    try {
        if (!config_) {
            const bool registered = co_await ensureSilentRegistration();
            if (!self)
                co_return false;
            if (!registered) {
                actionError_ = QStringLiteral("Registration failed");
                setBusy(nodeId, false);
                notify();
                co_return false;
            }
        }
        co_await ffi_.hubDirectoryFollow(nodeId);
        if (!self)
            co_return false;
        co_await loadFollowing();
        if (!self)
            co_return false;
        setBusy(nodeId, false);
        notify();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    actionError_ = errorOf(failure);
    log("HubDirectoryProvider follow error: " + *actionError_);
    setBusy(nodeId, false);
    notify();
    co_return false;
}

QCoro::Task<bool> HubDirectoryProvider::unfollow(QString nodeId)
{
    QPointer self(this);
    setBusy(nodeId, true);
    actionError_.reset();
    notify();
    const bool ok = co_await ffi_.hubDirectoryUnfollow(nodeId);
    if (!self)
        co_return false;
    if (ok)
        co_await loadFollowing();
    else
        actionError_ = QStringLiteral("Unfollow failed");
    if (!self)
        co_return false;
    setBusy(nodeId, false);
    notify();
    co_return ok;
}

QCoro::Task<bool> HubDirectoryProvider::resolveFollow(std::int64_t followId, QString action,
                                                      std::optional<QString> encryptedContact)
{
    QPointer self(this);
    const QString key = QStringLiteral("resolve_%1").arg(followId);
    setBusy(key, true);
    actionError_.reset();
    notify();
    bool ok = false;
    try {
        const auto updated =
            co_await ffi_.hubDirectoryResolveFollow(followId, action, encryptedContact);
        if (!self)
            co_return false;
        if (updated) {
            auto pending = loadPendingRequests();
            auto followers = loadFollowers();
            co_await std::move(pending);
            co_await std::move(followers);
            ok = true;
        } else {
            actionError_ = QStringLiteral("Follow answer failed");
        }
    } catch (...) {
        if (self)
            actionError_ = errorOf(std::current_exception());
    }
    if (!self)
        co_return false;
    setBusy(key, false);
    notify();
    co_return ok;
}

QCoro::Task<void> HubDirectoryProvider::loadFollowing()
{
    QPointer self(this);
    try {
        const auto records = co_await ffi_.hubDirectoryListFollowing();
        if (!self)
            co_return;
        following_ = toFollows(records);
        log(QStringLiteral("[CONTACT-READ] loadFollowing: %1 follows").arg(following_.size()));
        QStringList nodes;
        for (const HubFollow& f : following_) {
            const auto& sealed = f.encryptedContact();
            log(QStringLiteral("[CONTACT-READ]   id=%1 followed=%2 encryptedContact=%3")
                    .arg(f.id())
                    .arg(f.followedNodeId().left(8),
                         sealed ? QString::number(sealed->size()) : QStringLiteral("null")));
            nodes.append(f.followedNodeId());
        }
        resolveNames(nodes);
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider loadFollowing error: ") +
            QString::fromUtf8(e.what()));
    }
    if (self)
        notify();
}

QCoro::Task<void> HubDirectoryProvider::loadFollowers()
{
    return loadFollowsTowardsUs(ffi_.hubDirectoryListFollowers(), followers_, "loadFollowers");
}

QCoro::Task<void> HubDirectoryProvider::loadPendingRequests()
{
    return loadFollowsTowardsUs(ffi_.hubDirectoryPendingRequests(), pendingRequests_,
                                "loadPendingRequests");
}

QCoro::Task<void>
HubDirectoryProvider::loadFollowsTowardsUs(QCoro::Task<std::vector<protocol::CoreHubFollow>> call,
                                           std::vector<HubFollow>& list, const char* operation)
{
    QPointer self(this);
    try {
        const auto records = co_await std::move(call);
        if (!self)
            co_return;
        list = toFollows(records);
        QStringList nodes;
        for (const HubFollow& f : list)
            nodes.append(f.followerNodeId());
        resolveNames(nodes);
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider %1 error: %2")
                .arg(QLatin1String(operation), QString::fromUtf8(e.what())));
    }
    if (self)
        notify();
}

std::optional<HubFollow> HubDirectoryProvider::followFor(const QString& nodeId) const
{
    for (const HubFollow& f : following_)
        if (f.followedNodeId() == nodeId)
            return f;
    return std::nullopt;
}

std::optional<QString> HubDirectoryProvider::followStatusFor(const QString& nodeId) const
{
    if (const auto f = followFor(nodeId))
        return f->status();
    return std::nullopt;
}

bool HubDirectoryProvider::hasIncomingFollowRequestFrom(const QString& nodeId) const
{
    return std::any_of(pendingRequests_.begin(), pendingRequests_.end(),
                       [&](const HubFollow& f) { return f.followerNodeId() == nodeId; });
}

// --- Names and avatars ---

std::optional<QString> HubDirectoryProvider::customFollowName(const QString& nodeId) const
{
    const auto it = customFollowNames_.constFind(nodeId);
    if (it == customFollowNames_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> HubDirectoryProvider::displayNameFor(const QString& nodeId)
{
    if (auto custom = customFollowName(nodeId))
        return custom;
    if (const auto it = resolvedNames_.constFind(nodeId); it != resolvedNames_.constEnd())
        return *it;
    for (const HubProfile& entry : directoryEntries_) {
        if (entry.nodeId() == nodeId) {
            resolvedNames_.insert(nodeId, entry.displayName());
            return entry.displayName();
        }
    }
    return std::nullopt;
}

bool HubDirectoryProvider::recentlyNotFound(const QString& nodeId)
{
    const auto it = notFoundCache_.find(nodeId);
    if (it == notFoundCache_.end())
        return false;
    if (it->msecsTo(now()) * 1000 < kNotFoundMicros)
        return true;
    notFoundCache_.erase(it);
    return false;
}

void HubDirectoryProvider::cacheAvatar(const QString& nodeId,
                                       const std::optional<QString>& avatarJson)
{
    if (!avatarJson || avatarJson->isEmpty())
        return;
    const auto json = nlohmann::ordered_json::parse(avatarJson->toStdString(), nullptr, false);
    if (!json.is_object())
        return;
    try {
        avatarCache_.insert_or_assign(nodeId, AvatarConfig::fromJson(json));
    } catch (const std::exception&) {
        // An avatar the application cannot read is left out, as an undecodable one.
    }
}

void HubDirectoryProvider::resolveNames(const QStringList& nodeIds)
{
    QSet<QString> seen;
    for (const QString& nodeId : nodeIds) {
        if (nodeId.isEmpty() || seen.contains(nodeId) || resolvedNames_.contains(nodeId) ||
            lookupsInFlight_.contains(nodeId) || recentlyNotFound(nodeId))
            continue;
        seen.insert(nodeId);
        lookupsInFlight_.insert(nodeId);
        nameQueue_.append(nodeId);
    }
    pumpNameLookups();
}

void HubDirectoryProvider::pumpNameLookups()
{
    while (namesInFlight_ < kMaxNameLookups && !nameQueue_.isEmpty()) {
        ++namesInFlight_;
        runDetached(lookUpName(nameQueue_.takeFirst()));
    }
}

QCoro::Task<void> HubDirectoryProvider::lookUpName(QString nodeId)
{
    QPointer self(this);
    std::exception_ptr failure;
    try {
        const protocol::CoreHubProfile profile = co_await deps_.profileLookup(nodeId);
        if (!self)
            co_return;
        --namesInFlight_;
        lookupsInFlight_.remove(nodeId);
        resolvedNames_.insert(nodeId, QString::fromStdString(profile.displayName));
        notFoundCache_.remove(nodeId);
        cacheAvatar(nodeId, optionalText(profile.avatarConfig));
        notify();
        pumpNameLookups();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --namesInFlight_;
    lookupsInFlight_.remove(nodeId);
    const QString text = errorOf(failure);
    if (text.contains(QLatin1String("Hub error 404")))
        notFoundCache_.insert(nodeId, now());
    log(QStringLiteral("HubDirectoryProvider _resolveNames(%1): %2").arg(nodeId, text));
    pumpNameLookups();
}

QCoro::Task<void> HubDirectoryProvider::refreshName(QString nodeId)
{
    if (recentlyNotFound(nodeId))
        co_return;
    QPointer self(this);
    std::exception_ptr failure;
    try {
        const protocol::CoreHubProfile profile = co_await deps_.profileLookup(nodeId);
        if (!self)
            co_return;
        resolvedNames_.insert(nodeId, QString::fromStdString(profile.displayName));
        notFoundCache_.remove(nodeId);
        cacheAvatar(nodeId, optionalText(profile.avatarConfig));
        notify();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const QString text = errorOf(failure);
    if (text.contains(QLatin1String("Hub error 404")))
        notFoundCache_.insert(nodeId, now());
    log(QStringLiteral("HubDirectoryProvider refreshName(%1): %2").arg(nodeId, text));
}

void HubDirectoryProvider::invalidateNameCache()
{
    resolvedNames_.clear();
    avatarCache_.clear();
    notFoundCache_.clear();
}

std::optional<AvatarConfig> HubDirectoryProvider::avatarConfigFor(const QString& nodeId) const
{
    const auto it = avatarCache_.find(nodeId);
    if (it == avatarCache_.end())
        return std::nullopt;
    return it->second;
}

QCoro::Task<std::optional<QString>> HubDirectoryProvider::openContact(QString sealed)
{
    try {
        QString plain = co_await ffi_.openBlob(sealed);
        co_return plain;
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider openContact error: ") +
            QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// --- Hub borrow requests ---

QCoro::Task<bool> HubDirectoryProvider::createBorrowRequest(QString lenderNodeId, QString isbn,
                                                            QString title)
{
    try {
        co_await ffi_.hubDirectoryCreateBorrowRequest(lenderNodeId, isbn, title);
    } catch (const std::exception& e) {
        log(QStringLiteral("HubDirectoryProvider createBorrowRequest error: ") +
            QString::fromUtf8(e.what()));
        throw;
    }
    co_return true;
}

QCoro::Task<bool> HubDirectoryProvider::cancelHubBorrowRequest(std::int64_t requestId)
{
    // A refused cancel keeps the request on the screen with the reason.
    return runHubBorrowAction(requestId, ffi_.hubDirectoryCancelBorrowRequest(requestId), false,
                              "cancelHubBorrowRequest");
}

QCoro::Task<bool> HubDirectoryProvider::resolveHubBorrowRequest(std::int64_t requestId,
                                                                QString status,
                                                                std::optional<int> loanDurationDays)
{
    auto answer = [](QCoro::Task<CoreHubBorrowRequest> call) -> QCoro::Task<void> {
        co_await std::move(call);
    };
    return runHubBorrowAction(
        requestId,
        answer(ffi_.hubDirectoryResolveBorrowRequest(requestId, status, loanDurationDays)), true,
        "resolveHubBorrowRequest");
}

QCoro::Task<bool> HubDirectoryProvider::runHubBorrowAction(std::int64_t requestId,
                                                           QCoro::Task<void> call, bool incoming,
                                                           const char* operation)
{
    QPointer self(this);
    const QString key = QStringLiteral("hub_borrow_%1").arg(requestId);
    setBusy(key, true);
    actionError_.reset();
    notify();
    std::exception_ptr failure;
    try {
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        actionError_ = errorOf(failure);
        log(QStringLiteral("HubDirectoryProvider %1 error: %2")
                .arg(QLatin1String(operation), *actionError_));
    } else {
        if (incoming)
            co_await loadIncomingHubRequests();
        else
            co_await loadOutgoingHubRequests();
        if (!self)
            co_return false;
    }
    setBusy(key, false);
    notify();
    co_return !failure;
}

void HubDirectoryProvider::dismissHubRequest(std::int64_t requestId)
{
    dismissedHubRequestIds_.insert(requestId);
    notify();
}

QCoro::Task<void> HubDirectoryProvider::loadIncomingHubRequests()
{
    return loadHubRequests(ffi_.hubDirectoryIncomingBorrowRequests(), allIncomingHubRequests_);
}

QCoro::Task<void> HubDirectoryProvider::loadOutgoingHubRequests()
{
    return loadHubRequests(ffi_.hubDirectoryOutgoingBorrowRequests(), allOutgoingHubRequests_);
}

QCoro::Task<void>
HubDirectoryProvider::loadHubRequests(QCoro::Task<std::vector<CoreHubBorrowRequest>> call,
                                      std::vector<CoreHubBorrowRequest>& list)
{
    QPointer self(this);
    auto requests = co_await std::move(call);
    if (!self)
        co_return;
    list = std::move(requests);
    notify();
}

std::vector<CoreHubBorrowRequest> HubDirectoryProvider::incomingHubRequests() const
{
    std::vector<CoreHubBorrowRequest> out;
    for (const auto& request : allIncomingHubRequests_)
        if (!dismissedHubRequestIds_.contains(request.id))
            out.push_back(request);
    return out;
}

std::vector<CoreHubBorrowRequest> HubDirectoryProvider::outgoingHubRequests() const
{
    std::vector<CoreHubBorrowRequest> out;
    for (const auto& request : allOutgoingHubRequests_)
        if (!dismissedHubRequestIds_.contains(request.id))
            out.push_back(request);
    return out;
}

} // namespace vellumora
