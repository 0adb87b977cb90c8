/*
 * Runs two sheets for a hub recovery code: one shows the stored code and copies it, the other
 * takes a typed code and attempts the recovery. The display side goes straight from the hub's
 * reply to a sheet or a notice. On the input side, ask() and the controller share a State: ask()
 * waits on it, submitCode() or the destructor settles it through finish(), and whichever comes
 * first decides the result. Sheet host and controller can go during a wait, so QPointers are
 * tested afterwards.
 */
#include "ui/devices/recovery/recovery_code_sheets.h"

#include "providers/hub_directory_provider.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace vellumora {

namespace {

using logging::log;

// Holds a plain pointer (the asking frame keeps the state alive): GCC 12 may destroy a co_await
// operand twice, so the awaiter must have nothing to destroy.
struct RecoveryAnswerAwaiter
{
    RecoveryCodeInputController::State* state;
    // When the answer is already there, ask() goes on without suspending; finish() would not
    // resume a waiter that registers later.
    bool await_ready() const { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) const { state->waiter = handle; }
    void await_resume() const {}
};

void wipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        std::memset(bytes.data(), 0, std::size_t(bytes.size()));
    bytes.clear();
}

void wipeText(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

} // namespace

RecoveryCodeDisplayController::RecoveryCodeDisplayController(
    QString code, Copy copy, SnackBarHost& snackBars,
    std::function<QString(const QString&)> translate, QObject* parent)
    : QObject(parent), code_(HubDirectoryProvider::formatRecoveryCode(code)),
      copy_(std::move(copy)), snackBars_(snackBars), translate_(std::move(translate))
{
    wipeText(code);
}

RecoveryCodeDisplayController::~RecoveryCodeDisplayController()
{
    wipeText(code_);
}

void RecoveryCodeDisplayController::copy()
{
    if (copy_)
        copy_(code_);
    snackBars_.success(translate_(QStringLiteral("recovery_code_copied")));
}

QCoro::Task<void>
RecoveryCodeDisplayController::show(SheetHost& sheets, SnackBarHost& snackBars,
                                    HubDirectoryProvider& hub, Copy copy,
                                    std::function<QString(const QString&)> translate)
{
    // The host may be gone by the time the hub replies; nothing is shown then.
    QPointer<SheetHost> host(&sheets);
    auto read = hub.getRecoveryCode();
    std::optional<QString> code = co_await std::move(read);
    if (!host)
        co_return;
    // A missing and a blank code are treated alike: a notice appears and no sheet opens.
    if (!code || code->trimmed().isEmpty()) {
        snackBars.info(translate(QStringLiteral("recovery_code_not_available")));
        co_return;
    }
    host->show(
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/recovery/RecoveryCodeDisplaySheet.qml")),
        new RecoveryCodeDisplayController(*code, std::move(copy), snackBars, std::move(translate)));
    wipeText(*code);
}

RecoveryCodeInputController::RecoveryCodeInputController(Deps deps, std::function<void()> close,
                                                         QObject* parent)
    : QObject(parent), deps_(std::move(deps)), close_(std::move(close)),
      state_(std::make_shared<State>())
{
}

// Any way of closing that has not settled the answer settles it as false here; after a successful
// recovery finish() does nothing.
RecoveryCodeInputController::~RecoveryCodeInputController()
{
    wipe();
    finish(false);
}

QCoro::Task<bool> RecoveryCodeInputController::ask(SheetHost& sheets, Deps deps)
{
    QPointer<SheetHost> host(&sheets);
    auto* controller = new RecoveryCodeInputController(std::move(deps), [host] {
        if (host)
            host->dismiss();
    });
    // The frame takes its own share of the state, because the controller may be destroyed before
    // the result is read below.
    const std::shared_ptr<State> state = controller->state();
    sheets.show(
        QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/devices/recovery/RecoveryCodeInputSheet.qml")),
        controller);
    co_await RecoveryAnswerAwaiter{state.get()};
    co_return state->recovered;
}

QString RecoveryCodeInputController::setGroup(int index, const QString& text)
{
    if (index < 0 || index >= int(groups_.size()))
        return {};
    // Four characters, a character beyond the first plane being two UTF-16 units.
    qsizetype end = 0;
    // Counts characters while `end` counts UTF-16 units: "ABCDE" keeps "ABCD" with end 4, and four
    // emoji are kept whole with end 8. A pair is never cut in half.
    int characters = 0;
    while (end < text.size() && characters < kGroupLength) {
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        ++characters;
    }
    QString kept = text.left(end);
    wipeBytes(groups_[std::size_t(index)]);
    groups_[std::size_t(index)] = kept.toUtf8();
    // Groups 0 and 1 pass the focus on to 1 and 2; the last group has no successor.
    if (index < 2 && characters == kGroupLength)
        emit focusGroup(index + 1);
    return kept;
}

void RecoveryCodeInputController::submit()
{
    runDetached(submitCode());
}

QCoro::Task<void> RecoveryCodeInputController::submitCode()
{
    if (busy_)
        co_return;
    QString code;
    for (const QByteArray& group : groups_) {
        QString typed = QString::fromUtf8(group);
        code += typed.trimmed().toUpper();
        wipeText(typed);
    }
    // Twelve characters, whatever their bytes: "É" or "文" is one character, not two or three.
    const auto characters =
        std::count_if(code.cbegin(), code.cend(), [](QChar c) { return !c.isLowSurrogate(); });
    // Groups are trimmed before counting, so "ab1 ", "cd34" and "ef56" make 11 characters and are
    // turned down without asking the hub.
    if (characters < 3 * kGroupLength) {
        wipeText(code);
        error_ = deps_.translate(QStringLiteral("recovery_input_error"));
        emit changed();
        co_return;
    }
    busy_ = true;
    error_.clear();
    emit changed();

    QPointer<RecoveryCodeInputController> self(this);
    // Copied into the frame because the controller can go during a wait, while a called function,
    // with whatever it captured, must outlast the task it returned.
    const auto deps = deps_;
    QString uuid;
    try {
        auto read = deps.libraryUuid();
        uuid = co_await std::move(read);
    } catch (const std::exception& e) {
        log(QStringLiteral("RecoveryCodeInput: library uuid unreadable: ") +
            QString::fromUtf8(e.what()));
    }
    if (!self) {
        wipeText(code);
        co_return;
    }
    bool recovered = false;
    // An unreadable or empty uuid skips the recovery and ends in the same error text as a failed
    // one.
    if (!uuid.isEmpty()) {
        auto recovery = deps.recover(uuid, code);
        recovered = co_await std::move(recovery);
    }
    wipeText(code);
    if (!self)
        co_return;
    if (recovered) {
        wipe();
        // Must come before close_(): closing can destroy the controller, whose destructor would
        // otherwise settle the answer as false.
        finish(true);
        if (close_)
            close_();
        co_return;
    }
    busy_ = false;
    error_ = deps_.translate(QStringLiteral("recovery_input_error"));
    emit changed();
}

void RecoveryCodeInputController::wipe()
{
    for (QByteArray& group : groups_)
        wipeBytes(group);
}

// The first call wins and later ones are ignored. The timer hangs on the application object and
// holds its own share of the state, so the waiter is resumed even when this controller is already
// gone.
void RecoveryCodeInputController::finish(bool recovered)
{
    if (state_->done)
        return;
    state_->done = true;
    state_->recovered = recovered;
    // The asking flow resumes on the next turn of the event loop, never inside this object's
    // handlers or its destruction.
    if (state_->waiter)
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [state = state_] { state->waiter.resume(); });
}

} // namespace vellumora
