/*
 * Lets a coroutine wait for the user's choice in a sheet. ask() creates the controller, hands it
 * to the host and suspends; copyText(), saveTo() or the controller's destruction ends the wait
 * through finish(). The result travels in a State that the coroutine and the controller share,
 * since the controller may be gone by the time the coroutine reads it.
 */
#include "ui/elements/sheets/file_share_sheet_controller.h"

#include "ui/elements/sheets/sheet_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace vellumora {

namespace {

// Holds a plain pointer (the asking frame keeps the state alive): GCC 12 may destroy a co_await
// operand twice, so the awaiter must have nothing to destroy.
struct ChoiceAwaiter
{
    FileShareSheetController::State* state;
    // A result already present skips the suspension: finish() has run by then and will resume
    // nobody later.
    bool await_ready() const { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) const { state->waiter = handle; }
    void await_resume() const {}
};

} // namespace

FileShareSheetController::FileShareSheetController(QString fileName, QString subject,
                                                   std::function<void()> close, QObject* parent)
    : QObject(parent), fileName_(std::move(fileName)), subject_(std::move(subject)),
      close_(std::move(close)), state_(std::make_shared<State>())
{
}

FileShareSheetController::~FileShareSheetController()
{
    finish(std::nullopt);
}

QUrl FileShareSheetController::suggestedFolder() const
{
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QUrl FileShareSheetController::suggestedFile() const
{
    return QUrl::fromLocalFile(QDir(suggestedFolder().toLocalFile()).filePath(fileName_));
}

void FileShareSheetController::copyText()
{
    finish(FileShareChoice{FileShareChoice::Kind::CopyText, {}});
}

void FileShareSheetController::saveTo(const QUrl& file)
{
    const QString path = file.isLocalFile() ? file.toLocalFile() : file.toString();
    // An empty address leaves the sheet open and the question unanswered.
    if (path.isEmpty())
        return;
    finish(FileShareChoice{FileShareChoice::Kind::SaveAs, path});
}

void FileShareSheetController::finish(std::optional<FileShareChoice> choice)
{
    // The first result stands. A choice closes the sheet, which destroys the controller, and the
    // destructor's finish() without a choice must not overwrite it.
    if (state_->done)
        return;
    const bool chosen = choice.has_value();
    state_->done = true;
    state_->choice = std::move(choice);
    // The asking flow resumes on the next turn of the event loop, never inside the sheet's
    // handlers or this object's destruction.
    if (state_->waiter)
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [state = state_] { state->waiter.resume(); });
    // Only the destructor comes without a choice; the host is not told to dismiss then, as another
    // sheet may already show in its place.
    if (chosen && close_)
        close_();
}

QCoro::Task<std::optional<FileShareChoice>>
FileShareSheetController::ask(SheetHost& sheets, QString fileName, QString subject)
{
    QPointer<SheetHost> host(&sheets);
    auto* controller =
        new FileShareSheetController(std::move(fileName), std::move(subject), [host] {
            if (host)
                host->dismiss();
        });
    // Taken before show(), after which the host owns the controller and may delete it; this copy
    // keeps the State alive across the wait.
    const std::shared_ptr<State> state = controller->state();
    sheets.show(QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/elements/sheets/FileShareSheet.qml")),
                controller);
    co_await ChoiceAwaiter{state.get()};
    co_return state->choice;
}

} // namespace vellumora
