/*
 * Wires a BackupActions to working services so that a benchmark can run backup actions without a
 * window. The constructor starts the local server, builds the API client and the repositories on
 * it, and passes them on with the prompts and the snack bar. When an action asks something, the
 * request's kind is looked up in the answers and settled within the signal; when the snack bar
 * shows something, its text is kept. A caller therefore fills in the answers before running an
 * action and reads the message after it.
 */
#pragma once

// The settings' backup actions over the core of this build, as the window runs them: a bridge
// client of the core's local server, the window's prompts answered by the benchmark (a kind
// without an answer is dismissed), and the snack bar's last message kept.

#include "fixtures/no_settings_link.h"
#include "fixtures/run_to_end.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "providers/flash_message_provider.h"
#include "providers/notification_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service.h"
#include "services/preference_store.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/backup/settings_group/full_backup_form.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QDateTime>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace vellumora::bench {

class SettingsBackupActions
{
public:
    using Answer = std::function<std::optional<QVariant>(const QVariantMap&)>;

    // The connected lambdas and the callbacks in the deps hold this, so the object has to stay at
    // one address while actions can run. The settings, flash messages and notifications are built
    // on prefs, which must outlive it.
    SettingsBackupActions(PreferenceStore& prefs, QString coversDir)
        : settings_(prefs, AppLocale{"en", "US"}, std::make_unique<NoSettingsLink>()),
          flash_(prefs), notifications_(FfiService::instance(), prefs)
    {
        // The server is started once per process and its port reused by later objects. If the
        // start gives no port, 0 is kept, and it is not tried again.
        static const int port = runToEnd(FfiService::instance().startServer(0)).value_or(0);
        ApiService::setHttpPort(port);
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        books_ = std::make_unique<BookRepositoryImpl>(*api_, &refresh_);
        tags_ = std::make_unique<TagRepositoryImpl>(*api_);
        // No receiver is named, so the connection lasts as long as prompts_. That is a member, so
        // the captured this is still there whenever the signal comes.
        QObject::connect(&prompts_, &ViewPrompts::requested,
                         [this](int serial, const QString& kind, const QVariantMap& args) {
                             const auto it = answers.find(kind);
                             // A kind missing from the map and an answer that returns nothing both
                             // end as nullopt, so either way the prompt is dismissed and the
                             // waiting action is not left without a reply.
                             const auto value =
                                 it == answers.end() ? std::nullopt : it->second(args);
                             if (value)
                                 prompts_.answer(serial, *value);
                             else
                                 prompts_.dismiss(serial);
                         });
        QObject::connect(&snackBars_, &SnackBarHost::changed, [this] {
            // A change that leaves the bar hidden is passed over, so the last text survives the
            // bar's closing.
            if (snackBars_.showing())
                lastMessage = snackBars_.kind() + QStringLiteral(": ") + snackBars_.message();
        });
        BackupActionsDeps deps{*api_,
                               *books_,
                               *tags_,
                               refresh_,
                               settings_,
                               prefs,
                               snackBars_,
                               prompts_,
                               AuthService(),
                               [this]() -> FlashMessageProvider& { return flash_; },
                               [this]() -> NotificationProvider& { return notifications_; },
                               [](QString) {},
                               [] { return QDateTime::currentDateTime(); },
                               BackupActionsDeps::coreWriter(),
                               []() -> QCoro::Task<void> { co_return; },
                               std::move(coversDir)};
        actions_ = std::make_unique<BackupActions>(std::move(deps));
    }

    BackupActions& actions() { return *actions_; }
    ApiService& api() { return *api_; }

    // The full-backup form filled with a passphrase.
    static Answer fullBackupForm(QString passphrase)
    {
        // The prompt must carry the form under "form". The length, in UTF-16 units, is reported
        // before the passphrase is handed over, as when someone types; if the form refuses it, the
        // empty answer dismisses the prompt.
        return [passphrase](const QVariantMap& args) -> std::optional<QVariant> {
            auto* form = qobject_cast<FullBackupForm*>(args.value("form").value<QObject*>());
            form->typed(static_cast<int>(passphrase.size()), true);
            if (!form->take(passphrase))
                return std::nullopt;
            return true;
        };
    }
    static Answer file(const QString& path)
    {
        return [path](const QVariantMap&) -> std::optional<QVariant> {
            return QUrl::fromLocalFile(path);
        };
    }
    static Answer yes()
    {
        return [](const QVariantMap&) -> std::optional<QVariant> { return true; };
    }

    // Keyed by the prompt's kind and looked up at each request, so entries can be changed between
    // two actions.
    std::map<QString, Answer> answers;
    QString lastMessage;

private:
    ThemeProvider settings_;
    FlashMessageProvider flash_;
    NotificationProvider notifications_;
    BookRefreshNotifier refresh_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<BookRepositoryImpl> books_;
    std::unique_ptr<TagRepositoryImpl> tags_;
    SnackBarHost snackBars_;
    ViewPrompts prompts_;
    // Declared last so that it is destroyed first, while the services, prompts and snack bar it
    // was given still exist.
    std::unique_ptr<BackupActions> actions_;
};

} // namespace vellumora::bench
