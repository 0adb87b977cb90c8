/*
 * Builds the repositories, providers and hosts that the backup, import and reset actions work on,
 * and takes them down again around each test. A test fills in its answers and awaits an action;
 * the action's prompts are answered by the handler connected in SetUp, and the outcome can be read
 * from the recorded messages, refreshes and locations. The actions receive their client, book
 * source and writer when they are built, so a test that changes one of these has to call
 * makeActions again.
 */
#pragma once

// The backup, import and reset actions over the real core of this build in both client modes.
// The window's prompts are answered by the test: `answers` maps a question's kind to its answer
// (a kind without one is dismissed); every question asked is noted in `asked`.

#include "app/data/core_modes_fixture.h"
#include "app/support/loaded_settings.h"
#include "app/support/wait_until.h"
#include "app/ui/support/snack_messages.h"

#include "data/repositories_impl/book_repository_impl.h"
#include "data/repositories_impl/tag_repository_impl.h"
#include "providers/book_refresh_notifier.h"
#include "providers/flash_message_provider.h"
#include "providers/notification_provider.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/backup/settings_group/backup_actions.h"
#include "ui/backup/settings_group/import_actions.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/snack_bar_host.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTimeZone>

#include <functional>
#include <map>

namespace vellumora::testing {

// The answer to one prompt; none dismisses it.
using PromptAnswer = std::function<std::optional<QVariant>(const QVariantMap& args)>;

class BackupActionsTest : public CoreModesTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since the client and the preferences used below come from it.
        CoreModesTest::SetUp();
        // Messages are compared as finished text, so the translations must be loaded before an
        // action runs.
        awaitTask(TranslationService::loadTranslations());
        settings = loadedSettings(prefs());
        books = std::make_unique<BookRepositoryImpl>(*api, &refresh);
        tags = std::make_unique<TagRepositoryImpl>(*api);
        flash = std::make_unique<FlashMessageProvider>(prefs());
        notifications = std::make_unique<NotificationProvider>(FfiService::instance(), prefs());
        // The handler runs inside the signal's emission, so the prompt has its answer or dismissal
        // by the time the emission returns.
        QObject::connect(&prompts, &ViewPrompts::requested,
                         [this](int serial, const QString& kind, const QVariantMap& args) {
                             asked << kind;
                             const auto it = answers.find(kind);
                             const auto value =
                                 it == answers.end() ? std::nullopt : it->second(args);
                             // An answer function may itself return nothing, for example when a
                             // form refuses the secret; that dismisses the prompt just like a
                             // missing entry.
                             if (value)
                                 prompts.answer(serial, *value);
                             else
                                 prompts.dismiss(serial);
                         });
        recordSnackMessages(snackBars, messages);
        QObject::connect(&refresh, &BookRefreshNotifier::changed, [this] { ++refreshes; });
        makeActions();
    }
    void TearDown() override
    {
        // The actions go first because they hold references to the objects released after them.
        // The base's TearDown comes last, as the repositories were built on its client.
        actions.reset();
        imports.reset();
        notifications.reset();
        flash.reset();
        tags.reset();
        books.reset();
        settings.reset();
        CoreModesTest::TearDown();
    }

    // Builds both action objects anew from the fixture's present state. Without a book source the
    // fixture's own repository is used; one passed in must outlive the actions, which refer to it.
    void makeActions(BookRepository* bookSource = nullptr)
    {
        actions.reset();
        // This client serves the actions alone: the repositories keep talking to the fixture's own
        // one.
        ApiService& client = actionsApi ? *actionsApi : *api;
        // The values are matched to the fields by position. The clock is read through a function
        // at each call, whereas the writer is handed over now and falls back to the core's when
        // none is set.
        BackupActionsDeps deps{client,
                               bookSource ? *bookSource : *books,
                               *tags,
                               refresh,
                               *settings,
                               prefs(),
                               snackBars,
                               prompts,
                               AuthService(),
                               [this]() -> FlashMessageProvider& { return *flash; },
                               [this]() -> NotificationProvider& { return *notifications; },
                               [this](QString location) { wentTo << location; },
                               [this] { return now; },
                               writer ? writer : BackupActionsDeps::coreWriter(),
                               []() -> QCoro::Task<void> { co_return; },
                               path(QStringLiteral("covers"))};
        actions = std::make_unique<BackupActions>(std::move(deps));
        imports = std::make_unique<ImportActions>(client, *settings, snackBars, prompts, &refresh);
    }

    QString text(const char* key) const
    {
        return TranslationService::translate(settings->locale(), QString::fromLatin1(key));
    }
    static void settle(int ms = 30) { vellumora::testing::pauseFor(ms); }
    // Waits for the next message (a reset level runs detached from its dialog).
    bool waitForMessages(int count)
    {
        // Gives up after 500 pauses of 10 ms, about five seconds, so a message that does not come
        // fails the test instead of hanging it. The count is a minimum.
        for (int i = 0; i < 500 && messages.size() < count; ++i)
            settle(10);
        return messages.size() >= count;
    }
    // The reset dialog answered with `level`, its confirmation with `confirm`.
    void answerLevel(int level, bool confirm = true)
    {
        // Level and confirmation are captured by value, because the prompts come after this
        // function has returned. Both answers stay in place until a test replaces them.
        answers["resetChoice"] = [level](const QVariantMap&) -> std::optional<QVariant> {
            return level;
        };
        answers["confirm"] = [confirm](const QVariantMap&) -> std::optional<QVariant> {
            return confirm;
        };
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString file = path(name);
        QFile out(file);
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns a string.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // The file is closed as the function returns, so its bytes are written out before the
        // caller uses the path.
        return file;
    }

    std::unique_ptr<ThemeProvider> settings;
    BookRefreshNotifier refresh;
    std::unique_ptr<BookRepositoryImpl> books;
    std::unique_ptr<TagRepositoryImpl> tags;
    std::unique_ptr<FlashMessageProvider> flash;
    std::unique_ptr<NotificationProvider> notifications;
    SnackBarHost snackBars;
    ViewPrompts prompts;
    std::map<QString, PromptAnswer> answers;
    // Replaces the core's archive writer when set; a change takes effect at the next makeActions.
    std::function<QCoro::Task<protocol::CoreBackupSummary>(const FullBackupWrite&)> writer;
    // The client the actions use, when not the fixture's own.
    ApiService* actionsApi = nullptr;
    std::unique_ptr<BackupActions> actions;
    std::unique_ptr<ImportActions> imports;
    // The fixed time behind the expected file names and the export preference: 10:30 on 1 June
    // gives 20250601-1030.
    QDateTime now = QDateTime(QDate(2025, 6, 1), QTime(10, 30));
    QStringList asked;
    QStringList messages;
    QStringList wentTo;
    int refreshes = 0;
};

} // namespace vellumora::testing
