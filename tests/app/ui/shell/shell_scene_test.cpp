/*
 * Drives the app's real root and scene offscreen and checks the shell around the pages: rail,
 * bottom bar, drawer, title bar, notification bell, library name, avatar and scan flow. A test
 * sets preferences or canned notifications first, then startRoot builds a root at a given width,
 * and the test acts on it by clicking named items or calling the shell's controller and the
 * router. Results are read from three places: the visible item tree, the router's location, and
 * what the fakes of the core recorded. Preferences and canned answers must be in place before
 * startRoot, because the root reads them as it comes up. A test that needs a second root drops the
 * first one beforehand.
 */
#include "app/services/app_services_fixture.h"
#include "app/support/log_capture.h"
#include "app/support/wait_until.h"
#include "app/ui/frame/frame_fixture.h"
#include "app/ui/frame/test_root.h"
#include "app/ui/support/view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "models/gamification/avatar_config.h"
#include "providers/notification_provider.h"
#include "providers/pending_peers_provider.h"
#include "services/bridge/ffi_service.h"
#include "services/wizard_service.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"
#include "ui/shell/navigation/shell_controller.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <functional>

using namespace vellumora;
using namespace vellumora::testing;
using protocol::CoreNotification;

namespace {

// Notifications as the core lists them; marking one read is remembered.
class CannedNotifications : public FfiService
{
public:
    // The list, the unread count and the marking all work on this one vector, so a mark changes
    // the next count.
    std::vector<CoreNotification> stored;
    // Ids in the order they were asked for, so a test can tell one request from two.
    std::vector<int> markedRead;

    QCoro::Task<std::vector<CoreNotification>> notificationsList(std::optional<QString>) override
    {
        co_return std::vector<CoreNotification>(stored); // a copy: co_return of a member moves it
    }
    QCoro::Task<std::int32_t> notificationsUnreadCount() override
    {
        // An entry without readAt is unread. With the seven entries of SetUp, only id 1 lacks it
        // and the answer is 1.
        co_return std::int32_t(
            std::count_if(stored.begin(), stored.end(), [](const auto& n) { return !n.readAt; }));
    }
    QCoro::Task<bool> notificationsMarkRead(std::int32_t id) override
    {
        // Noted before the search, so a request for an unknown or already read id is recorded too.
        markedRead.push_back(id);
        for (auto& n : stored)
            if (n.id == id)
                n.readAt = "2026-01-02T10:00:00";
        co_return true;
    }
    QCoro::Task<std::int32_t> notificationsPrune() override { co_return 0; }
    QCoro::Task<std::int64_t> checkLoanReminders(QString) override { co_return 0; }
};

// The settings' link to the core, noting the library names it is asked to send.
struct NamesToCore : QuietSettingsLink
{
    // The link is moved away into the settings provider, so it writes to a list of the fixture
    // that the test can still read. That list has to outlive the link.
    explicit NamesToCore(QStringList& sent) : sent(sent) {}
    QCoro::Task<void> updateLibraryName(QString name) override
    {
        sent << name;
        co_return;
    }
    QStringList& sent;
};

// The real root and its scene offscreen, with the notification and pending-peer states over
// canned answers of the core.
class ShellScene : public FrameTest
{
protected:
    // Seven notifications, more than the five the bell lists. Only the first is unread, and it
    // alone is a loan request, so tapping 1 and tapping 2 take different ways.
    void SetUp() override
    {
        FrameTest::SetUp();
        prepareRootScene();
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        for (int id = 1; id <= 7; ++id) {
            CoreNotification n;
            n.id = id;
            n.eventType = id == 1 ? "borrow_request" : "welcome";
            n.category = id == 1 ? "loans" : "discoveries";
            n.title = "Dune";
            n.body = "Ann";
            if (id > 1)
                n.readAt = "2026-01-01T10:00:00";
            // Ninety seconds back reads as "1 min" and leaves half a minute before it would become
            // two, so a slow run does not change the text.
            n.createdAt =
                QDateTime::currentDateTime().addSecs(-90).toString(Qt::ISODate).toStdString();
            ffi_.stored.push_back(n);
        }
    }
    // The root goes before the base fixture is torn down, since it was built on the base's
    // preferences and on the fakes here.
    void TearDown() override
    {
        root_.reset();
        FrameTest::TearDown();
    }

    // Builds a root with canned providers, gives its window the width and waits for the first
    // page. `pending` is the number of peer requests the core reports. Called again in one test,
    // it needs root_ reset first, or the old root would live on until the new one is assigned.
    void startRoot(int width, int pending = 0)
    {
        StartupResult startup;
        startup.settings = std::make_unique<ThemeProvider>(
            prefs(), systemLocale(), std::make_unique<NamesToCore>(sentNames_));
        root_ = makeTestRoot(std::move(startup), prefs(), lifecycle_);
        // Both providers are replaced and refreshed before loadScene, so the scene comes up with
        // the canned counts already known and a test can read the badges without waiting for a
        // poll.
        root_->state().replaceNotifications(std::make_unique<NotificationProvider>(ffi_, prefs()));
        awaitTask(root_->state().notifications().refreshUnreadCount());
        PendingPeersProvider::Source peers;
        // Answers with as many requests as `pending` says: 12 gives twelve objects with ids 0 to
        // 11, 0 gives an empty array rather than a missing key.
        peers.pendingPeers = [pending]() -> QCoro::Task<nlohmann::ordered_json> {
            nlohmann::ordered_json answer = nlohmann::ordered_json::object();
            answer["requests"] = nlohmann::ordered_json::array();
            for (int i = 0; i < pending; ++i)
                answer["requests"].push_back({{"id", i}});
            co_return answer;
        };
        peers.peers = []() -> QCoro::Task<nlohmann::ordered_json> {
            co_return nlohmann::ordered_json::array();
        };
        root_->state().replacePendingPeers(std::make_unique<PendingPeersProvider>(peers, false));
        awaitTask(root_->state().pendingPeers().refresh());
        root_->loadScene();
        ASSERT_NE(root_->window(), nullptr);
        // Sized before start, so the first page is built for the tested width and not laid out
        // again from another one.
        root_->window()->resize(width, 760);
        awaitTask(root_->start());
        // The first page is built over several frames.
        for (int i = 0; i < 500 && ViewScene::stillBuilding(root_->window()->contentItem()); ++i)
            settle(10);
        // The loop above gives up after 500 rounds of 10 ms, so a page that never finishes fails
        // in the test's own checks instead of hanging here.
        settle();
    }

    // A fixed pause, not a wait for a condition. Steps that open or close sheets, menus and pages
    // pass a longer time than the default.
    static void settle(int ms = 60) { vellumora::testing::pauseFor(ms); }
    // The shown item with this name, in the pages or in the overlay of sheets and drawers.
    QQuickItem* shown(const QString& name) const
    {
        return find(root_->window()->contentItem(), name);
    }
    // Depth first, the item itself before its children, and the first match wins. A hidden item
    // ends the search of its whole branch, so null means "not there" as well as "there but
    // hidden"; the tests use it for both. A null item gives null.
    static QQuickItem* find(QQuickItem* item, const QString& name)
    {
        if (!item || !item->isVisible())
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = find(child, name))
                return found;
        return nullptr;
    }
    // Raises the control's clicked signal directly instead of sending a mouse event, so the item's
    // position does not matter, but it must have a signal of that name. A null button fails the
    // test, yet the assertion leaves only this function and the test goes on.
    void click(QQuickItem* button)
    {
        ASSERT_NE(button, nullptr);
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }
    // Every shown item under `item`, depth first.
    static QList<QQuickItem*> shownBelow(QQuickItem* item)
    {
        QList<QQuickItem*> out;
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible())
                continue;
            out << child << shownBelow(child);
        }
        return out;
    }
    // Null when there is no root page or the top one has another controller. The scan test
    // therefore keeps the pointer it got at the start while other pages are open.
    ShellController* shell() const
    {
        RoutePage* top = root_->router().rootPages()->top();
        return top ? qobject_cast<ShellController*>(top->controller()) : nullptr;
    }
    // A missing host, a missing badge and a hidden badge all read as an empty text, so "" stands
    // for "no count shown".
    QString badgeText(QQuickItem* host, const QString& name = "countBadge") const
    {
        QQuickItem* badge = find(host, name);
        return badge ? badge->property("text").toString() : QString();
    }

    // Declared before root_, so that even without TearDown the root, which uses these, is
    // destroyed first.
    CannedNotifications ffi_;
    QStringList sentNames_;
    AppLifecycle lifecycle_;
    std::unique_ptr<AppRoot> root_;
};

TEST_F(ShellScene, TheRailOnWideWindowsGoesToItsDestinations)
{
    // 601 is the first width with the rail; the bottom bar test starts at 600, so the two hold the
    // border from both sides.
    startRoot(601, 12);
    ASSERT_NE(shown("navRail"), nullptr);
    EXPECT_EQ(shown("bottomNavBar"), nullptr);
    EXPECT_EQ(badgeText(shown("railItem_network")), "12");
    EXPECT_EQ(badgeText(shown("railItem_books")), "");

    click(shown("railItem_dashboard"));
    EXPECT_EQ(root_->router().location(), "/dashboard");
    EXPECT_EQ(shell()->railIndex(), 4);
}

// Every language's labels keep to one line: a long one ("Tableau de bord") is set smaller, never
// wrapped, so no entry grows and moves the ones below it.
TEST_F(ShellScene, TheRailsEntriesKeepTheirPlacesInEveryLanguage)
{
    // Filled by the first language; the others are compared with it.
    QList<qreal> tops;
    for (const char* language : {"en", "fr", "de", "pt-BR", "bg"}) {
        SCOPED_TRACE(language);
        // Written before the root is built, so every round starts in its language instead of
        // switching to it.
        prefs().setString(QStringLiteral("languageCode"), QString::fromLatin1(language));
        root_.reset();
        startRoot(1280);
        QQuickItem* rail = shown("navRail");
        ASSERT_NE(rail, nullptr);
        QList<qreal> places;
        for (QQuickItem* entry : shownBelow(rail)) {
            if (!entry->objectName().startsWith("railItem_"))
                continue;
            // Scene coordinates, so a shift of the rail itself would show as well as one inside
            // it.
            places << entry->mapToScene({0, 0}).y();
            EXPECT_EQ(entry->height(), 64) << entry->objectName().toStdString();
            for (QQuickItem* label : shownBelow(entry)) {
                const QString text = label->property("text").toString();
                if (!label->inherits("QQuickText") || text.isEmpty())
                    continue;
                EXPECT_EQ(label->property("lineCount").toInt(), 1) << text.toStdString();
                EXPECT_FALSE(label->property("truncated").toBool()) << text.toStdString();
            }
        }
        // Without a minimum, a rail whose entries were not found would give two empty lists, which
        // compare equal.
        ASSERT_GE(places.size(), 7);
        if (tops.isEmpty())
            tops = places;
        EXPECT_EQ(places, tops);
    }
}

// A long session switches the language many times: each switch lays the rail and the page out
// again once, and the toolkit never finds a layout that keeps asking for another.
TEST_F(ShellScene, LanguageSwitchesLayTheRailOutWithoutALoop)
{
    startRoot(1280);
    // The settings page stays open during the switches, so a page is laid out again along with the
    // rail.
    click(shown("railItem_settings"));
    settle();
    // Captured from here on, so messages from startup and from opening the page do not count.
    LogCapture log;
    for (int round = 0; round < 6; ++round) {
        // Six rounds of four make 24 switches. The list ends in "en" and begins with "de", so the
        // step into the next round is a change too.
        for (const char* language : {"de", "fr", "pt", "en"}) {
            awaitTask(root_->state().settings().setLocale(
                AppLocale{QString::fromLatin1(language), language[0] == 'p' ? "BR" : ""}));
            settle(30);
        }
    }
    settle();
    // These are pieces of Qt's own warnings. The captured lines are printed on failure to show
    // which item was named.
    EXPECT_EQ(log.count("polish() loop"), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("Binding loop"), 0) << log.lines().join('\n').toStdString();
}

// The same in every theme, at the largest text size and at each width the shell takes (rail,
// narrow rail, bottom bar), through every interface language.
TEST_F(ShellScene, LanguageSwitchesInEveryThemeAndWidthLayOutWithoutALoop)
{
    startRoot(1280);
    // Set before the capture begins: only the switches at this size are judged, not the change of
    // size.
    awaitTask(root_->state().settings().setTextScaleFactor(1.4));
    click(shown("railItem_settings"));
    settle();
    LogCapture log;
    for (const char* theme : {"default", "minimal", "dark"}) {
        awaitTask(root_->state().settings().setThemeStyle(QString::fromLatin1(theme)));
        // 1280 and 840 give the rail, 600 and 400 the bottom bar. With three themes and eight
        // languages that makes 96 switches.
        for (const int width : {1280, 840, 600, 400}) {
            root_->window()->resize(width, 760);
            settle(30);
            for (const char* language : {"de", "fr", "bg", "pt", "tr", "it", "es", "en"}) {
                awaitTask(root_->state().settings().setLocale(
                    AppLocale{QString::fromLatin1(language), language[0] == 'p' ? "BR" : ""}));
                settle(20);
            }
        }
    }
    settle();
    EXPECT_EQ(log.count("polish() loop"), 0) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("Binding loop"), 0) << log.lines().join('\n').toStdString();
}

TEST_F(ShellScene, TheBottomBarOnNarrowWindowsAndItsMoreSheet)
{
    startRoot(600);
    ASSERT_NE(shown("bottomNavBar"), nullptr);
    EXPECT_EQ(shown("navRail"), nullptr);
    EXPECT_EQ(badgeText(shown("bottomItem_network")), "");

    click(shown("bottomItem_network"));
    EXPECT_EQ(root_->router().location(), "/network");

    // Esc closes the sheet as it closes every other.
    click(shown("bottomItem_more"));
    ASSERT_NE(shown("moreItem_settings"), nullptr);
    QTest::keyClick(root_->window(), Qt::Key_Escape);
    // The sheet counts as shown until it is hidden for good, so its closing needs more than the
    // default pause.
    settle(300);
    EXPECT_EQ(shown("moreItem_settings"), nullptr);

    click(shown("bottomItem_more"));
    // Looked up again after reopening, as the item of the closed sheet may be gone.
    QQuickItem* settingsEntry = shown("moreItem_settings");
    ASSERT_NE(settingsEntry, nullptr);
    click(settingsEntry);
    settle(300);
    EXPECT_EQ(root_->router().location(), "/settings");
    EXPECT_EQ(shell()->bottomIndex(), 5) << "settings lives under more";
}

// A narrow bar in a long language keeps its title: the bar's own actions wait in a menu.
TEST_F(ShellScene, ANarrowBarKeepsItsTitleAndMovesItsActionsIntoAMenu)
{
    prefs().setString(QStringLiteral("languageCode"), QStringLiteral("de"));
    startRoot(400);
    root_->router().navigate("/dashboard");
    settle(300);
    QQuickItem* title = shown("barTitle");
    ASSERT_NE(title, nullptr) << "the title is shown";
    EXPECT_FALSE(title->property("truncated").toBool());
    // Null here and present in the menu below: together they show that the action moved and was
    // not just dropped.
    EXPECT_EQ(shown("settingsButton"), nullptr);
    EXPECT_EQ(shown("contextualHelpButton"), nullptr);

    click(shown("barOverflowButton"));
    settle(300);
    QQuickItem* settings = shown("barOverflowSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(shown("barOverflowHelp"), nullptr) << "the dashboard has help";
    click(settings);
    settle(300);
    EXPECT_EQ(root_->router().location(), "/settings");
}

// The loans page's refresh would leave a narrow German bar too little room for its title: there
// it is an entry of the bar's menu instead of a button.
TEST_F(ShellScene, ANarrowBarTakesThePagesOwnActionIntoItsMenu)
{
    prefs().setString(QStringLiteral("languageCode"), QStringLiteral("de"));
    startRoot(400);
    root_->router().navigate("/requests");
    settle(300);
    ASSERT_NE(shown("loansScreen"), nullptr);
    EXPECT_NE(shown("barTitle"), nullptr) << "the title is shown";
    // The button and the menu entry have different names, so finding one cannot be mistaken for
    // the other.
    EXPECT_EQ(shown("loansRefresh"), nullptr);

    click(shown("barOverflowButton"));
    settle(300);
    EXPECT_NE(shown("loansRefreshEntry"), nullptr);
    EXPECT_NE(shown("barOverflowSettings"), nullptr);
}

// The network page's searches: buttons of a wide bar, entries of a narrow bar's menu.
TEST_F(ShellScene, TheNetworkPagesSearchesAreInItsBarAtEveryWidth)
{
    startRoot(1280);
    root_->router().navigate("/network");
    settle(300);
    click(shown("networkFindLibrary"));
    settle(300);
    EXPECT_EQ(root_->router().location(), "/peers/search");
    root_->router().navigate("/network");
    settle(300);
    click(shown("networkSearchBooks"));
    settle(300);
    EXPECT_EQ(root_->router().location(), "/network-search");

    // The second half repeats the check on a fresh root at 400, where the same two searches must
    // be found in the menu.
    root_.reset();
    startRoot(400);
    root_->router().navigate("/network");
    settle(300);
    EXPECT_EQ(shown("networkFindLibrary"), nullptr);
    click(shown("barOverflowButton"));
    settle(300);
    // Only one entry is tapped, so the other is checked for presence first, while the menu is
    // still open.
    ASSERT_NE(shown("networkSearchBooksEntry"), nullptr);
    click(shown("networkFindLibraryEntry"));
    settle(300);
    EXPECT_EQ(root_->router().location(), "/peers/search");
}

// A page opened from another at a phone's width has the back arrow too: the logo steps aside
// and quick actions keep their icon, so the German title still shows, whole.
TEST_F(ShellScene, ANarrowPushedPageKeepsItsTitleBesideTheBackArrow)
{
    prefs().setString(QStringLiteral("languageCode"), QStringLiteral("de"));
    startRoot(400);
    root_->router().navigate("/network");
    settle(300);
    EXPECT_NE(shown("logoButton"), nullptr) << "a place of its own shows the logo";
    // navigate above makes the page a place of its own, with the logo; open puts this one over it,
    // which is what brings the back arrow.
    root_->router().open("/network-search");
    settle(300);
    ASSERT_NE(shown("barBackButton"), nullptr);
    EXPECT_EQ(shown("logoButton"), nullptr);
    QQuickItem* title = shown("barTitle");
    ASSERT_NE(title, nullptr) << "the title is shown";
    EXPECT_EQ(title->property("text").toString(), "Im Netzwerk suchen");
    EXPECT_FALSE(title->property("truncated").toBool());
    EXPECT_NE(shown("quickActionsButton"), nullptr);
}

TEST_F(ShellScene, TheDrawerWhenTheBottomBarIsOff)
{
    // At 480 the bottom bar would otherwise be shown, so its absence below comes from the
    // preference and not from the width.
    prefs().set("bottomNavEnabled", false);
    startRoot(480);
    EXPECT_EQ(shown("bottomNavBar"), nullptr);
    EXPECT_EQ(shown("navRail"), nullptr);
    click(shown("drawerMenuButton"));
    settle(300);
    QQuickItem* help = shown("drawerItem_help");
    ASSERT_NE(help, nullptr);
    click(help);
    EXPECT_EQ(root_->router().location(), "/help");
}

TEST_F(ShellScene, TheBellListsFiveAndATapMarksReadAndOpensTheRequests)
{
    // Adds copies with ids 100 to 199 and clears readAt, as the last entry is a read one. With id
    // 1 that makes 101 unread, past the 99 the badge writes out. The entry is copied to a local
    // first because push_back may move the vector's storage.
    for (int i = 0; i < 100; ++i) {
        CoreNotification n = ffi_.stored.back();
        n.id = 100 + i;
        n.readAt.reset();
        ffi_.stored.push_back(n);
    }
    startRoot(1280);
    EXPECT_EQ(badgeText(shown("notificationBell"), "bellBadge"), "99+");

    click(shown("notificationBell"));
    settle(200);
    ASSERT_EQ(shell()->popoverTiles().size(), 5);
    const QVariantMap first = shell()->popoverTiles().first().toMap();
    EXPECT_TRUE(first.value("unread").toBool());
    EXPECT_EQ(first.value("time").toString(), "1 min");
    EXPECT_TRUE(first.value("text").toString().contains("Dune"));

    // Calls the controller with the id instead of tapping a tile, so the outcome does not depend
    // on which five are listed.
    shell()->notificationTapped(1);
    settle(200);
    EXPECT_EQ(ffi_.markedRead, std::vector<int>{1});
    EXPECT_EQ(root_->router().location(), "/requests?tab=requests");
    // The requests were opened over the books page, so one step back must succeed and land there.
    EXPECT_TRUE(root_->router().pop());
    settle();
    EXPECT_EQ(root_->router().location(), "/books");

    // A read one opens its page without marking anything.
    shell()->notificationTapped(2);
    settle(100);
    // Still the single mark from before: id 2 already had a readAt.
    EXPECT_EQ(ffi_.markedRead, std::vector<int>{1});
    EXPECT_EQ(root_->router().location(), "/notifications");
}

TEST_F(ShellScene, RenamingTheLibraryIgnoresBlanksAndShowsTheNewNameAtOnce)
{
    startRoot(1280);
    ShellController* c = shell();
    ASSERT_NE(c, nullptr);
    // Tried first, while the list of sent names is empty, so a blank that got through would be
    // seen at once.
    EXPECT_FALSE(c->renameLibrary("   "));
    settle();
    EXPECT_TRUE(sentNames_.isEmpty());
    EXPECT_TRUE(c->renameLibrary("  Attic "));
    settle();
    EXPECT_EQ(c->libraryName(), "Attic");
    EXPECT_EQ(sentNames_, QStringList{"Attic"}) << "the core hears the trimmed name once";
    EXPECT_TRUE(root_->state().settings().libraryNameCustomized());
    QQuickItem* label = shown("libraryNameLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), "Attic");
}

TEST_F(ShellScene, TheTitleAreaFollowsItsWidth)
{
    startRoot(1280);
    const struct
    {
        double width;
        bool title;
        bool name;
        int logo;
        // The widths come in pairs around each border: 119 and 120 for the title, 179 and 180 for
        // the library name, 219 and 220 for the larger logo and text. At 179, for example, the
        // title shows without the name.
        int titleSize;
    } cases[] = {{119, false, false, 28, 15}, {120, true, false, 28, 15},
                 {179, true, false, 28, 15},  {180, true, true, 28, 15},
                 {219, true, true, 28, 15},   {220, true, true, 36, 20}};
    for (const auto& c : cases) {
        // The layout is worked out from the width passed in, so the window keeps its size.
        const QVariantMap layout = shell()->titleLayout(c.width);
        EXPECT_EQ(layout.value("showTitle").toBool(), c.title) << c.width;
        EXPECT_EQ(layout.value("showLibraryName").toBool(), c.name) << c.width;
        EXPECT_EQ(layout.value("logoSize").toInt(), c.logo) << c.width;
        EXPECT_EQ(layout.value("titleSize").toInt(), c.titleSize) << c.width;
    }
}

TEST_F(ShellScene, TheMascotAvatarIsOurPictureOnItsBackground)
{
    // The background is six hex digits without a "#"; 2a9d8f must come out as red 42, green 157,
    // blue 143.
    prefs().set(
        "avatarConfig",
        QStringLiteral(R"({"style": "zorbel", "zorbelBackground": "2a9d8f", "seed": "x"})"));
    startRoot(1280);
    QQuickItem* button = shown("avatarButton");
    ASSERT_NE(button, nullptr);
    QQuickItem* picture = find(button, "avatarPicture");
    ASSERT_NE(picture, nullptr);
    for (int i = 0; i < 50 && picture->property("status").toInt() != 1; ++i)
        settle(20);
    // The picture may load after the page is up. The loop allows it about a second, and this check
    // fails if it is still not ready.
    EXPECT_EQ(picture->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_TRUE(picture->property("source").toString().startsWith("image://badge/mascot"));
    EXPECT_EQ(shell()->avatarFill(), QColor(0x2A9D8F));
}

TEST_F(ShellScene, TheBarsScanGoesOnToTheAddFormAndReportsTheBook)
{
    startRoot(1280);
    ShellController* c = shell();
    ASSERT_NE(c, nullptr);
    // Counts over the whole test: 0 after the cancelled flows, 1 after the saved book, 2 after the
    // search.
    QSignalSpy added(c, &ShellController::bookAdded);
    AppRouter& router = root_->router();

    // A cancelled scan ends the flow.
    c->scanFromBar();
    settle();
    EXPECT_EQ(router.location(), "/scan");
    // The test stands in for the scan page. A pop without a value is a cancel; a pop with one
    // hands the result to the waiting flow.
    router.pop();
    settle();
    EXPECT_EQ(router.location(), "/books");

    // A code goes to the add form; leaving it without saving changes nothing.
    c->scanFromBar();
    settle();
    router.pop(QStringLiteral("9782070360420"));
    settle();
    // Only the path is compared, as the location may carry a query; the code itself is checked in
    // the page's arguments.
    ASSERT_EQ(QUrl(router.location()).path(), "/books/add");
    EXPECT_EQ(router.currentPage()->args().value("isbn").toString(), "9782070360420");
    router.pop();
    settle();
    EXPECT_EQ(router.location(), "/books");
    EXPECT_EQ(added.count(), 0);

    // A saved book is reported and its page opens.
    c->scanFromBar();
    settle();
    router.pop(QStringLiteral("9782070360420"));
    settle();
    LogCapture log;
    // The add form's result is the new book's id as a qint64, and the same 7 has to appear in the
    // location that opens next.
    router.pop(QVariant::fromValue(qint64(7)));
    settle(300);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(router.location(), "/books/7");
    EXPECT_GE(log.count("Fetching books with status"), 1) << "the page below reloads";

    // The search-online button reports only a search that added something.
    router.pop();
    settle();
    c->searchOnlineFromBar();
    settle();
    EXPECT_EQ(router.location(), "/search/external");
    router.pop(false);
    settle();
    c->searchOnlineFromBar();
    settle();
    router.pop(true);
    settle();
    // One more than before covers both searches: had the one ending in false been reported, this
    // would be 3.
    EXPECT_EQ(added.count(), 2);
}

} // namespace
