// The account group over the real credential store, core and hub: the password dialog's refusals
// and outcomes, a store that cannot write leaves no auto-login token, the removal asks first,
// logging out, and the recovery row opening the sheet that fits the registration. No password
// reaches the log.

#include "app/providers/hub_directory_support.h"

#include "app/support/log_capture.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/devices/recovery/recovery_code_sheets.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/settings/account/account_settings_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The real store, which can be told to refuse writing the password verifier.
class PasswordRefusingStore : public SecureStore
{
public:
    // The fixture keeps its own pointer to the same real store, so what passes through here is
    // visible there and the other way round.
    explicit PasswordRefusingStore(std::shared_ptr<SecureStore> real) : real_(std::move(real)) {}
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        return real_->read(std::move(key));
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        // Only writes to a key ending in the verifier's name fail; token writes, reads and
        // removals still reach the real store. The function is not a coroutine, so the exception
        // leaves the call itself, before there is a task to await.
        if (refuse && key.endsWith(QLatin1String(AuthService::kLocalPasswordHash)))
            throw SecureStoreError("store locked");
        return real_->write(std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override { return real_->remove(std::move(key)); }

    // Must be false whenever a test seeds a password, because storePassword saves through this
    // same store.
    bool refuse = false;

private:
    std::shared_ptr<SecureStore> real_;
};

// Returns the key in place of a translation, so the tests compare errors and snack bar messages
// with keys such as "password_too_short".
QString accountTestText(const QString& key)
{
    return key;
}

// Builds the controller over real services and replaces its outward effects with recorders:
// prompts go to asked, navigation to went, the clipboard to copied. The tests check the result
// through fresh AuthService objects, which share the installed store, so they see what was really
// stored and not just what the controller reports.
class AccountSettings : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        // The process id is part of the name, so test processes running at the same time do not
        // overwrite each other's entries.
        real_ = std::make_shared<KeychainSecureStore>(
            "vellumora-tests-account-" + QString::number(QCoreApplication::applicationPid()));
        store_ = std::make_shared<PasswordRefusingStore>(real_);
        AuthService::setStorage(store_);
        try {
            // The value read does not matter, only whether the read throws. FAIL() then returns
            // from SetUp before the controller exists, and GoogleTest skips the test body.
            awaitTask(real_->read("probe"));
        } catch (const std::exception& e) {
            FAIL() << "no credential store answers (" << e.what()
                   << "): run the tests through scripts/keyring-session";
        }
        clearStore();
        // The reply is queued with a zero timer, so it arrives from the event loop once the
        // signal's emission has returned. confirmRemoval is read when the timer fires; false
        // dismisses the prompt, like a tap outside.
        QObject::connect(&prompts, &ViewPrompts::requested, &prompts,
                         [this](int serial, const QString& kind, const QVariantMap&) {
                             asked << kind;
                             QTimer::singleShot(0, &prompts, [this, serial] {
                                 if (confirmRemoval)
                                     prompts.answer(serial, true);
                                 else
                                     prompts.dismiss(serial);
                             });
                         });
        account = std::make_unique<AccountSettingsController>(AccountSettingsController::Services{
            .directory = provider(),
            .sheets = sheets,
            .snackBars = snackBars,
            .prompts = prompts,
            .translate = accountTestText,
            .httpMode = false,
            .libraryUuid = {},
            .setClipboard = [this](QString text) { copied = std::move(text); },
            .go = [this](QString location) { went << location; },
        });
    }
    void TearDown() override
    {
        // The controller goes first because it works with the sheets, snack bars and prompts of
        // this fixture and with the base fixture's provider.
        account.reset();
        // Null when the base SetUp threw before the store was made; TearDown still runs in that
        // case.
        if (real_)
            clearStore();
        HubProviderTest::TearDown();
    }
    void clearStore()
    {
        // Also runs on a store that holds none of these keys, so removing an absent key has to
        // succeed.
        for (const char* key :
             {AuthService::kLocalPasswordHash, AuthService::kAuthToken, AuthService::kUsername,
              AuthService::kUserId, AuthService::kLibraryId, AuthService::kLibraryUuid,
              AuthService::kHubWriteToken, AuthService::kHubRecoveryCode})
            awaitTask(AuthService::storage().remove(QString::fromLatin1(key)));
    }
    void storePassword(const std::optional<QString>& password)
    {
        // Dropping the old token matters as much as the password: otherwise the one written by an
        // accepted step would still be there when the next, refused step checks that none exists.
        awaitTask(AuthService::storage().remove(QString::fromLatin1(AuthService::kAuthToken)));
        awaitTask(
            AuthService::storage().remove(QString::fromLatin1(AuthService::kLocalPasswordHash)));
        if (password)
            awaitTask(AuthService().savePassword(*password));
    }
    std::optional<QString> token() { return awaitTask(AuthService().getToken()); }
    bool passwordIs(const QString& text) { return awaitTask(AuthService().verifyPassword(text)); }

    std::shared_ptr<KeychainSecureStore> real_;
    std::shared_ptr<PasswordRefusingStore> store_;
    SheetHost sheets;
    SnackBarHost snackBars;
    ViewPrompts prompts;
    bool confirmRemoval = false;
    QStringList asked, went;
    QString copied;
    std::unique_ptr<AccountSettingsController> account;
};

// One attempt in the password dialog. When remove is true only current is used, and next and
// confirmation stay empty.
struct PasswordStepCase
{
    const char* name;
    std::optional<QString> stored;
    bool remove;
    QString current, next, confirmation;
    // Empty: accepted.
    QString error;
    // The password the store then holds (none: no password).
    std::optional<QString> after;
};

TEST_F(AccountSettings, PasswordDialogRefusesOrWritesAsTheFieldsSay)
{
    const QString abcd = QStringLiteral("abcd");
    // "abc" against "abd" is both too short and different, and the expected error shows that
    // length is checked first. Three characters are refused and four accepted, so the minimum is
    // four.
    const std::vector<PasswordStepCase> cases{
        {"too short before the comparison", {}, false, {}, "abc", "abd", "password_too_short", {}},
        {"different confirmation", {}, false, {}, "abcd", "abce", "passwords_dont_match", {}},
        {"first password", {}, false, {}, "abcd", "abcd", {}, abcd},
        {"wrong current on save", abcd, false, "abce", "efgh", "efgh", "password_incorrect", abcd},
        {"changed", abcd, false, "abcd", "efgh", "efgh", {}, QStringLiteral("efgh")},
        {"wrong current on remove", abcd, true, "abce", {}, {}, "password_incorrect", abcd},
        {"empty current on remove", abcd, true, {}, {}, {}, "password_required", abcd},
    };
    LogCapture log;
    for (const PasswordStepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The password changes behind the controller's back, so opening the dialog has to read the
        // store again for dialogHasPassword to match the case.
        storePassword(c.stored);
        awaitTask(account->openPasswordDialogNow());
        ASSERT_TRUE(account->passwordDialogOpen());
        EXPECT_EQ(account->dialogHasPassword(), c.stored.has_value());
        if (c.remove)
            awaitTask(account->removePasswordNow(c.current));
        else
            awaitTask(account->savePasswordNow(c.current, c.next, c.confirmation));
        EXPECT_EQ(account->passwordError(), c.error);
        EXPECT_EQ(account->passwordDialogOpen(), !c.error.isEmpty());
        EXPECT_FALSE(account->passwordBusy());
        EXPECT_EQ(awaitTask(AuthService().hasPasswordSet()), c.after.has_value());
        if (c.after) {
            EXPECT_TRUE(passwordIs(*c.after));
        }
        // Only an accepted change writes the token the next route change refuses.
        const std::optional<QString> written = token();
        // For "changed", the seeding removed any token, the save is accepted, and one must exist
        // again. For "wrong current on save" the error is set and none may appear.
        EXPECT_EQ(written.has_value(), c.error.isEmpty());
        if (written) {
            EXPECT_TRUE(written->startsWith(QLatin1String(AuthService::kAutoLoginTokenPrefix)));
        }
        if (c.error.isEmpty()) {
            EXPECT_EQ(snackBars.message(), "password_changed_success");
        }
        // A refused step leaves the dialog open; closing it lets the next case start from a newly
        // opened one.
        account->closePasswordDialog();
    }
    // Both removal cases fail on the current password, so neither may get as far as the prompt.
    EXPECT_TRUE(asked.isEmpty()) << "no refusal reached the confirmation";
    // hasPassword may lag behind the store, so the wait keeps the event loop running for up to two
    // seconds. The last case leaves "abcd" stored, hence true.
    EXPECT_TRUE(QTest::qWaitFor([&] { return account->hasPassword(); }, 2000));
    EXPECT_TRUE(account->hasPassword());
    for (const QString& line : log.lines())
        for (const char* secret : {"abcd", "abce", "efgh"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

TEST_F(AccountSettings, AStoreThatCannotWriteShowsAnErrorAndWritesNoToken)
{
    storePassword(QStringLiteral("abcd"));
    // Set only after the seeding, which needs a working write. The fields below are all valid,
    // which leaves the store as the one cause of failure.
    store_->refuse = true;
    awaitTask(account->openPasswordDialogNow());
    awaitTask(account->savePasswordNow("abcd", "efgh", "efgh"));
    EXPECT_EQ(account->passwordError(), "password_change_failed");
    EXPECT_TRUE(account->passwordDialogOpen());
    // The store would have accepted a token, so its absence shows that a failed verifier write
    // leaves no token behind.
    EXPECT_FALSE(token().has_value());
    EXPECT_TRUE(passwordIs("abcd"));

    // No password yet: the same.
    store_->refuse = false;
    storePassword({});
    store_->refuse = true;
    // Reopening makes the dialog start again for a library without a password, instead of keeping
    // the state of the failed change.
    account->closePasswordDialog();
    awaitTask(account->openPasswordDialogNow());
    awaitTask(account->savePasswordNow({}, "abcd", "abcd"));
    EXPECT_EQ(account->passwordError(), "password_change_failed");
    EXPECT_FALSE(token().has_value());
    EXPECT_FALSE(awaitTask(AuthService().hasPasswordSet()));
}

TEST_F(AccountSettings, RemovalAsksFirstAndATapOutsideRemovesNothing)
{
    storePassword(QStringLiteral("abcd"));
    awaitTask(account->openPasswordDialogNow());
    // The password is right, so the attempt reaches the prompt, which is dismissed because
    // confirmRemoval starts as false.
    awaitTask(account->removePasswordNow("abcd"));
    EXPECT_EQ(asked, QStringList{"confirmDestructive"});
    EXPECT_TRUE(account->passwordDialogOpen());
    // Declining is not a failure: the dialog stays open without an error, ready for the second
    // attempt.
    EXPECT_TRUE(account->passwordError().isEmpty());
    EXPECT_TRUE(awaitTask(AuthService().hasPasswordSet()));

    confirmRemoval = true;
    awaitTask(account->removePasswordNow("abcd"));
    EXPECT_FALSE(account->passwordDialogOpen());
    EXPECT_EQ(snackBars.message(), "password_removed_success");
    EXPECT_FALSE(awaitTask(AuthService().hasPasswordSet()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !account->hasPassword(); }, 2000));
    EXPECT_FALSE(account->hasPassword());
}

TEST_F(AccountSettings, LogoutWaitsThenClearsTheSessionAndGoesToLogin)
{
    awaitTask(AuthService().saveToken(QStringLiteral("session")));
    QElapsedTimer clock;
    clock.start();
    awaitTask(account->logoutNow());
    // A coarse Qt timer may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), AccountSettingsController::kLogoutDelayMs * 95 / 100);
    EXPECT_FALSE(token().has_value());
    // Comparing the whole list also rules out a second navigation.
    EXPECT_EQ(went, QStringList{"/login"});
}

TEST_F(AccountSettings, TheRecoveryRowOpensTheSheetOfTheRegistration)
{
    // Not registered: the input sheet; closing it is a failed reclaim.
    EXPECT_FALSE(account->registered());
    // The task is kept and not awaited, since it finishes only after the sheet closes; waiting
    // here would block before dismiss() is reached.
    auto reclaiming = account->openRecoveryNow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheets.showing());
    EXPECT_NE(qobject_cast<RecoveryCodeInputController*>(sheets.controller()), nullptr);
    EXPECT_TRUE(account->recoveryBusy());
    sheets.dismiss();
    // Plain event processing can leave deleteLater() requests pending, so they are delivered
    // explicitly before the task is awaited.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    awaitTask(std::move(reclaiming));
    EXPECT_EQ(snackBars.message(), "recovery_reclaim_failed");
    EXPECT_FALSE(account->recoveryBusy());

    // Registered: the stored code, shown and copied.
    QSignalSpy notified(account.get(), &AccountSettingsController::changed);
    // The spy is connected before this call, so a change signalled during the registration is
    // counted.
    awaitTask(provider().initAndSyncCatalog());
    ASSERT_TRUE(account->registered());
    EXPECT_GT(notified.count(), 0) << "the row follows the directory";
    // Can be awaited directly, unlike the input sheet: the task ends while the code is still on
    // display.
    awaitTask(account->openRecoveryNow());
    auto* display = qobject_cast<RecoveryCodeDisplayController*>(sheets.controller());
    ASSERT_NE(display, nullptr);
    display->copy();
    EXPECT_EQ(copied, display->code());
    sheets.dismiss();
}

} // namespace
