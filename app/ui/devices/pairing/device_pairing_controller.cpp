// The frame of the linked-devices page and the offering side of a pairing: the code shown with
// its countdown, the device that used it found in the device list, and its check code confirmed
// or the device removed.

#include "ui/devices/pairing/device_pairing_controller.h"

#include "platform/device_info.h"
#include "providers/devices/device_sync_provider.h"
#include "providers/devices/device_sync_texts.h"
#include "providers/devices/pairing_offer_state.h"
#include "providers/relay_nudge_subscription.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "src/native/api/core_devices.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"
#include "utils/locale/label_text.h"

namespace vellumora {

namespace {

using logging::log;

// The id joined with the pairing time, such as "7@" followed by that time, or just "7@" without
// one. With the time in it, a device paired again under the same id still counts as new.
QString deviceStamp(const protocol::CoreLinkedDevice& device)
{
    return QString::number(device.id) + QLatin1Char('@') +
           QString::fromStdString(device.pairedAt.value_or(std::string()));
}

} // namespace

DevicePairingController::DevicePairingController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), prompts_(new ViewPrompts(this))
{
    // Properties here read from both the provider and the settings, so a change in either is
    // passed on as this object's own.
    connect(&deps_.provider, &DeviceSyncProvider::changed, this, &DevicePairingController::changed);
    connect(&deps_.settings, &ThemeProvider::changed, this, &DevicePairingController::changed);
}

// Ends the two timers and the nudge subscription. Coroutines still waiting are not stopped; they
// hold a QPointer and leave when it is null.
DevicePairingController::~DevicePairingController()
{
    if (countdown_)
        deps_.timers.cancel(*countdown_);
    if (refresh_)
        deps_.timers.cancel(*refresh_);
    if (nudges_)
        nudges_->cancel();
}

QString DevicePairingController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

QString DevicePairingController::counted(const char* key, qint64 count) const
{
    return TranslationService::plural(deps_.settings.locale(), QString::fromLatin1(key), count);
}

void DevicePairingController::open()
{
    if (opened_)
        return;
    // Set first and never reset, so asking again starts no second refresh timer or subscription.
    opened_ = true;
    runDetached(loadDevices());
    runDetached(ensureDiscovery());
    armRefresh();
    if (deps_.listenToNudges) {
        // A nudge runs the same refreshTick() as the timer, so news shows without waiting for the
        // next refresh.
        QPointer self(this);
        subscribeRelayNudges(nudges_, this, QStringLiteral("DevicePairing"), [self] {
            if (self)
                self->refreshTick();
        });
    }
}

QCoro::Task<void> DevicePairingController::ensureDiscovery()
{
    // Discovery that is already announcing is left alone.
    if (deps_.isAnnouncing())
        co_return;
    co_await deps_.startDiscovery();
}

// The timer fires once, so each firing arms the next and one refresh at most is pending.
void DevicePairingController::armRefresh()
{
    QPointer self(this);
    refresh_ = deps_.timers.start(std::chrono::milliseconds(kRefreshMs), [self] {
        if (!self)
            return;
        // This timer is over; its id is dropped so that the destructor does not cancel it.
        self->refresh_.reset();
        self->refreshTick();
        self->armRefresh();
    });
}

void DevicePairingController::refreshTick()
{
    // Work depends on the view: the device list is reloaded, and a shown code is checked for use
    // while it has neither a check code nor too many wrong tries. In the enterCode view nothing is
    // fetched.
    if (view_ == QLatin1String("devices"))
        runDetached(loadDevices(true));
    else if (view_ == QLatin1String("showCode") && pairingCode_ && !offerCheck_ && !offerGuessed_)
        runDetached(watchOffer());
}

void DevicePairingController::openLinkDevice()
{
    if (deps_.push)
        deps_.push(QStringLiteral("/profile/link-device"));
}

void DevicePairingController::back()
{
    // Only the device list leaves the page; from the other views, back drops the pairing and
    // returns to the list.
    if (view_ == QLatin1String("devices"))
        deps_.go(QStringLiteral("/settings"));
    else
        cancelPairing();
}

void DevicePairingController::setView(QString view)
{
    view_ = std::move(view);
    emit changed();
}

QString DevicePairingController::title() const
{
    if (view_ == QLatin1String("showCode"))
        return text("pairing_code_title");
    if (view_ == QLatin1String("enterCode"))
        return text("pairing_enter_title");
    return text("pairing_title");
}

// Clears the state of both sides, whichever was active. A watchOffer() still waiting finds
// pairingCode_ empty when it resumes and drops its result.
void DevicePairingController::cancelPairing()
{
    if (countdown_)
        deps_.timers.cancel(*countdown_);
    countdown_.reset();
    typedCode_.clear();
    pairingCode_.reset();
    isGenerating_ = false;
    isAccepting_ = false;
    offerCheck_.reset();
    offerGuessed_ = false;
    joinCheck_.reset();
    // Last, because setView() emits changed and bound properties must read the cleared state.
    setView(QStringLiteral("devices"));
}

void DevicePairingController::errorSnack(const QString& error)
{
    deps_.snackBars.error(LabelText::join(text(LabelText::kKey), text("pairing_error"), error));
}

// --- Offering side ---

void DevicePairingController::generateCode()
{
    runDetached(generateCodeNow());
}

// Makes an offer in a fixed order: library UUID, list of linked devices, then the offer itself.
// After each wait the QPointer is tested before any member is touched, since the page may be gone.
QCoro::Task<void> DevicePairingController::generateCodeNow()
{
    QPointer self(this);
    // The countdown of an earlier offer must not run on and expire the new one.
    if (countdown_)
        deps_.timers.cancel(*countdown_);
    countdown_.reset();
    isGenerating_ = true;
    offerCheck_.reset();
    offerGuessed_ = false;
    setView(QStringLiteral("showCode"));
    std::optional<protocol::CorePairingOffer> offer;
    QSet<QString> before;
    try {
        QCoro::Task<QString> uuidTask = deps_.libraryUuid();
        const QString uuid = co_await std::move(uuidTask);
        if (!self)
            co_return;
        // What is linked already: the device that uses this offer is the one that is new.
        const auto linked = co_await native::deviceListLinked();
        if (!self)
            co_return;
        // Filled before the offer exists. Taken later, the list could already hold a device that
        // used the code at once, and watchOffer() would pass it over.
        for (const auto& device : linked)
            before.insert(deviceStamp(device));
        offer = co_await native::deviceGeneratePairingOffer(deps_.device.hostName().toStdString(),
                                                            uuid.toStdString());
    } catch (const std::exception& e) {
        // Only logged here; the offer stays empty, and the test below turns that into the message
        // for the user.
        log(QStringLiteral("DevicePairing: generateCode error: ") + QString::fromUtf8(e.what()));
    }
    // Needed after the catch as well: an awaited call may throw after the page is gone.
    if (!self)
        co_return;
    if (!offer) {
        isGenerating_ = false;
        setView(QStringLiteral("devices"));
        deps_.snackBars.error(text("pairing_error"));
        co_return;
    }
    // Stored together with the code it belongs to; watchOffer() compares later device lists with
    // this one.
    devicesAtOffer_ = std::move(before);
    pairingCode_ = QString::fromStdString(offer->code);
    isGenerating_ = false;
    remainingSeconds_ = kOfferSeconds;
    startCountdown();
    emit changed();
}

void DevicePairingController::startCountdown()
{
    // Replaces a running countdown, so two timers never count the same seconds.
    if (countdown_)
        deps_.timers.cancel(*countdown_);
    QPointer self(this);
    countdown_ = deps_.timers.start(std::chrono::seconds(1), [self] {
        if (self)
            self->tick();
    });
}

void DevicePairingController::tick()
{
    // The timer that called has fired; startCountdown() must find no old id to cancel.
    countdown_.reset();
    --remainingSeconds_;
    // From 2 the first tick leaves 1 and goes on; the next leaves 0 and the code expires. An offer
    // thus lasts kOfferSeconds ticks.
    if (remainingSeconds_ >= 1) {
        startCountdown();
        emit changed();
        // The offering side learns that its code was used from the device list.
        runDetached(watchOffer());
        return;
    }
    remainingSeconds_ = 0;
    // Cleared before the view changes, so that a watchOffer() still waiting can no longer accept a
    // device for the expired code.
    pairingCode_.reset();
    setView(QStringLiteral("devices"));
    deps_.snackBars.info(text("pairing_code_expired"));
}

QCoro::Task<void> DevicePairingController::watchOffer()
{
    // Countdown ticks, the refresh timer and nudges all lead here; watching_ lets one check run at
    // a time, so a slow answer does not pile up calls.
    if (watching_ || offerCheck_ || offerGuessed_ || !pairingCode_)
        co_return;
    QPointer self(this);
    watching_ = true;
    // A copy, because pairingCode_ may be emptied or replaced during the waits; it is compared
    // again afterwards.
    const std::string code = pairingCode_->toStdString();
    bool guessed = false;
    std::vector<protocol::CoreLinkedDevice> linked;
    try {
        guessed = co_await pairingOfferGuessed(code);
        if (self)
            linked = co_await native::deviceListLinked();
    } catch (const std::exception& e) {
        // An error leaves the list empty, so no device is found and a later tick tries again.
        log(QStringLiteral("DevicePairing: loadDevices error: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Reset before the returns below; left set, it would block each later check.
    watching_ = false;
    // Another offer may have been made meanwhile.
    if (view_ != QLatin1String("showCode") || !pairingCode_ || offerCheck_ || offerGuessed_ ||
        pairingCode_->toStdString() != code)
        co_return;
    // Comes before the device search: an offer stopped by wrong codes shows no check code, even if
    // a new device is in the list.
    if (guessed) {
        offerStopped();
        co_return;
    }
    for (const auto& device : linked) {
        // A device that used the offer but has not revealed its nonce has no code yet: it shows
        // up at a next tick, or never.
        if (device.confirmed || !device.checkCode || devicesAtOffer_.contains(deviceStamp(device)))
            continue;
        // The first new, unconfirmed device with a check code is taken, and its id is kept for
        // finishCheck(). From here on checking() is true.
        offerCheck_ = CheckStep{QString::fromStdString(device.name),
                                QString::fromStdString(*device.checkCode), device.id};
        // The offer is used: its countdown ends; the device waits for the confirmation.
        if (countdown_)
            deps_.timers.cancel(*countdown_);
        countdown_.reset();
        emit changed();
        co_return;
    }
}

void DevicePairingController::offerStopped()
{
    log(QStringLiteral("DevicePairing: the offer took too many wrong codes and takes no more"));
    // The code itself stays set. This flag is what ends the checks in refreshTick() and
    // watchOffer(), until cancelPairing() or a new offer clears it.
    offerGuessed_ = true;
    if (countdown_)
        deps_.timers.cancel(*countdown_);
    countdown_.reset();
    emit changed();
}

// Turns an exception into its text, with empty text meaning success. It uses no member, so it may
// finish after the page is gone.
QCoro::Task<QString> DevicePairingController::confirmOrRemove(bool confirm, std::int32_t id)
{
    try {
        if (confirm)
            co_await native::deviceConfirmLinked(id);
        else
            co_await native::deviceRemoveLinked(id);
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

// Ends the check for both sides; the view at the start decides which step is meant. Confirming
// needs a check code, rejecting does not.
QCoro::Task<void> DevicePairingController::finishCheck(bool confirm)
{
    const bool offering = view_ == QLatin1String("showCode");
    // A reference to the member, not a copy, so it must not be read after the wait below.
    const auto& step = offering ? offerCheck_ : joinCheck_;
    if (!step || confirming_ || (confirm && step->code.isEmpty()))
        co_return;
    QPointer self(this);
    // Copied: cancelling the pairing meanwhile empties the step.
    const std::int32_t id = step->deviceId;
    const QString name = step->name;
    // Blocks a second confirm or reject while this one waits.
    confirming_ = true;
    emit changed();
    const QString failure = co_await confirmOrRemove(confirm, id);
    if (!self)
        co_return;
    confirming_ = false;
    if (!failure.isEmpty()) {
        emit changed();
        // The step is kept after a failure. A plain error message covers the offering side and any
        // rejection; a failed confirmation on the joining side goes to halfPaired() instead.
        if (offering || !confirm) {
            errorSnack(failure);
        } else {
            log(QStringLiteral("DevicePairing: failed to confirm the offerer: ") + failure);
            halfPaired(failure);
        }
        co_return;
    }
    if (!offering && confirm)
        log(QStringLiteral("DevicePairing: registered offerer \"%1\" as linked device").arg(name));
    // The selection is dropped in both places that hold it before the list is loaded again.
    selected_ = -1;
    installations_.select(-1);
    cancelPairing();
    if (confirm)
        deps_.snackBars.success(text("pairing_success"));
    else if (offering)
        deps_.snackBars.info(text("pairing_remove_success"));
    // After cancelPairing(), so the device list is in view again when it is reloaded.
    co_await loadDevices();
}

void DevicePairingController::copyCode()
{
    deps_.copy(pairingCode());
    deps_.snackBars.info(text("copied"), 1000);
}

QString DevicePairingController::codeLabel() const
{
    // Spaces set the characters apart: "123456" becomes "1 2 3 4 5 6" after the title.
    QStringList digits;
    for (const QChar c : pairingCode())
        digits << QString(c);
    return LabelText::join(text(LabelText::kKey), text("pairing_code_title"),
                           digits.join(QLatin1Char(' ')));
}

QString DevicePairingController::expiryText() const
{
    // The translation carries "%s" where the remaining time goes.
    return text("pairing_code_expires")
        .replace(QStringLiteral("%s"), device_sync_texts::countdown(remainingSeconds_));
}

// --- Both sides ---

bool DevicePairingController::checking() const
{
    // A step counts only in its own side's view, so one left over from the other side is not
    // shown.
    return (view_ == QLatin1String("showCode") && offerCheck_) ||
           (view_ == QLatin1String("enterCode") && joinCheck_);
}

QString DevicePairingController::checkCode() const
{
    if (view_ == QLatin1String("showCode") && offerCheck_)
        return offerCheck_->code;
    if (view_ == QLatin1String("enterCode") && joinCheck_)
        return joinCheck_->code;
    return {};
}

QString DevicePairingController::checkText() const
{
    // Any view but showCode falls to the joining side's step, which is empty when no check is open
    // there.
    const auto& step = view_ == QLatin1String("showCode") ? offerCheck_ : joinCheck_;
    if (!step)
        return {};
    return text("pairing_check_instruction").replace(QStringLiteral("%s"), step->name);
}

void DevicePairingController::confirmCheck()
{
    // Nothing to compare, nothing to confirm.
    if (canConfirm())
        runDetached(finishCheck(true));
}

void DevicePairingController::rejectCheck()
{
    // Needs only an open step; unlike a confirmation, it works without a code to compare.
    if (checking())
        runDetached(finishCheck(false));
}

bool DevicePairingController::discoveryEnabled() const
{
    return deps_.settings.networkDiscoveryEnabled();
}

void DevicePairingController::setDiscovery(bool on)
{
    runDetached(toggleDiscovery(on));
}

QCoro::Task<void> DevicePairingController::toggleDiscovery(bool on)
{
    QPointer self(this);
    co_await deps_.settings.setNetworkEnabled(on);
    // Switched off, there are no peers to look for, so only switching on goes further.
    if (!self || !on)
        co_return;
    // The pause lies between the switch and the search, and the page may close during it, hence
    // the second test.
    co_await deps_.wait(kSwitchWait);
    if (!self)
        co_return;
    co_await loadLocalPeers();
}

} // namespace vellumora
