// Two-factor set-up of the account group against the real core's local API in HTTP mode: the
// dialog's QR code reads back as the server's otpauth address, the code is trimmed and must be
// six characters before anything is sent, a wrong code keeps the dialog open, and a right one
// turns two-factor on for the page's next load. The secret never reaches the log.

#include "app/providers/hub_directory_support.h"
#include "app/services/api/api_service_fixture.h"

#include "app/support/log_capture.h"
#include "app/support/two_factor_code.h"
#include "services/api/api_service.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/network/invites/qr_code_item.h"
#include "ui/settings/account/account_settings_controller.h"
#include "utils/qr_code.h"

#include <QPainter>
#include <QTimer>

#include <sqlite3.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class TwoFactorSettings : public HubProviderTest
{
protected:
    void SetUp() override
    {
        HubProviderTest::SetUp();
        // The core has a local account (set-up needs one); only log-in would read the verifier.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO settings (key, value) VALUES "
                               "('local_account_username', 'claire'), "
                               "('local_account_password_hash', '$argon2id$placeholder')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        // The requests pass through here to the core, counted.
        const int corePort = ApiService::httpPort();
        relay_ = std::make_unique<LoopbackServer>([corePort](httplib::Server& s) {
            const auto forward = [corePort](const httplib::Request& req, httplib::Response& res) {
                httplib::Client core("127.0.0.1", corePort);
                const auto answer = req.method == "DELETE"
                                        ? core.Delete(req.path, req.body, "application/json")
                                        : core.Post(req.path, req.body, "application/json");
                res.status = answer ? answer->status : 502;
                if (answer)
                    res.set_content(answer->body, "application/json");
            };
            s.Post(R"(/api/auth/2fa/.*)", forward);
            s.Post("/api/auth/account", forward);
            s.Delete("/api/auth/account", forward);
        });
        http_ = std::make_unique<ApiService>(AuthService(), relay_->base(), false);
        core_ = std::make_unique<ApiService>(
            AuthService(), QStringLiteral("http://127.0.0.1:%1").arg(corePort), false);
        account = makeAccount(true);
    }
    void TearDown() override
    {
        account.reset();
        http_.reset();
        core_.reset();
        relay_.reset();
        HubProviderTest::TearDown();
    }
    std::unique_ptr<AccountSettingsController> makeAccount(bool httpMode,
                                                           std::function<void()> openReset = {})
    {
        return std::make_unique<AccountSettingsController>(AccountSettingsController::Services{
            .directory = provider(),
            .sheets = sheets,
            .snackBars = snackBars,
            .prompts = prompts,
            .translate = [](const QString& key) { return key; },
            .httpMode = httpMode,
            .api = http_.get(),
            .reload = [this] { ++reloads; },
            .openReset = std::move(openReset),
        });
    }
    // The core without its local account.
    void clearAccount()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "DELETE FROM settings WHERE key LIKE 'local_account_%'", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    bool lockIs(const QString& password)
    {
        return awaitTask(AuthService().verifyPassword(password));
    }
    // The status the core's log-in answers for the account's name and `password`.
    int serverLogin(const QString& password)
    {
        try {
            return awaitTask(core_->login("admin", password)).statusCode.value_or(0);
        } catch (const ApiRequestError& e) {
            return e.response() ? e.response()->statusCode : 0;
        }
    }
    bool coreSaysMfaOn()
    {
        const ApiResponse me = awaitTask(core_->getMe());
        return me.data.value("mfa_enabled", false);
    }

    std::unique_ptr<LoopbackServer> relay_;
    std::unique_ptr<ApiService> http_, core_;
    SheetHost sheets;
    SnackBarHost snackBars;
    ViewPrompts prompts;
    int reloads = 0;
    std::unique_ptr<AccountSettingsController> account;
};

TEST_F(TwoFactorSettings, TheQrCodeReadsAsTheServersAddressAndOnlyARightCodeTurnsItOn)
{
    LogCapture log;
    awaitTask(AuthService().savePassword("lock-pass"));
    awaitTask(account->setupMfaNow());
    ASSERT_TRUE(account->mfaDialogOpen()) << snackBars.message().toStdString();
    const QString secret = account->mfaSecret();
    const QString url = account->mfaOtpauthUrl();
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_TRUE(url.startsWith("otpauth://totp/")) << url.toStdString();

    // What the dialog draws reads back as the address.
    QrCodeItem qr;
    qr.setSide(176);
    qr.setText(url);
    QImage picture(int(qr.implicitWidth()), int(qr.implicitHeight()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        qr.setSize(picture.size());
        qr.paint(&painter);
    }
    EXPECT_EQ(QrCode::decode(picture), QStringList{url});

    // Five characters once trimmed: refused here, nothing sent.
    for (const QString typed : {QStringLiteral("12345"), QStringLiteral(" 1234 "), QString()}) {
        awaitTask(account->verifyMfaNow(typed));
        EXPECT_EQ(account->mfaError(), "invalid_code");
    }
    EXPECT_EQ(relay_->hits("/api/auth/2fa/verify"), 0);

    // A wrong code: the server refuses, the dialog stays for another try.
    const QString right = twoFactorCodeNow(secret);
    QString wrong = right;
    wrong[0] = right[0] == '0' ? '1' : '0';
    awaitTask(account->verifyMfaNow(wrong));
    EXPECT_EQ(account->mfaError(), "verification_failed");
    EXPECT_TRUE(account->mfaDialogOpen());
    EXPECT_FALSE(coreSaysMfaOn());
    EXPECT_EQ(reloads, 0);

    // The right code with spaces around it is sent as the six digits.
    awaitTask(account->verifyMfaNow(QStringLiteral(" ") + twoFactorCodeNow(secret) + " "));
    EXPECT_EQ(relay_->hits("/api/auth/2fa/verify"), 2);
    EXPECT_FALSE(account->mfaDialogOpen());
    EXPECT_TRUE(account->mfaSecret().isEmpty()) << "the secret goes with the dialog";
    EXPECT_EQ(snackBars.message(), "mfa_enabled_success");
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(coreSaysMfaOn());
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(TwoFactorSettings, TheServersAccountFollowsTheLockAndARefusalThereKeepsTheLock)
{
    // The lock and the server's account (two-factor on) share one password, as the login leaves
    // them.
    clearAccount();
    awaitTask(AuthService().savePassword("old-pass"));
    awaitTask(core_->setServerAccount("admin", "old-pass", std::nullopt));
    awaitTask(account->setupMfaNow());
    ASSERT_TRUE(account->mfaDialogOpen()) << snackBars.message().toStdString();
    awaitTask(account->verifyMfaNow(twoFactorCodeNow(account->mfaSecret())));
    ASSERT_TRUE(coreSaysMfaOn());
    QObject::connect(&prompts, &ViewPrompts::requested, &prompts,
                     [this](int serial, const QString&, const QVariantMap&) {
                         QTimer::singleShot(0, &prompts,
                                            [this, serial] { prompts.answer(serial, true); });
                     });

    awaitTask(account->openPasswordDialogNow());
    awaitTask(account->savePasswordNow("old-pass", "new-pass", "new-pass"));
    EXPECT_EQ(snackBars.message(), "password_changed_success")
        << account->passwordError().toStdString();
    EXPECT_TRUE(lockIs("new-pass"));
    EXPECT_EQ(serverLogin("new-pass"), 403) << "the new password, with its code step";
    EXPECT_EQ(serverLogin("old-pass"), 401);

    // A server that does not take the current password: the lock keeps its own.
    ASSERT_TRUE(awaitTask(AuthService().changePassword("new-pass", "lock-only")));
    awaitTask(account->openPasswordDialogNow());
    awaitTask(account->savePasswordNow("lock-only", "next-pass", "next-pass"));
    EXPECT_EQ(account->passwordError(), "password_change_failed");
    EXPECT_TRUE(lockIs("lock-only"));
    EXPECT_EQ(serverLogin("new-pass"), 403);
    awaitTask(account->removePasswordNow("lock-only"));
    EXPECT_EQ(account->passwordError(), "password_change_failed");
    EXPECT_TRUE(lockIs("lock-only"));
    EXPECT_EQ(serverLogin("new-pass"), 403);

    // Removed together: nobody signs in there any more, and two-factor goes with the account.
    ASSERT_TRUE(awaitTask(AuthService().changePassword("lock-only", "new-pass")));
    account->closePasswordDialog();
    awaitTask(account->openPasswordDialogNow());
    awaitTask(account->removePasswordNow("new-pass"));
    EXPECT_EQ(snackBars.message(), "password_removed_success");
    EXPECT_FALSE(awaitTask(AuthService().hasPasswordSet()));
    const ApiResponse me = awaitTask(core_->getMe());
    EXPECT_EQ(me.data.value("has_password", true), false);
    EXPECT_FALSE(coreSaysMfaOn());
}

TEST_F(TwoFactorSettings, AFirstLockPasswordMakesTheServersAccountOrTakesOverTheOneItHolds)
{
    // The core keeps an account of another password: the dialog asks for that password, offers
    // the full reset as the way out, and sets nothing until the server took the new one.
    clearAccount();
    awaitTask(core_->setServerAccount("admin", "elsewhere", std::nullopt));
    int resets = 0;
    auto withReset = makeAccount(true, [&resets] { ++resets; });
    awaitTask(withReset->openPasswordDialogNow());
    EXPECT_FALSE(withReset->serverPasswordNeeded());
    awaitTask(withReset->savePasswordNow(QString(), "first-pass", "first-pass"));
    EXPECT_EQ(withReset->passwordError(), "server_account_held");
    EXPECT_TRUE(withReset->serverPasswordNeeded());
    EXPECT_FALSE(awaitTask(AuthService().hasPasswordSet()));

    // A wrong password for that account is refused there; the lock stays unset.
    awaitTask(withReset->savePasswordNow("guess", "first-pass", "first-pass"));
    EXPECT_EQ(withReset->passwordError(), "password_incorrect");
    EXPECT_FALSE(awaitTask(AuthService().hasPasswordSet()));
    EXPECT_EQ(serverLogin("elsewhere"), 200);

    // The way out closes the dialog for the reset choices.
    withReset->resetInstead();
    EXPECT_FALSE(withReset->passwordDialogOpen());
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(withReset->serverPasswordNeeded()) << "a new dialog starts afresh";

    // The account's own password: the lock and the account take the new one together.
    awaitTask(withReset->openPasswordDialogNow());
    awaitTask(withReset->savePasswordNow(QString(), "first-pass", "first-pass"));
    ASSERT_TRUE(withReset->serverPasswordNeeded());
    awaitTask(withReset->savePasswordNow("elsewhere", "first-pass", "first-pass"));
    EXPECT_EQ(snackBars.message(), "password_changed_success")
        << withReset->passwordError().toStdString();
    EXPECT_TRUE(lockIs("first-pass"));
    EXPECT_EQ(serverLogin("first-pass"), 200);
    EXPECT_EQ(serverLogin("elsewhere"), 401);

    // Without one, the first lock password makes it: two-factor authentication can follow.
    clearAccount();
    awaitTask(AuthService().removePassword("first-pass"));
    awaitTask(account->openPasswordDialogNow());
    awaitTask(account->savePasswordNow(QString(), "other-pass", "other-pass"));
    EXPECT_EQ(snackBars.message(), "password_changed_success")
        << account->passwordError().toStdString();
    EXPECT_TRUE(lockIs("other-pass"));
    EXPECT_EQ(serverLogin("other-pass"), 200);
}

TEST_F(TwoFactorSettings, WithoutALockPasswordTheSwitchAsksForOneFirst)
{
    // No lock password: the switch says, in the interface language, that one comes first, and
    // opens its dialog; nothing reaches the server.
    awaitTask(account->setupMfaNow());
    EXPECT_FALSE(account->mfaDialogOpen());
    EXPECT_EQ(snackBars.message(), "mfa_needs_password");
    EXPECT_TRUE(account->passwordDialogOpen());
    EXPECT_FALSE(account->dialogHasPassword());
    EXPECT_EQ(relay_->hits("/api/auth/2fa/setup"), 0);
    account->closePasswordDialog();
}

TEST_F(TwoFactorSettings, ASetUpTheServerRefusesIsShownAndBridgeModeSendsNothing)
{
    // A lock, but the core has no account: it refuses the set-up; a message, no dialog.
    clearAccount();
    awaitTask(AuthService().savePassword("lock-pass"));
    awaitTask(account->setupMfaNow());
    EXPECT_FALSE(account->mfaDialogOpen());
    EXPECT_TRUE(snackBars.message().startsWith("error_initializing_mfa: "))
        << snackBars.message().toStdString();

    auto bridge = makeAccount(false);
    awaitTask(bridge->setupMfaNow());
    EXPECT_FALSE(bridge->mfaDialogOpen());
    EXPECT_EQ(relay_->hits("/api/auth/2fa/setup"), 1);
}

} // namespace
