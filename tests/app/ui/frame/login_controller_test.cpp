/*
 * Drives the login page's controller through a real router, login gate and API client, then checks
 * where the router ends up, what the credential store holds and which error is shown. Every test
 * goes through build(), whose last step decides between the server form and the local password
 * form. Where HTTP is used, a loopback server gives canned answers, and its hit counts show which
 * attempts were refused before any request was sent.
 */
#include "app/services/api/api_service_fixture.h"

#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/http/retry_interceptor.h"
#include "services/translation_service.h"
#include "support/scoped_connection.h"
#include "ui/frame/login/login_controller.h"
#include "ui/frame/login/login_gate.h"
#include "ui/frame/routing/app_router.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The login page's controller in server mode (HTTP client, no local password) against a loopback
// server, and in local mode.
class LoginControllerTest : public ApiServiceTest
{
protected:
    // A test of the local form over HTTP has to save its password before calling this, because
    // checkLocalPassword() at the end settles the mode. The setup preference is written before the
    // settings are loaded from the same store.
    void build(const QString& baseUrl, bool bridge = false)
    {
        awaitTask(TranslationService::loadTranslations());
        prefs().set("isSetupComplete", true);
        settings_ = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings_->loadSettings());
        gate_ = std::make_unique<LoginGate>(*settings_, prefs(), nullptr);
        RouteTable table;
        registerFrameRoutes(table, *settings_);
        // With no redirect function the gate cannot move the router, so reaching /books in a test
        // comes from the controller's own navigation.
        router_ = std::make_unique<AppRouter>(std::move(table), ScreenRegistry(), nullptr);
        api_ = std::make_unique<ApiService>(AuthService(), baseUrl, bridge);
        controller_ = std::make_unique<LoginController>(*settings_, *api_, *gate_, *router_);
        awaitTask(controller_->checkLocalPassword());
    }
    void TearDown() override
    {
        // The controller goes first because it was given references to the four objects below, and
        // the settings go last because the gate and the routes were built on them. All are gone
        // before the base fixture takes down what it owns.
        controller_.reset();
        router_.reset();
        gate_.reset();
        api_.reset();
        settings_.reset();
        ApiServiceTest::TearDown();
    }

    std::unique_ptr<ThemeProvider> settings_;
    std::unique_ptr<LoginGate> gate_;
    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<ApiService> api_;
    std::unique_ptr<LoginController> controller_;
};

// Answers depend on quoted text found anywhere in the request body, whichever field holds it, and
// the two-factor name is tested first. For example "someone" with "wrong" matches neither text and
// gets 401.
void serverRoutes(httplib::Server& s)
{
    s.Post("/api/auth/login", [](const httplib::Request& req, httplib::Response& res) {
        if (req.body.find("\"mfa-user\"") != std::string::npos) {
            res.status = 403;
            res.set_content(R"({"error":"mfa_required"})", "application/json");
        } else if (req.body.find("\"good\"") != std::string::npos) {
            res.set_content(R"({"token":"server-token"})", "application/json");
        } else {
            res.status = 401;
            res.set_content(R"({"error":"bad credentials"})", "application/json");
        }
    });
    s.Post("/api/auth/login-mfa", [](const httplib::Request& req, httplib::Response& res) {
        // The quotes are part of the search, so a code sent with its surrounding spaces would not
        // match and would get 401. The token is in the body either way; only the status tells
        // success from refusal.
        res.status = req.body.find("\"123456\"") != std::string::npos ? 200 : 401;
        res.set_content(R"({"token":"mfa-token"})", "application/json");
    });
    s.Get("/api/auth/me", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500; // the login still succeeds
    });
}

TEST_F(LoginControllerTest, ServerFormPaths)
{
    LoopbackServer server(serverRoutes);
    build(server.base());
    ASSERT_FALSE(controller_->localPasswordMode());

    // An empty user name is refused by the controller itself; the zero hits also show that build()
    // sent nothing to the server.
    awaitTask(controller_->login("", "pw"));
    EXPECT_EQ(controller_->error(), "Please fill in all fields");
    EXPECT_EQ(server.totalHits(), 0);

    awaitTask(controller_->login("someone", "wrong"));
    EXPECT_TRUE(controller_->error().startsWith("Login failed: "))
        << controller_->error().toStdString();
    EXPECT_FALSE(controller_->loading());

    // The 403 with mfa_required opens the code step and is not reported as a failed login.
    awaitTask(controller_->login("mfa-user", "pw"));
    EXPECT_TRUE(controller_->mfaRequired());
    EXPECT_TRUE(controller_->error().isEmpty());
    EXPECT_FALSE(controller_->loading());
    // Five digits are refused on length alone, so the login-mfa route is not called.
    awaitTask(controller_->verifyMfa("12345"));
    EXPECT_EQ(controller_->mfaError(), "Invalid code length");
    EXPECT_EQ(server.hits("/api/auth/login-mfa"), 0);
    awaitTask(controller_->verifyMfa("  123456 "));
    // Gives the router up to 100 sleeps of 10 ms, about a second, to arrive, and stops as soon as
    // it does. The expectation after the loop decides the result.
    for (int i = 0; i < 100 && router_->location() != "/books"; ++i)
        awaitTask([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        }());
    EXPECT_EQ(router_->location(), "/books");
    EXPECT_EQ(store->peek(AuthService::kAuthToken), "mfa-token");
    // verifyMfa() receives only the code, so the name stored here was kept from the first step.
    EXPECT_EQ(store->peek(AuthService::kUsername), "mfa-user");
}

TEST_F(LoginControllerTest, AGoodServerLoginSurvivesAFailedProfileRead)
{
    LoopbackServer server(serverRoutes);
    build(server.base());
    // Here "good" is the user name; it selects the answer with a token, while the profile route
    // answers 500.
    awaitTask(controller_->login("good", "pw"));
    EXPECT_EQ(router_->location(), "/books");
    EXPECT_EQ(store->peek(AuthService::kAuthToken), "server-token");
}

TEST_F(LoginControllerTest, ThroughTheCoreOnlyTheLocalFormIsShown)
{
    // No loopback server is started: the last argument selects the bridge to the core instead of
    // HTTP.
    build(QString::fromLatin1(ApiService::kFfiBaseUrl), true);
    EXPECT_TRUE(controller_->localPasswordMode()) << "no server form that accepts any password";
    awaitTask(controller_->login("anyone", "anything"));
    // No password set: the verifier accepts, and the session is the local login's.
    EXPECT_EQ(router_->location(), "/books");
    const auto token = store->peek(AuthService::kAuthToken);
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(token->startsWith(AuthService::kLocalSessionTokenPrefix));
    // The name typed in the form is not what gets stored; the local login has its own.
    EXPECT_EQ(store->peek(AuthService::kUsername), "admin");
}

TEST_F(LoginControllerTest, LocalModePaths)
{
    // Over HTTP the lock's password then signs in at the server as well.
    LoopbackServer server([](httplib::Server& s) {
        // Accepts whatever it is sent, so each refusal in this test comes from the lock.
        s.Post("/api/auth/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"token":"server-token"})", "application/json");
        });
    });
    awaitTask(AuthService().savePassword("s3cret"));
    build(server.base(), false);
    ASSERT_TRUE(controller_->localPasswordMode()) << "a set password asks for it in any mode";
    // Counted after build(), so that reads made while the page was set up do not enter the
    // comparison.
    const int readsBefore = store->reads;
    awaitTask(controller_->login({}, {}));
    EXPECT_EQ(controller_->error(),
              TranslationService::translate(settings_->locale(), "password_required"));
    EXPECT_EQ(store->reads, readsBefore) << "no store access for an empty password";

    // The leading space makes the password wrong: passwords are compared as typed, whereas the
    // two-factor code is trimmed.
    awaitTask(controller_->login({}, " s3cret"));
    EXPECT_EQ(controller_->error(),
              TranslationService::translate(settings_->locale(), "password_incorrect"));

    // Fails a single read, so the same password succeeds on the next attempt without resetting the
    // fake.
    store->failReads = 1;
    awaitTask(controller_->login({}, "s3cret"));
    EXPECT_FALSE(controller_->loading()) << "a store failure ends the loading state";
    EXPECT_TRUE(controller_->error().contains("read failed"));
    EXPECT_EQ(store->peek(AuthService::kAuthToken), std::nullopt);
    EXPECT_EQ(server.totalHits(), 0) << "the server is asked only once the lock passed";

    awaitTask(controller_->login({}, "s3cret"));
    EXPECT_EQ(router_->location(), "/books");
    // The server was asked once and answered with its own token, yet the stored one carries the
    // local session prefix.
    EXPECT_EQ(server.hits("/api/auth/login"), 1);
    const auto token = store->peek(AuthService::kAuthToken);
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(token->startsWith(AuthService::kLocalSessionTokenPrefix)) << "the lock's session";
}

} // namespace

namespace {

TEST_F(LoginControllerTest, TheServerSheetLogsOutThenTakesOnlyAUsableAddress)
{
    LoopbackServer server(serverRoutes);
    build(server.base());
    // Put in by hand, without a login, so that its absence later shows the logout.
    store->put(AuthService::kAuthToken, "server-token");
    QStringList notices;
    // Declared after the list it fills, so the connection ends before the list is destroyed.
    const ScopedConnection noting =
        connectInScope(controller_.get(), &LoginController::serverChanged,
                       [&](const QString& notice) { notices << notice; });

    // A refused address still costs the session, but the controller keeps its previous server
    // address.
    EXPECT_FALSE(awaitTask(controller_->changeServer("not a url")));
    EXPECT_EQ(store->peek(AuthService::kAuthToken), std::nullopt) << "logged out before the test";
    EXPECT_FALSE(controller_->serverError().isEmpty());
    EXPECT_EQ(controller_->serverUrl(), server.base());
    // A well-formed address is not enough: the ftp scheme is refused too, and neither refusal
    // sends a notice.
    EXPECT_FALSE(awaitTask(controller_->changeServer("ftp://example.org")));
    EXPECT_TRUE(notices.isEmpty());

    EXPECT_TRUE(awaitTask(controller_->changeServer("https://library.example.org")));
    EXPECT_EQ(controller_->serverUrl(), "https://library.example.org");
    EXPECT_TRUE(controller_->serverError().isEmpty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().endsWith(" https://library.example.org"));
}

} // namespace
