// The join tab of the link-device page: the own core pairs with the typed code and address, the
// user compares the check code, and then the core pulls the copy sealed over the pairing and
// takes it in one transaction with the library's identity once the library UUID was taken over.
// A failure at any step gives the UUID back and drops the copy and the pairing; when the last
// step's answer is lost, the UUID kept is the one the core says it holds, and while the core
// cannot be asked the page says so and asks again on the user's word, touching nothing. Tasks
// are named before they are awaited: GCC 12 hands an awaited call's temporaries over empty.

#include "ui/devices/link/link_device_controller.h"

#include "services/api/api_request_error.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

namespace vellumora {

namespace {

using logging::log;
using nlohmann::ordered_json;

constexpr int kLinkSuccessMs = 5000;

// The reason to show: the core's own "error" when it gave one; `unknown` for a failure that says
// nothing.
QString joinFailureText(const std::exception_ptr& failure, const QString& unknown)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        if (error.response()) {
            const auto& data = error.response()->data;
            if (data.is_object() && data.contains("error") && data["error"].is_string())
                return QString::fromStdString(data["error"].get<std::string>());
        }
        return error.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return unknown;
    }
}

// A failure that may have come after the core did the work: no answer, or not all of it.
bool answerLost(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiRequestError& error) {
        return error.kind() != ApiRequestError::Kind::BadResponse;
    } catch (...) {
        return false;
    }
}

long long joinCount(const ordered_json& map, const char* key)
{
    if (!map.is_object() || !map.contains(key) || !map[key].is_number_integer())
        return 0;
    return map[key].get<long long>();
}

// Drops a held copy and the pairing it came through; a failure is only logged.
QCoro::Task<void> dropPairing(std::function<QCoro::Task<void>(int)> discard, int id)
{
    try {
        QCoro::Task<void> dropping = discard(id);
        co_await std::move(dropping);
    } catch (const std::exception& e) {
        log(QStringLiteral("Link device: the pairing could not be dropped: ") +
            QString::fromUtf8(e.what()));
    }
}

// Stores `uuid` again after a copy that was not taken; a failure is only logged: the failure of
// the copy is the one to show.
QCoro::Task<void> putBack(std::function<QCoro::Task<void>(QString)> store, QString uuid)
{
    try {
        QCoro::Task<void> storing = store(std::move(uuid));
        co_await std::move(storing);
    } catch (const std::exception& e) {
        log(QStringLiteral("Link device: the library UUID could not be put back: ") +
            QString::fromUtf8(e.what()));
    }
}

} // namespace

void LinkDeviceController::endLinking()
{
    isLinking_ = false;
    joinCheck_.reset();
    lostAnswer_.reset();
    setStage({});
}

QCoro::Task<void> LinkDeviceController::linkDevice()
{
    QPointer<LinkDeviceController> self(this);
    const QString code = codeInput_.trimmed();
    const QString host = hostInput_.trimmed();
    if (code.isEmpty() || host.isEmpty()) {
        deps_.snackBars.info(text("fill_all_fields"));
        co_return;
    }
    isLinking_ = true;
    setStage(QStringLiteral("verify"));
    std::exception_ptr failure;
    ordered_json joined;
    try {
        QCoro::Task<QString> uuidTask = deps_.libraryUuid();
        const QString uuid = co_await std::move(uuidTask);
        if (!self)
            co_return;
        QCoro::Task<ordered_json> pairing =
            deps_.pair(code, deps_.deviceName ? deps_.deviceName() : QString(),
                       QStringLiteral("http://") + host, QString(), uuid);
        joined = co_await std::move(pairing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const int id = joined.is_object() ? joined.value("id", 0) : 0;
    const auto checkCode =
        joined.is_object() && joined.contains("check_code") && joined["check_code"].is_string()
            ? QString::fromStdString(joined["check_code"].get<std::string>())
            : QString();
    if (failure || id == 0 || checkCode.isEmpty()) {
        // A refused or unreachable source: nothing changed here, and the page closes.
        const QString reason = failure ? joinFailureText(failure, text("unknown_error"))
                                       : QStringLiteral("Status 200");
        log(QStringLiteral("Error linking device: ") + reason);
        showFailure(reason);
        endLinking();
        back();
        co_return;
    }
    const QString name = QString::fromStdString(joined.value("name", std::string()));
    joinCheck_ = CheckStep{id, name.isEmpty() ? host : name, checkCode};
    setStage(QStringLiteral("check"));
}

void LinkDeviceController::confirmJoin()
{
    if (joinCheck_ && !joinCheck_->code.isEmpty() && stage_ == QLatin1String("check"))
        runDetached(finishJoin(true));
}

void LinkDeviceController::rejectJoin()
{
    if (joinCheck_ && stage_ == QLatin1String("check"))
        runDetached(finishJoin(false));
}

QCoro::Task<LinkDeviceController::TakeOver> LinkDeviceController::takeOver(int id, QString uuid)
{
    // Copies: the take-over runs to its end even when the page closes meanwhile.
    const auto currentUuid = deps_.libraryUuid;
    const auto storeUuid = deps_.setLibraryUuid;
    const auto commit = deps_.commitCopy;
    const auto heldUuid = deps_.heldLibraryUuid;
    QCoro::Task<QString> reading = currentUuid();
    const QString previous = co_await std::move(reading);
    QCoro::Task<void> storing = storeUuid(uuid);
    co_await std::move(storing);
    std::exception_ptr failure;
    ordered_json taken;
    try {
        QCoro::Task<ordered_json> taking = commit(id, uuid);
        taken = co_await std::move(taking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return TakeOver{taken, {}};
    if (!answerLost(failure)) {
        // The core answered that it did not take the copy: it holds the library it had.
        QCoro::Task<void> restoring = putBack(storeUuid, previous);
        co_await std::move(restoring);
        std::rethrow_exception(failure);
    }
    // Without an answer the copy may have gone in all the same: the core says which library it
    // speaks for now, and that one is kept, so that this installation never holds two.
    LostAnswer lost{id, uuid, previous, failure};
    QCoro::Task<std::optional<ordered_json>> settling = settleLostAnswer(heldUuid, storeUuid, lost);
    auto settled = co_await std::move(settling);
    co_return settled ? TakeOver{std::move(settled), {}} : TakeOver{{}, std::move(lost)};
}

QCoro::Task<std::optional<ordered_json>> LinkDeviceController::settleLostAnswer(
    std::function<QCoro::Task<std::optional<QString>>()> heldUuid,
    std::function<QCoro::Task<void>(QString)> storeUuid, LostAnswer lost)
{
    std::optional<QString> held;
    try {
        if (!heldUuid)
            throw std::runtime_error("the core cannot be asked which library it holds");
        QCoro::Task<std::optional<QString>> asking = heldUuid();
        held = co_await std::move(asking);
    } catch (const std::exception& e) {
        // Neither library can be put back without knowing which one the core holds.
        log(QStringLiteral("Link device: the core's library could not be read: ") +
            QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    if (held == lost.uuid) {
        log(QStringLiteral("Link device: the copy went in; only its answer was lost"));
        co_return ordered_json{{"library_uuid", lost.uuid.toStdString()}};
    }
    // The copy was not taken: this installation stays the library the core holds (the one it
    // had when the core holds none, as before the copy).
    QCoro::Task<void> restoring = putBack(storeUuid, held.value_or(lost.previous));
    co_await std::move(restoring);
    std::rethrow_exception(lost.failure);
}

void LinkDeviceController::askAgain()
{
    if (lostAnswer_ && !asking_)
        runDetached(askCoreAgain());
}

QCoro::Task<void> LinkDeviceController::askCoreAgain()
{
    if (!lostAnswer_ || asking_)
        co_return;
    QPointer<LinkDeviceController> self(this);
    const LostAnswer lost = *lostAnswer_;
    asking_ = true;
    emit changed();
    std::exception_ptr failure;
    std::optional<ordered_json> taken;
    try {
        QCoro::Task<std::optional<ordered_json>> settling =
            settleLostAnswer(deps_.heldLibraryUuid, deps_.setLibraryUuid, lost);
        taken = co_await std::move(settling);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    asking_ = false;
    if (!failure && !taken) {
        deps_.snackBars.error(text("link_device_core_silent"));
        emit changed();
        co_return;
    }
    lostAnswer_.reset();
    QCoro::Task<void> ending = endJoin(lost.id, failure, taken.value_or(ordered_json()), self);
    co_await std::move(ending);
}

QCoro::Task<void> LinkDeviceController::finishJoin(bool confirm)
{
    if (!joinCheck_ || stage_ != QLatin1String("check") || (confirm && joinCheck_->code.isEmpty()))
        co_return;
    QPointer<LinkDeviceController> self(this);
    const int id = joinCheck_->id;
    const auto discard = deps_.discardCopy;
    if (!confirm) {
        QCoro::Task<void> dropping = dropPairing(discard, id);
        co_await std::move(dropping);
        if (self)
            endLinking();
        co_return;
    }
    std::exception_ptr failure;
    TakeOver outcome;
    try {
        QCoro::Task<void> confirming = deps_.confirmPairing(id);
        co_await std::move(confirming);
        if (!self)
            co_return;
        setStage(QStringLiteral("copy"));
        QCoro::Task<QString> fetching = deps_.fetchCopy(id);
        const QString uuid = co_await std::move(fetching);
        if (!self)
            co_return;
        setStage(QStringLiteral("finish"));
        QCoro::Task<TakeOver> takingOver = takeOver(id, uuid);
        outcome = co_await std::move(takingOver);
    } catch (...) {
        failure = std::current_exception();
    }
    if (outcome.lost) {
        // The last step's answer was lost and the core cannot say what became of the copy:
        // nothing is put back or dropped until it can.
        if (!self)
            co_return;
        log(QStringLiteral("Error linking device: the core does not answer after the copy: ") +
            joinFailureText(outcome.lost->failure, text("unknown_error")));
        lostAnswer_ = std::move(outcome.lost);
        setStage(QStringLiteral("unknown"));
        deps_.snackBars.error(text("link_device_core_silent"));
        co_return;
    }
    QCoro::Task<void> ending = endJoin(id, failure, outcome.taken.value_or(ordered_json()), self);
    co_await std::move(ending);
}

QCoro::Task<void> LinkDeviceController::endJoin(int id, std::exception_ptr failure,
                                                ordered_json taken,
                                                QPointer<LinkDeviceController> self)
{
    if (failure) {
        // Nothing of the copy stays: neither it nor the pairing it came through.
        QCoro::Task<void> dropping = dropPairing(deps_.discardCopy, id);
        co_await std::move(dropping);
    }
    if (!self)
        co_return;
    if (failure) {
        const QString error = joinFailureText(failure, text("unknown_error"));
        log(QStringLiteral("Error linking device: ") + error);
        showFailure(error);
        endLinking();
        co_return;
    }
    QString shown = text("link_device_success");
    // A copy whose answer was lost went in without its counts.
    if (taken.is_object() && taken.contains("books"))
        shown += QStringLiteral(" (") +
                 text("link_device_counts")
                     .replace(QStringLiteral("{books}"),
                              counted("books_count", joinCount(taken, "books")))
                     .replace(QStringLiteral("{contacts}"),
                              counted("contacts_count", joinCount(taken, "contacts"))) +
                 QLatin1Char(')');
    deps_.snackBars.success(shown, kLinkSuccessMs);
    endLinking();
    back();
}

} // namespace vellumora
