#include "app/ui/frame/frame_fixture.h"

#include "app/services/closed_port.h"
#include "services/api_service.h"
#include "services/wizard_service.h"
#include "ui/frame/app_lifecycle.h"
#include "ui/frame/app_root.h"

#include <QCoro/QCoroTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The real root and its QML scene, offscreen, without the core (HTTP mode).
class AppScene : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        awaitTask(TranslationService::loadTranslations());
        prefs().set("isSetupComplete", true);
        prefs().set(WizardService::kSeenKey, true);
    }
    void TearDown() override
    {
        root_.reset();
        FrameTest::TearDown();
    }

    void startRoot()
    {
        StartupResult startup;
        startup.settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(startup.settings->loadSettings());
        AppRoot::Options options;
        options.lifecycle = &lifecycle_;
        options.deviceName = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        root_ = std::make_unique<AppRoot>(std::move(startup), prefs(), options);
        QObject::connect(root_.get(), &AppRoot::firstFrameDrawn, [this] { firstFrame_ = true; });
        root_->loadScene();
        ASSERT_NE(root_->window(), nullptr);
        awaitTask(root_->start());
        settle();
    }

    static void settle(int ms = 50)
    {
        awaitTask([](int m) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(m));
        }(ms));
    }

    // The shown item with this object name (pages under the top one are hidden).
    QQuickItem* shown(const char* name) const { return find(root_->window()->contentItem(), name); }
    static QQuickItem* find(QQuickItem* item, const char* name)
    {
        if (!item->isVisible())
            return nullptr;
        if (item->objectName() == QLatin1String(name))
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }

    // Runs the event loop until `done` holds (at most 10 s): slow machines verify passwords
    // slowly, and the test must not end while a login is still running.
    static bool waitUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000 && !done(); ++i)
            settle(10);
        return done();
    }
    bool loginIdle() const
    {
        QQuickItem* page = shown("loginScreen");
        auto* controller = page ? page->property("controller").value<QObject*>() : nullptr;
        return !controller || !controller->property("loading").toBool();
    }

    void click(const char* name)
    {
        QQuickItem* button = shown(name);
        ASSERT_NE(button, nullptr) << name;
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

    AppLifecycle lifecycle_;
    std::unique_ptr<AppRoot> root_;
    bool firstFrame_ = false;
};

TEST_F(AppScene, WalksRoutesThroughTheScene)
{
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    EXPECT_TRUE(firstFrame_);
    ASSERT_NE(shown("placeholderScreen"), nullptr);
    EXPECT_EQ(shown("placeholderTitle")->property("text").toString(), "LibraryScreen");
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
    EXPECT_EQ(shown("placeholderTitle")->property("text").toString(), "ProfileScreen");
    click("placeholderBack");
    EXPECT_EQ(shown("placeholderTitle")->property("text").toString(), "LibraryCatalogScreen");
    EXPECT_TRUE(shown("placeholderArgs")->property("text").toString().contains("abc d"));
}

TEST_F(AppScene, TheLoginPageOpensTheLibraryWithTheRightPassword)
{
    awaitTask(AuthService().savePassword("correct horse"));
    startRoot();
    ASSERT_EQ(root_->router().location(), "/login");
    ASSERT_NE(shown("loginScreen"), nullptr);
    EXPECT_EQ(shown("usernameField"), nullptr) << "a set password asks for the password only";

    shown("passwordField")->setProperty("text", "wrong");
    click("loginButton");
    ASSERT_TRUE(waitUntil([this] { return loginIdle(); }));
    EXPECT_EQ(root_->router().location(), "/login");
    EXPECT_EQ(shown("loginError")->property("text").toString(),
              TranslationService::translate(root_->state().settings(), "password_incorrect"));

    shown("passwordField")->setProperty("text", "correct horse");
    click("loginButton");
    EXPECT_TRUE(waitUntil([this] { return root_->router().location() == "/books"; }));
    const auto token = store_->peek(AuthService::kAuthToken);
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(token->startsWith(AuthService::kLocalSessionTokenPrefix));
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

TEST_F(AppScene, AnInviteOpensWithoutLoginAndAResumeChecksTheServer)
{
    awaitTask(AuthService().savePassword("pw"));
    startRoot();
    root_->deepLinks().handle(QUrl("vellumora://invite?d=" +
                                   base64Url({{"v", 4}, {"n", "Ada"}}, false)));
    EXPECT_TRUE(waitUntil([this] { return root_->router().location() == "/invite"; }));
    EXPECT_EQ(shown("placeholderTitle")->property("text").toString(), "InviteAcceptanceScreen");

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

namespace {

TEST_F(AppScene, TheTourPlaceholderFinishesTheTourForGood)
{
    prefs().remove(WizardService::kSeenKey);
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    ASSERT_EQ(root_->router().location(), "/onboarding");
    click("onboardingSkipButton");
    EXPECT_EQ(root_->router().location(), "/books");
    EXPECT_TRUE(reopened().getBool(WizardService::kSeenKey).value_or(false));
    EXPECT_EQ(shown("onboardingSkipButton"), nullptr);
}

} // namespace
