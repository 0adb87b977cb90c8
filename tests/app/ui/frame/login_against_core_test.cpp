// The login page in HTTP mode against the real core of this build, behind a lock password: the
// first sign-in makes the core's account with the lock's password; once two-factor
// authentication is on there, the code step follows the password, can be left for the first
// step again, and a wrong code keeps it open. The lock's session opens the library either way.

#include "app/services/bridge/ffi_service_fixture.h"
#include "app/support/two_factor_code.h"

#include "platform/secure_store/in_memory_secure_store.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/frame/login/login_controller.h"
#include "ui/frame/login/login_gate.h"
#include "ui/frame/route_table.h"
#include "ui/frame/routing/app_router.h"

#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class LoginAgainstTheCore : public FfiCoreTest
{
protected:
    void SetUp() override
    {
        FfiCoreTest::SetUp();
        const std::optional<int> port = awaitTask(ffi.startServer(0));
        ASSERT_TRUE(port.has_value());
        AuthService::setStorage(std::make_shared<InMemorySecureStore>());
        ASSERT_TRUE(folder_.isValid());
        prefs_ = std::make_unique<PreferenceStore>(folder_.path() + "/prefs.json");
        prefs_->set("isSetupComplete", true);
        awaitTask(TranslationService::loadTranslations());
        settings_ = std::make_unique<ThemeProvider>(*prefs_);
        awaitTask(settings_->loadSettings());
        api_ = std::make_unique<ApiService>(AuthService(),
                                            QStringLiteral("http://127.0.0.1:%1").arg(*port));
        ASSERT_FALSE(api_->useFfi());
    }
    void TearDown() override
    {
        page_.reset();
        router_.reset();
        gate_.reset();
        api_.reset();
        settings_.reset();
        AuthService::resetForTests();
        FfiCoreTest::TearDown();
    }

    // The login page as the router opens it.
    LoginController& openPage()
    {
        page_.reset();
        router_.reset();
        gate_ = std::make_unique<LoginGate>(*settings_, *prefs_, nullptr);
        RouteTable table;
        registerFrameRoutes(table, *settings_);
        router_ = std::make_unique<AppRouter>(std::move(table), ScreenRegistry(), nullptr);
        page_ = std::make_unique<LoginController>(*settings_, *api_, *gate_, *router_);
        awaitTask(page_->checkLocalPassword());
        return *page_;
    }
    bool reachedTheLibrary()
    {
        return QTest::qWaitFor([&] { return router_->location() == "/books"; }, 5000);
    }
    bool lockSessionStored()
    {
        const auto token = awaitTask(AuthService().getToken());
        return token && token->startsWith(AuthService::kLocalSessionTokenPrefix);
    }
    nlohmann::ordered_json me() { return awaitTask(api_->getMe()).data; }
    QString text(const char* key)
    {
        return TranslationService::translate(settings_->locale(), QString::fromLatin1(key));
    }

    QTemporaryDir folder_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<LoginGate> gate_;
    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<LoginController> page_;
};

TEST_F(LoginAgainstTheCore, TheFirstSignInMakesTheAccountAndTwoFactorFollowsThePassword)
{
    awaitTask(AuthService().savePassword("s3cret"));
    EXPECT_EQ(me().value("has_password", true), false);

    // A wrong lock password asks nothing of the core; the right one makes its account.
    LoginController& first = openPage();
    ASSERT_TRUE(first.localPasswordMode());
    awaitTask(first.login({}, "wrong"));
    EXPECT_EQ(first.error(), text("password_incorrect"));
    EXPECT_EQ(me().value("has_password", true), false);
    awaitTask(first.login({}, "s3cret"));
    ASSERT_TRUE(reachedTheLibrary()) << first.error().toStdString();
    EXPECT_TRUE(lockSessionStored());
    EXPECT_EQ(me().value("has_password", false), true);
    EXPECT_EQ(me().value("username", ""), "admin");

    // Two-factor authentication switched on at the core, as the settings page does it.
    const QString secret =
        QString::fromStdString(awaitTask(api_->setup2Fa()).data.value("secret", std::string()));
    ASSERT_FALSE(secret.isEmpty());
    awaitTask(api_->verify2Fa(secret, twoFactorCodeNow(secret)));
    ASSERT_EQ(me().value("mfa_enabled", false), true);
    awaitTask(AuthService().logout());

    LoginController& page = openPage();
    awaitTask(page.login({}, "s3cret"));
    ASSERT_TRUE(page.mfaRequired()) << page.error().toStdString();
    EXPECT_FALSE(page.loading());
    EXPECT_NE(router_->location(), "/books");
    EXPECT_FALSE(lockSessionStored()) << "the lock alone does not open the library";

    // Cancel leads back to the first step, from where it starts again.
    page.cancelMfa();
    EXPECT_FALSE(page.mfaRequired());
    EXPECT_FALSE(page.loading());
    EXPECT_TRUE(page.error().isEmpty());
    awaitTask(page.login({}, "s3cret"));
    ASSERT_TRUE(page.mfaRequired());

    awaitTask(page.verifyMfa(wrongTwoFactorCodeNow(secret)));
    EXPECT_EQ(page.mfaError(), text("mfa_verification_failed"));
    EXPECT_TRUE(page.mfaRequired());
    EXPECT_FALSE(lockSessionStored());

    awaitTask(page.verifyMfa(" " + twoFactorCodeNow(secret) + " "));
    ASSERT_TRUE(reachedTheLibrary()) << page.mfaError().toStdString();
    EXPECT_FALSE(page.mfaRequired());
    EXPECT_TRUE(lockSessionStored()) << "the lock's session, not the server's token";
}

TEST_F(LoginAgainstTheCore, AnAccountOfAnotherPasswordIsNotReplacedBySigningIn)
{
    // The core's account was made with another password: the lock's password does not take it
    // over, and nobody gets in.
    awaitTask(api_->setServerAccount("admin", "elsewhere", std::nullopt));
    awaitTask(AuthService().savePassword("s3cret"));
    LoginController& page = openPage();
    awaitTask(page.login({}, "s3cret"));
    EXPECT_TRUE(page.error().startsWith("Login failed: ")) << page.error().toStdString();
    EXPECT_FALSE(page.loading());
    EXPECT_FALSE(lockSessionStored());
    EXPECT_NE(router_->location(), "/books");
    EXPECT_EQ(awaitTask(api_->login("admin", "elsewhere")).statusCode, 200);
}

} // namespace
