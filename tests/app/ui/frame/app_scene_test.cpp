#include "app/ui/frame/app_scene_fixture.h"

#include "app/services/api/api_service_fixture.h"
#include "app/services/closed_port.h"
#include "services/api/api_service.h"
#include "utils/async/detached.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

TEST_F(AppScene, WalksRoutesThroughTheScene)
{
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    EXPECT_TRUE(firstFrame_);
    ASSERT_NE(shown("libraryScreen"), nullptr);
    EXPECT_NE(shown("shellScreen"), nullptr);

    // Not found, and its button back to the library.
    awaitTask(root_->router().go("/nowhere"));
    settle();
    ASSERT_NE(shown("notFoundScreen"), nullptr);
    EXPECT_EQ(shown("placeholderScreen"), nullptr);
    click("backToLibraryButton");
    EXPECT_EQ(root_->router().location(), "/books");

    // A page that fails to build shows the error screen; retry leads to the not-found page.
    awaitTask(root_->router().go("/books/12/edit"));
    settle();
    ASSERT_NE(shown("releaseErrorScreen"), nullptr);
    click("retryButton");
    EXPECT_EQ(root_->router().location(), "/");
    EXPECT_NE(shown("notFoundScreen"), nullptr);

    // A pushed page hides the one below, and back shows it again as it was.
    awaitTask(root_->router().go("/directory/abc%20d"));
    settle();
    root_->router().open("/profile");
    settle();
    ASSERT_NE(shown("profileScreen"), nullptr);
    EXPECT_EQ(shown("libraryCatalogScreen"), nullptr);
    root_->router().pop();
    settle();
    QQuickItem* catalogue = shown("libraryCatalogScreen");
    ASSERT_NE(catalogue, nullptr);
    QObject* page = catalogue->property("controller").value<QObject*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->property("nodeId").toString(), "abc d") << "the node id arrives decoded";
}

// The window's first page is built over several frames and shows whole: the shell never shows
// without its library page, and both are there once built.
TEST_F(AppScene, TheFirstPageShowsWholeOnceBuilt)
{
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot({}, false);
    bool shellWithoutPage = false;
    ASSERT_TRUE(waitUntil([&] {
        const bool shell = shown("shellScreen") != nullptr;
        const bool library = shown("libraryScreen") != nullptr;
        shellWithoutPage = shellWithoutPage || (shell && !library);
        return shell && library;
    }));
    EXPECT_FALSE(shellWithoutPage);
    ASSERT_TRUE(waitUntil([&] { return shown("booksTabList") != nullptr; }))
        << "the books tab is built after the page";
}

// The window opens at its usual size where the screen has room for it, and no larger than the
// screen where it has not (the offscreen screen is 800 × 600): nothing of the page is out of reach.
TEST_F(AppScene, TheWindowOpensNoLargerThanItsScreen)
{
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    QQuickWindow* window = root_->window();
    const QRect room = window->screen()->availableVirtualGeometry();
    ASSERT_LT(room.width(), 1280) << "a screen smaller than the usual window";
    EXPECT_EQ(window->width(), room.width());
    EXPECT_EQ(window->height(), std::min(800, room.height()));
}

TEST_F(AppScene, ADialogPushedAsAPageLeavesThePageBelowShown)
{
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    awaitTask(root_->router().go("/profile"));
    settle();
    ASSERT_NE(shown("profileScreen"), nullptr);
    runDetached(root_->router().pushPage(QStringLiteral("IdentityRecoveryDialog"),
                                         {{QStringLiteral("libraryUuid"), "library-1"}}));
    settle();
    EXPECT_NE(shown("identityRecoveryScreen"), nullptr);
    EXPECT_NE(shown("profileScreen"), nullptr) << "the dim shows the page it was opened over";

    // A page pushed over the dialog hides both; going back shows them again.
    root_->router().open("/sync-review");
    settle();
    EXPECT_EQ(shown("profileScreen"), nullptr);
    root_->router().pop();
    settle();
    EXPECT_NE(shown("profileScreen"), nullptr);
    root_->router().pop();
    settle();
    EXPECT_EQ(shown("identityRecoveryScreen"), nullptr);
    EXPECT_NE(shown("profileScreen"), nullptr);
}

TEST_F(AppScene, TheLoginPageOpensTheLibraryWithTheRightPassword)
{
    // Over HTTP the lock's password signs in at the server too.
    LoopbackServer server([](httplib::Server& s) {
        s.Post("/api/auth/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"token":"server-token"})", "application/json");
        });
    });
    EnvConfig::setValuesForTests({{QStringLiteral("API_BASE_URL"), server.base()}});
    ApiService::setHttpPort(server.port());
    awaitTask(AuthService().savePassword("correct horse"));
    startRoot();
    ASSERT_EQ(root_->router().location(), "/login");
    ASSERT_NE(shown("loginScreen"), nullptr);
    EXPECT_EQ(shown("usernameField"), nullptr) << "a set password asks for the password only";

    shown("passwordField")->setProperty("text", "wrong");
    click("loginButton");
    ASSERT_TRUE(waitUntil([this] { return loginIdle(); }));
    EXPECT_EQ(root_->router().location(), "/login");
    EXPECT_EQ(
        shown("loginError")->property("text").toString(),
        TranslationService::translate(root_->state().settings().locale(), "password_incorrect"));
    EXPECT_EQ(server.hits("/api/auth/login"), 0);

    shown("passwordField")->setProperty("text", "correct horse");
    click("loginButton");
    EXPECT_TRUE(waitUntil([this] { return root_->router().location() == "/books"; }));
    EXPECT_EQ(server.hits("/api/auth/login"), 1);
    const auto token = store_->peek(AuthService::kAuthToken);
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(token->startsWith(AuthService::kLocalSessionTokenPrefix));
}

TEST_F(AppScene, TheCodeStepOfTheLoginLeadsBackToThePassword)
{
    // The server asks for the two-factor code once the password passed.
    LoopbackServer server([](httplib::Server& s) {
        s.Post("/api/auth/login", [](const httplib::Request&, httplib::Response& res) {
            res.status = 403;
            res.set_content(R"({"error":"mfa_required"})", "application/json");
        });
    });
    EnvConfig::setValuesForTests({{QStringLiteral("API_BASE_URL"), server.base()}});
    ApiService::setHttpPort(server.port());
    awaitTask(AuthService().savePassword("correct horse"));
    startRoot();
    ASSERT_EQ(root_->router().location(), "/login");
    EXPECT_EQ(shown("mfaCancelButton"), nullptr) << "no way back before the code step";

    shown("passwordField")->setProperty("text", "correct horse");
    click("loginButton");
    ASSERT_TRUE(waitUntil([this] { return shown("mfaCodeField") != nullptr; }));
    EXPECT_EQ(shown("loginButton")->property("text").toString(),
              TranslationService::translate(root_->state().settings().locale(), "verify"));
    shown("mfaCodeField")->setProperty("text", "123");

    click("mfaCancelButton");
    EXPECT_EQ(shown("mfaCodeField"), nullptr);
    EXPECT_EQ(shown("mfaCancelButton"), nullptr);
    EXPECT_EQ(shown("loginButton")->property("text").toString(),
              TranslationService::translate(root_->state().settings().locale(), "login_btn"));
    EXPECT_EQ(root_->router().location(), "/login");
    EXPECT_FALSE(store_->peek(AuthService::kAuthToken).has_value());

    // From the first step again, the code step comes back without the code typed before.
    click("loginButton");
    ASSERT_TRUE(waitUntil([this] { return shown("mfaCodeField") != nullptr; }));
    EXPECT_EQ(shown("mfaCodeField")->property("text").toString(), QString());
    EXPECT_EQ(server.hits("/api/auth/login"), 2);
}

TEST_F(AppScene, ABrokenStoreKeepsTheLoginPageWithItsErrorAndRetry)
{
    awaitTask(AuthService().savePassword("pw"));
    store_->failReads = 1000;
    startRoot();
    ASSERT_EQ(root_->router().location(), "/login");
    ASSERT_NE(shown("loginError"), nullptr);
    EXPECT_TRUE(shown("loginError")->property("text").toString().contains("read failed"));
    ASSERT_NE(shown("retryButton"), nullptr);

    store_->failReads = 0;
    click("retryButton");
    EXPECT_TRUE(waitUntil([this] { return shown("retryButton") == nullptr; }));
    EXPECT_EQ(root_->router().location(), "/login") << "the password is still asked for";
}

// A second start of the application brings this window forward, minimised or hidden, with or
// without the invite it hands over; the invite then opens in it.
TEST_F(AppScene, ASecondStartBringsTheWindowForwardAndOpensItsInvite)
{
    const QString name =
        QStringLiteral("vellumora-test-%1").arg(QCoreApplication::applicationPid());
    DeepLinkReceiver receiver(name);
    ASSERT_TRUE(receiver.listen());
    receiver_ = &receiver;
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    QQuickWindow* window = root_->window();

    window->showMinimized();
    settle();
    ASSERT_TRUE(DeepLinkReceiver::forwardToRunningInstance(name, QString()));
    EXPECT_TRUE(waitUntil([&] { return !(window->windowStates() & Qt::WindowMinimized); }));
    EXPECT_TRUE(window->isVisible());

    window->hide();
    settle();
    const QString invite = "vellumora://invite?d=" + base64Url({{"v", 4}, {"n", "Ada"}}, false);
    ASSERT_TRUE(DeepLinkReceiver::forwardToRunningInstance(name, invite));
    EXPECT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(waitUntil([this] { return root_->router().location() == "/invite"; }));
    root_.reset();
}

TEST_F(AppScene, AnInviteOpensWithoutLoginAndAResumeChecksTheServer)
{
    awaitTask(AuthService().savePassword("pw"));
    startRoot();
    root_->deepLinks().handle(
        QUrl("vellumora://invite?d=" + base64Url({{"v", 4}, {"n", "Ada"}}, false)));
    EXPECT_TRUE(waitUntil([this] { return root_->router().location() == "/invite"; }));
    EXPECT_TRUE(waitUntil([this] { return shown("inviteLibraryName") != nullptr; }));
    EXPECT_EQ(shown("inviteLibraryName")->property("text").toString(), "Ada");

    // The local server's port is one where nobody listens, and there is no core to restart it.
    ApiService::resetServerStateForTests();
    ApiService::setHttpPort(closedPort());
    ApiService::markServerUnhealthy();
    LogCapture log;
    emit lifecycle_.resumed();
    EXPECT_TRUE(waitUntil([&] { return log.count("Server unavailable after app resume") == 1; }));
    ApiService::resetServerStateForTests();
}

} // namespace
