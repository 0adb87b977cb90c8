/*
 * Drives a dialog that first offers to load an identity again or to replace it, and afterwards
 * names who has to pair again. retry() and regenerate() start retryIdentity() and askRegenerate()
 * detached; both turn away while busy_ or closed_ is set, and after a wait they test their
 * QPointer and closed_ before using members again. A successful retry closes the dialog. A
 * successful regeneration publishes the keys, gathers targets_ and sets done_, which moves view()
 * on from "initial".
 */
#include "ui/devices/recovery/identity_recovery_controller.h"

#include "services/bridge/ffi_service_policy.h"
#include "ui/catalogue/view_prompts.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QVariantMap>

#include <exception>

namespace vellumora {

namespace {

using logging::log;

// A peer's name for the list: the display name when it is a non-empty text, else the name.
// Throws for a name that is present but no text (the whole peer list is then left out).
QString repairPeerName(const nlohmann::ordered_json& peer)
{
    // An absent or null field comes back empty, like a blank one, so a display_name of "  " beside
    // a name of " Studio " gives "Studio". `name` is read only in that case.
    const auto field = [&](const char* key) -> QString {
        const auto it = peer.find(key);
        if (it == peer.end() || it->is_null())
            return {};
        if (!it->is_string())
            throw std::runtime_error(std::string("peer ") + key + " is not a text");
        return QString::fromStdString(it->get<std::string>()).trimmed();
    };
    const QString display = field("display_name");
    return display.isEmpty() ? field("name") : display;
}

// Takes true or the integer 1 as done; 2, 1.0, "1" and null count as not exchanged. The type is
// tested first because get<bool>() throws on a value that is no boolean.
bool keysExchanged(const nlohmann::ordered_json& peer)
{
    const auto it = peer.find("key_exchange_done");
    if (it == peer.end())
        return false;
    return (it->is_boolean() && it->get<bool>()) ||
           (it->is_number_integer() && it->get<std::int64_t>() == 1);
}

} // namespace

// prompts_ is a raw pointer that needs no delete: as a QObject child it goes with this controller.
IdentityRecoveryController::IdentityRecoveryController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), prompts_(new ViewPrompts(this))
{
}

bool IdentityRecoveryController::isIdentityDecryptFailure(const QString& error)
{
    // The marker may stand anywhere in the text, so an error wrapped in further words is still
    // recognised.
    return error.contains(QLatin1String("E_IDENTITY_DECRYPT_FAILED"));
}

QString IdentityRecoveryController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

// done_ is asked first, because an empty targets_ means "no one to pair again" only after a
// regeneration.
QString IdentityRecoveryController::view() const
{
    if (!done_)
        return QStringLiteral("initial");
    return targets_.empty() ? QStringLiteral("success") : QStringLiteral("repair");
}

QString IdentityRecoveryController::repairTitle() const
{
    // Exactly one target takes the singular text; with 3 targets the other text gets "3" in place
    // of {count}.
    QString title = text(targets_.size() == 1 ? "identity_recovery_success_repair_title_one"
                                              : "identity_recovery_success_repair_title_other");
    return title.replace(QLatin1String("{count}"), QString::number(targets_.size()));
}

QVariantList IdentityRecoveryController::targetList() const
{
    QVariantList list;
    for (const auto& target : targets_)
        list.append(QVariantMap{{QStringLiteral("name"), target.name},
                                {QStringLiteral("linkedDevice"), target.linkedDevice}});
    return list;
}

void IdentityRecoveryController::retry()
{
    runDetached(retryIdentity());
}

void IdentityRecoveryController::regenerate()
{
    runDetached(askRegenerate());
}

void IdentityRecoveryController::finish()
{
    closeWith(true);
}

void IdentityRecoveryController::goToNetwork()
{
    closeWith(true);
    if (deps_.go)
        deps_.go(QStringLiteral("/network"));
}

// closed_ is set before the signal and the callback, so a call that either leads back here stops
// at the guard and deps_.close runs at most once.
void IdentityRecoveryController::closeWith(bool value)
{
    if (closed_)
        return;
    closed_ = true;
    emit changed();
    if (deps_.close)
        deps_.close(value);
}

QCoro::Task<void> IdentityRecoveryController::retryIdentity()
{
    if (busy_ || closed_)
        co_return;
    // The controller may be destroyed while the load is awaited. self is then null, and it has to
    // be tested before closed_, which is itself a member.
    QPointer self(this);
    // Set before the first wait, so a second call during the load returns at the guard above.
    busy_ = true;
    error_.clear();
    emit changed();
    std::exception_ptr failure;
    try {
        auto load = deps_.initIdentity(deps_.libraryUuid);
        co_await std::move(load);
    } catch (...) {
        // The failure is only kept here: members such as error_ may not be touched until the check
        // below has shown that the controller still exists.
        failure = std::current_exception();
    }
    if (!self || closed_)
        co_return;
    if (!failure) {
        closeWith(true);
        co_return;
    }
    const QString reason = ffi_policy::errorText(failure);
    log(QStringLiteral("IdentityRecovery: retry failed: ") + reason);
    busy_ = false;
    // A repeated decryption failure gets its own fixed text; any other failure shows its reason in
    // place of {error}.
    error_ = isIdentityDecryptFailure(reason) ? text("identity_recovery_retry_still_failing")
                                              : text("identity_recovery_retry_unexpected_error")
                                                    .replace(QLatin1String("{error}"), reason);
    emit changed();
}

QCoro::Task<void> IdentityRecoveryController::askRegenerate()
{
    if (busy_ || closed_)
        co_return;
    QPointer self(this);
    const QVariantMap question{
        {QStringLiteral("title"), text("identity_recovery_confirm_title")},
        {QStringLiteral("message"), text("identity_recovery_confirm_body")},
        {QStringLiteral("confirm"), text("identity_recovery_btn_regenerate")}};
    const auto answer = co_await prompts_->ask(QStringLiteral("confirmRegenerate"), question);
    // No answer and a refusal both end here with nothing changed. closed_ is tested again because
    // the dialog can close while the question is open.
    if (!self || closed_ || !answer || !answer->toBool())
        co_return;
    busy_ = true;
    error_.clear();
    emit changed();
    std::exception_ptr failure;
    try {
        auto replace = deps_.regenerate(deps_.libraryUuid);
        co_await std::move(replace);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || closed_)
        co_return;
    if (failure) {
        const QString reason = ffi_policy::errorText(failure);
        log(QStringLiteral("IdentityRecovery: regeneration failed: ") + reason);
        // done_ stays false, so view() remains "initial", and clearing busy_ allows another
        // attempt.
        busy_ = false;
        error_ = text("identity_recovery_regen_failed").replace(QLatin1String("{error}"), reason);
        emit changed();
        co_return;
    }
    // Runs only after the regeneration has succeeded, and before the lists are awaited, so a slow
    // or failing read cannot hold it back.
    if (deps_.publishKeys)
        deps_.publishKeys();
    auto load = loadTargets();
    std::vector<IdentityRepairTarget> targets = co_await std::move(load);
    if (!self || closed_)
        co_return;
    // Targets, busy_ and done_ change together before one signal; otherwise the view could show
    // "success" for a moment before "repair".
    targets_ = std::move(targets);
    busy_ = false;
    done_ = true;
    emit changed();
}

// QCoro tasks start running when they are created, so calling both functions before awaiting
// either lets the reads overlap. deps_ is used only before the first wait; the rest works on
// locals and the static repairTargets(), and so does not need the controller to be alive.
QCoro::Task<std::vector<IdentityRepairTarget>> IdentityRecoveryController::loadTargets()
{
    // Both sources together; a failing one counts as empty.
    std::optional<QCoro::Task<std::vector<protocol::CoreLinkedDevice>>> devicesRead;
    std::optional<QCoro::Task<std::pair<int, nlohmann::ordered_json>>> peersRead;
    // A function can throw before it hands back a task, which the handlers around the awaits below
    // would not catch; hence a handler for each stage.
    try {
        if (deps_.linkedDevices)
            devicesRead.emplace(deps_.linkedDevices());
    } catch (const std::exception& e) {
        log(QStringLiteral("IdentityRecovery: linked devices unreadable: ") +
            QString::fromUtf8(e.what()));
    }
    try {
        if (deps_.peers)
            peersRead.emplace(deps_.peers());
    } catch (const std::exception& e) {
        log(QStringLiteral("IdentityRecovery: peers unreadable: ") + QString::fromUtf8(e.what()));
    }
    std::vector<protocol::CoreLinkedDevice> devices;
    std::optional<std::pair<int, nlohmann::ordered_json>> peers;
    if (devicesRead) {
        try {
            devices = co_await std::move(*devicesRead);
        } catch (const std::exception& e) {
            log(QStringLiteral("IdentityRecovery: linked devices unreadable: ") +
                QString::fromUtf8(e.what()));
        }
    }
    if (peersRead) {
        try {
            peers = co_await std::move(*peersRead);
        } catch (const std::exception& e) {
            log(QStringLiteral("IdentityRecovery: peers unreadable: ") +
                QString::fromUtf8(e.what()));
        }
    }
    co_return repairTargets(devices, peers);
}

// Devices "Phone" and " " with a peer "Studio" whose key_exchange_done is 1 give {"Phone", true}
// and {"Studio", false}. A name found in both sources is listed twice, told apart by linkedDevice.
std::vector<IdentityRepairTarget> IdentityRecoveryController::repairTargets(
    const std::vector<protocol::CoreLinkedDevice>& devices,
    const std::optional<std::pair<int, nlohmann::ordered_json>>& peers)
{
    std::vector<IdentityRepairTarget> targets;
    for (const auto& device : devices) {
        const QString name = QString::fromStdString(device.name).trimmed();
        if (!name.isEmpty())
            targets.push_back({name, true});
    }
    // Without a reply of status 200 whose body holds a `data` array, the linked devices alone are
    // the result.
    if (!peers || peers->first != 200 || !peers->second.is_object())
        return targets;
    const auto data = peers->second.find("data");
    if (data == peers->second.end() || !data->is_array())
        return targets;
    // Peers are collected apart and appended only once the whole list has been read, so a throw
    // halfway through leaves no partial peer list.
    std::vector<IdentityRepairTarget> peerTargets;
    try {
        for (const auto& peer : *data) {
            // Skipped before its name is read, so an unusable name on a peer without exchanged
            // keys does not discard the others.
            if (!peer.is_object() || !keysExchanged(peer))
                continue;
            const QString name = repairPeerName(peer);
            if (!name.isEmpty())
                peerTargets.push_back({name, false});
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("IdentityRecovery: peer list unreadable: ") +
            QString::fromUtf8(e.what()));
        return targets;
    }
    targets.insert(targets.end(), peerTargets.begin(), peerTargets.end());
    return targets;
}

} // namespace vellumora
