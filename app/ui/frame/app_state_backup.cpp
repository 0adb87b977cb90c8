// The backup and import actions of the window.

#include "ui/frame/app_state.h"

#include "ui/backup/backup_actions.h"
#include "ui/backup/import_actions.h"
#include "utils/cover_source.h"

#include <QDateTime>

namespace vellumora {

// Built on the first call and returned again on every later one. Several of its callbacks capture
// this AppState, so the actions must not be used after it is gone. Notifications and flash
// messages are handed over as functions, so each is looked up when the actions need it, not while
// they are being built.
BackupActions& AppState::backupActions()
{
    if (!backupActions_) {
        BackupActionsDeps deps{*api_,
                               *books_,
                               *tags_,
                               *bookRefresh_,
                               *settings_,
                               prefs_,
                               *snackBars_,
                               *windowPrompts_,
                               AuthService(),
                               [this]() -> FlashMessageProvider& { return flashMessages(); },
                               [this]() -> NotificationProvider& { return notifications(); },
                               [this](QString location) {
                                   // Tested on each call, so a navigation function set after the
                                   // actions were built is still used; with none set, the request
                                   // is dropped.
                                   if (go_)
                                       go_(std::move(location));
                               },
                               [] { return QDateTime::currentDateTime(); },
                               BackupActionsDeps::coreWriter(),
                               BackupActionsDeps::mdnsStop(),
                               CoverSource::coversFolder()};
        backupActions_ = std::make_unique<BackupActions>(std::move(deps));
    }
    return *backupActions_;
}

// Made on the first call from four of the members that the backup actions also use; later calls
// return the same object.
ImportActions& AppState::importActions()
{
    if (!importActions_)
        importActions_ =
            std::make_unique<ImportActions>(*api_, *settings_, *snackBars_, *windowPrompts_);
    return *importActions_;
}

} // namespace vellumora
