// The lock password across a full reset, against the real core in both client modes: the reset
// takes the core's local account and its two-factor authentication with the catalogue, so a
// first lock password after it works and signs in; over HTTP the whole story runs through the
// account group and the reset dialog as a user meets them.

#include "app/support/two_factor_code.h"
#include "app/ui/backup/backup_actions_fixture.h"

#include "providers/hub_directory_provider.h"
#include "services/api/api_request_error.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/settings/account/account_settings_controller.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class LockAfterReset : public BackupActionsTest
{
protected:
    void SetUp() override
    {
        BackupActionsTest::SetUp();
        directory = std::make_unique<HubDirectoryProvider>(*api, FfiService::instance(), prefs());
        account = std::make_unique<AccountSettingsController>(AccountSettingsController::Services{
            .directory = *directory,
            .sheets = sheets,
            .snackBars = snackBars,
            .prompts = prompts,
            .translate = [this](const QString& key) { return text(key.toLatin1().constData()); },
            .httpMode = !bridgeMode(),
            .api = api.get(),
            .reload = [] {},
        });
    }
    void TearDown() override
    {
        account.reset();
        directory.reset();
        BackupActionsTest::TearDown();
    }

    // What the core's current-user reply says of its local account: has one, two-factor on.
    std::pair<bool, bool> coreAccount()
    {
        const HttpResponse me = awaitTask(server.get(QStringLiteral("/api/auth/me")));
        return {me.data.value("has_password", true), me.data.value("mfa_enabled", true)};
    }
    // The status of the core's log-in for `password`.
    int coreLogin(const QString& password)
    {
        try {
            return awaitTask(
                       server.post(QStringLiteral("/api/auth/login"),
                                   nlohmann::ordered_json{{"username", "admin"},
                                                          {"password", password.toStdString()}}))
                .statusCode;
        } catch (const ApiRequestError& e) {
            return e.response() ? e.response()->statusCode : 0;
        }
    }
    void setLock(const QString& password)
    {
        awaitTask(account->openPasswordDialogNow());
        ASSERT_FALSE(account->dialogHasPassword());
        awaitTask(account->savePasswordNow(QString(), password, password));
        ASSERT_EQ(account->passwordError(), QString());
        ASSERT_TRUE(awaitTask(AuthService().verifyPassword(password)));
    }
    void fullReset()
    {
        answerLevel(3);
        const int before = int(messages.size());
        actions->startResetDialog();
        ASSERT_TRUE(waitForMessages(before + 1));
        ASSERT_EQ(messages.last(), "success: " + text("reset_full_done"));
    }

    SheetHost sheets;
    std::unique_ptr<HubDirectoryProvider> directory;
    std::unique_ptr<AccountSettingsController> account;
};

INSTANTIATE_TEST_SUITE_P(BothModes, LockAfterReset, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

TEST_P(LockAfterReset, AFullResetTakesTheAccountAndAFirstLockPasswordSignsInAfterIt)
{
    createBook("Dune");
    if (bridgeMode()) {
        // No server here: an account the core kept from an earlier HTTP run goes all the same.
        ASSERT_EQ(awaitTask(server.post(QStringLiteral("/api/auth/account"),
                                        nlohmann::ordered_json{{"username", "admin"},
                                                               {"password", "earlier"}}))
                      .statusCode,
                  200);
        setLock("first-lock");
    } else {
        // The lock makes the server's account, and two-factor authentication guards it.
        setLock("first-lock");
        EXPECT_EQ(coreLogin("first-lock"), 200);
        awaitTask(account->load());
        awaitTask(account->setupMfaNow());
        ASSERT_TRUE(account->mfaDialogOpen()) << messages.join('\n').toStdString();
        awaitTask(account->verifyMfaNow(twoFactorCodeNow(account->mfaSecret())));
        ASSERT_FALSE(account->mfaDialogOpen()) << account->mfaError().toStdString();
        EXPECT_EQ(coreLogin("first-lock"), 403) << "the code step";
    }
    EXPECT_EQ(coreAccount(), std::pair(true, !bridgeMode()));

    fullReset();
    EXPECT_FALSE(awaitTask(AuthService().hasPasswordSet()));
    EXPECT_EQ(coreAccount(), std::pair(false, false));
    EXPECT_EQ(coreLogin("first-lock"), 401);

    // A first lock password works again, and (over HTTP) signs in at once, without a code.
    awaitTask(account->load());
    setLock("second-lock");
    if (!bridgeMode()) {
        const ApiResponse signedIn = awaitTask(api->login("admin", "second-lock"));
        EXPECT_TRUE(signedIn.hasStatus(200));
        EXPECT_EQ(coreAccount(), std::pair(true, false));
    }
}

} // namespace
