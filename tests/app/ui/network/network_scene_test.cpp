// The network page drawn offscreen over the real core: the tab row and the add button with its
// sheet; the list with its three kinds of rows, the search and the filters; a library's card with
// its name as plain text, its caption, the stale-token badge and its actions.

#include "network_screen_fixture.h"

#include "app/support/avatar_image_service.h"
#include "app/ui/support/view_scene.h"
#include "support/build_tree.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Every kind of question the network page's controllers ask, read from their sources: each
// `ask(QStringLiteral("<kind>")` of the page's folders and of the shared helpers outside them that
// they include, with whether the list's controller (my_network_*) asks it or the page's own. The
// search page in the same folder is a page of its own and is left out.
struct AskedKind
{
    // The word passed to ask(); the view's object name is built from it, as "confirmDelete" gives
    // "confirmDeleteDialog".
    QString kind;
    // Selects the ViewPrompts the last test asks through: the list controller's when true, the
    // page controller's when false.
    bool byList = false;
};
// Scans the sources as text: each .cpp of the two folders is searched for questions, then for
// includes that lead to helpers elsewhere under ui/. Helpers are followed one level deep; their
// own includes are not read.
std::vector<AskedKind> pageQuestionKinds()
{
    namespace fs = std::filesystem;
    const fs::path app = sourceDir() / "app";
    // The \s* also spans a line break, so a call wrapped after "ask(" is still found. The raw
    // string needs its "re" delimiter because the pattern itself contains a parenthesis followed
    // by a quote.
    const std::regex asked(R"re(ask\(\s*QStringLiteral\("(\w+)"\))re");
    // Captures the path without ".h", so that ".cpp" can be appended to reach the helper's source.
    const std::regex included(R"re(#include "(ui/[\w/]+)\.h")re");
    // Keeps one entry for each kind, in alphabetical order. A kind met again does not change its
    // flag: emplace leaves the first entry as it is.
    std::map<std::string, bool> kinds;
    // A file that cannot be opened reads as an empty string, which the expectation in the loop
    // reports for the page's own sources.
    const auto read = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The iterators point into the text, so it must outlive the loop; a temporary passed in the
    // call does, since it lives until the call ends.
    const auto collect = [&](const std::string& text, bool byList) {
        for (std::sregex_iterator it(text.begin(), text.end(), asked), end; it != end; ++it)
            kinds.emplace((*it)[1], byList);
    };
    for (const char* folder : {"ui/network/connections", "ui/network/discover"}) {
        for (const auto& entry : fs::directory_iterator(app / folder)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".cpp" || name == "search_peer_controller.cpp")
                continue;
            // The file name's prefix decides who asks, and a helper takes the flag of the file
            // that includes it.
            const bool byList = name.starts_with("my_network");
            const std::string text = read(entry.path());
            EXPECT_FALSE(text.empty()) << entry.path();
            collect(text, byList);
            for (std::sregex_iterator it(text.begin(), text.end(), included), end; it != end;
                 ++it) {
                // Headers under ui/network/ are passed over, and one without a .cpp beside it has
                // no source to read. For example "ui/support/x.h" would lead to
                // app/ui/support/x.cpp.
                const std::string header = (*it)[1];
                if (!header.starts_with("ui/network/"))
                    if (const fs::path helper = app / (header + ".cpp"); fs::exists(helper))
                        collect(read(helper), byList);
            }
        }
    }
    std::vector<AskedKind> out;
    for (const auto& [kind, byList] : kinds)
        out.push_back({QString::fromStdString(kind), byList});
    return out;
}

// Puts the fixture's screen controller into a drawn window. A test first fills the data it needs,
// then calls show(), then finds items by object name and triggers them.
class NetworkScene : public NetworkScreenTest
{
protected:
    void SetUp() override
    {
        NetworkScreenTest::SetUp();
        // The base URL is a static setting, so it is pointed at the test's own image service
        // before any page is drawn and put back in TearDown for the tests that follow.
        ASSERT_TRUE(AvatarConfig::setImageServiceBaseUrl(avatars.base()));
    }
    void TearDown() override
    {
        // The reverse of the order in show(): the window goes before the page it displays, and
        // that before the scene. All three go before the base class takes down the rest.
        window.reset();
        routePage.reset();
        scene.reset();
        AvatarConfig::setImageServiceBaseUrl(AvatarConfig::kDefaultImageServiceBaseUrl);
        NetworkScreenTest::TearDown();
    }

    // A's database changed behind its core, for the marks only the core or the relay set.
    void updatePeers(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path("vellumora.db").toUtf8().constData(), &db), SQLITE_OK);
        // The running core uses the same database, so a lock is waited for up to 2000 ms instead
        // of failing at once.
        sqlite3_busy_timeout(db, 2000);
        // sqlite3_exec runs several statements separated by semicolons, which addSampleNetwork
        // relies on to mark two libraries in one call.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    // Creates one of each thing the list can show: a borrower, a saved library, a library waiting
    // for approval and an installation nearby. Call it before show().
    void addSampleNetwork()
    {
        // The id is kept because the borrower's tile is named after it, "memberTile_" and the
        // number.
        contactId =
            awaitTask(server.post("/api/contacts", nlohmann::ordered_json{{"name", "Smith"},
                                                                          {"first_name", "Liberty"},
                                                                          {"type", "borrower"}}))
                .data["contact"]["id"]
                .get<std::int64_t>();
        // Markup in the name, and below in the display name, lets the card test tell plain text
        // from interpreted text. The empty URL makes the library offline.
        const auto saved = awaitTask(server.post(
            "/api/peers/connect", nlohmann::ordered_json{{"name", "<b>Bold</b> Books"},
                                                         {"url", ""},
                                                         {"library_uuid", "bold-uuid"}}));
        const std::int64_t peer = saved.data["id"].get<std::int64_t>();
        awaitTask(server.send(
            HttpRequest::make("PATCH", QStringLiteral("/api/peers/%1/display-name").arg(peer),
                              nlohmann::ordered_json{{"display_name", "Aunt's <i>shelf</i>"}})));
        awaitTask(server.post("/api/peers/connect",
                              nlohmann::ordered_json{{"name", "Waiting Library"},
                                                     {"url", ""},
                                                     {"library_uuid", "waiting-uuid"}}));
        updatePeers("UPDATE peers SET relay_write_token_invalid_at = '2026-12-01T10:00:00Z' "
                    "WHERE library_uuid = 'bold-uuid'; UPDATE peers SET connection_status = "
                    "'pending' WHERE library_uuid = 'waiting-uuid'");
        // The rows were changed directly in the database, so the pending list has to be read again
        // to include the waiting library.
        awaitTask(pendingPeers->refresh());
        announce("Books at home", "127.0.0.9", 8000, "home-uuid");
    }

    void show()
    {
        openScreen();
        scene = std::make_unique<ViewScene>(*settings);
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("NetworkScreen");
        routePage = std::make_unique<RoutePage>(contents);
        // From here on the fixture's screen pointer is null; tests reach the controller through
        // shownScreen.
        shownScreen = screen.release();
        routePage->setController(shownScreen);
        QString error;
        window = scene->showPage("NetworkScreen", routePage.get(),
                                 QUrl::fromLocalFile(path("Scene.qml")), error);
        ASSERT_TRUE(window) << error.toStdString();
        QTest::qWait(150);
    }
    QQuickItem* shown(const char* name) const
    {
        // Null both when nothing is shown under that name and when show() failed to make a window.
        return window ? ViewScene::findShown(window->contentItem(), name) : nullptr;
    }
    QQuickItem* shownIn(QQuickItem* item, const char* name) const
    {
        return ViewScene::findShown(item, name);
    }
    // Items of the overlay (sheets, dialogs) with that object name.
    QObject* popup(const char* name) const
    {
        // Popups are not items of the visual tree, so they are searched among the window's child
        // objects. A closed one can still exist, hence the check that it is visible or opened; a
        // property the object lacks counts as false.
        for (QObject* o : window->findChildren<QObject*>(QString::fromLatin1(name)))
            if (o->property("visible").toBool() || o->property("opened").toBool())
                return o;
        return nullptr;
    }
    // The sheet or dialog a question of `kind` opens ("<kind>Sheet" or "<kind>Dialog"), when shown.
    QObject* shownPopupOf(const QString& kind) const
    {
        for (const QString& suffix : {QStringLiteral("Sheet"), QStringLiteral("Dialog")})
            if (QObject* o = popup((kind + suffix).toLatin1().constData()))
                return o;
        return nullptr;
    }
    void click(QQuickItem* item)
    {
        // A fatal assertion leaves only this helper: the test goes on after a click on a missing
        // item, with the failure recorded.
        ASSERT_NE(item, nullptr);
        // Emits the item's signal directly, without a mouse event, so its position or anything
        // covering it plays no part.
        QMetaObject::invokeMethod(item, "clicked");
        QTest::qWait(80);
    }

    AvatarImageService avatars;
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
    std::int64_t contactId = 0;
};

INSTANTIATE_TEST_SUITE_P(Bridge, NetworkScene, ::testing::Values(true));

TEST_P(NetworkScene, TheTabRowAndTheAddButtonWithItsSheet)
{
    show();
    ASSERT_NE(shown("networkScreen"), nullptr);
    ASSERT_NE(shown("tabMyNetwork"), nullptr);
    EXPECT_NE(shown("tabDiscover"), nullptr);
    EXPECT_EQ(shown("followRequestsBadge"), nullptr) << "no follow requests, no badge";
    EXPECT_NE(shown("inviteBanner"), nullptr);
    ASSERT_NE(shown("networkEmptyState"), nullptr);

    click(shown("networkAddFab"));
    ASSERT_TRUE(waitFor([&] { return popup("addConnectionSheet") != nullptr; }));
    // The search walks visual items, and the sheet is a popup, so it has to start from the sheet's
    // content item.
    QQuickItem* sheetContent = qobject_cast<QQuickItem*>(
        popup("addConnectionSheet")->property("contentItem").value<QObject*>());
    for (const char* entry :
         {"actionEnterManually", "actionScanQr", "actionShowMyCode", "actionShareInviteLink"})
        EXPECT_NE(shownIn(sheetContent, entry), nullptr) << entry;
    click(shownIn(sheetContent, "actionEnterManually"));
    ASSERT_TRUE(waitFor([&] { return pushed.contains("/contacts/add"); }));
}

TEST_P(NetworkScene, TheListShowsItsRowsSearchesAndFilters)
{
    addSampleNetwork();
    show();
    ASSERT_NE(shown("myNetworkList"), nullptr);
    // The contact's tile arrives after the page is drawn; once it is there, the other rows are
    // expected without further waiting.
    ASSERT_TRUE(
        waitFor([&] { return shown("memberTile_" + QByteArray::number(contactId)) != nullptr; }));
    EXPECT_NE(shown("localNetworkSection"), nullptr);
    EXPECT_NE(shown("localPeerTile_127.0.0.9_8000"), nullptr);
    EXPECT_NE(shown("libraryCard_bold-uuid"), nullptr);
    ASSERT_NE(shown("pendingBanner"), nullptr) << "a connection request waits";
    // The count item is a container; its number is the text of its first child.
    EXPECT_EQ(shownIn(shown("pendingBanner"), "pendingBannerCount")
                  ->childItems()
                  .at(0)
                  ->property("text")
                  .toString(),
              "1");

    click(shown("networkSearchButton"));
    QQuickItem* field = shown("networkSearchField");
    ASSERT_NE(field, nullptr);
    // Matches the borrower's first name "Liberty" whatever the case, and nothing in the saved
    // library's name, so one row stays and the other goes.
    field->setProperty("text", "liberty");
    QTest::qWait(80);
    EXPECT_EQ(shown("libraryCard_bold-uuid"), nullptr);
    EXPECT_NE(shown("memberTile_" + QByteArray::number(contactId)), nullptr);
    click(shown("networkSearchClose"));
    EXPECT_NE(shown("libraryCard_bold-uuid"), nullptr);

    // The sample contact was created with the type "borrower", so it passes this filter while the
    // nearby installation does not.
    click(shown("netFilterBorrowers"));
    EXPECT_EQ(shown("localPeerTile_127.0.0.9_8000"), nullptr);
    EXPECT_NE(shown("memberTile_" + QByteArray::number(contactId)), nullptr);
    // Deleting must ask first; the dialog is left unanswered, so the contact is not confirmed for
    // deletion.
    click(shownIn(shown("memberTile_" + QByteArray::number(contactId)), "memberDelete"));
    EXPECT_TRUE(waitFor([&] { return popup("confirmDeleteDialog") != nullptr; }));
}

TEST_P(NetworkScene, ACardShowsOutsideTextsPlainlyAndOpensItsWarningsAndActions)
{
    addSampleNetwork();
    show();
    QQuickItem* card = nullptr;
    // The predicate also stores the card it finds, and the rest of the test works on that same
    // item.
    ASSERT_TRUE(waitFor([&] { return (card = shown("libraryCard_bold-uuid")) != nullptr; }));
    QQuickItem* name = shownIn(card, "libraryCardName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), "<b>Bold</b> Books");
    // The text property returns the raw string in any format, so comparing it proves nothing about
    // display; only the plain format keeps the tags from being interpreted.
    EXPECT_EQ(name->property("textFormat").toInt(), Qt::PlainText);
    QQuickItem* caption = shownIn(card, "libraryCardCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->property("text").toString(), "Aunt's <i>shelf</i>");
    EXPECT_EQ(caption->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_NE(shownIn(card, "reachability_offline"), nullptr) << "no address, no relay";
    // The initials picture of its name replaces the letter once it came.
    EXPECT_TRUE(waitFor([&] { return shownIn(card, "libraryAvatarInitial") == nullptr; }));
    // Shows that the picture was requested from the test's own image service.
    EXPECT_FALSE(avatars.targets().empty());

    // The badge comes from the invalid-token time that addSampleNetwork wrote for this library.
    click(shownIn(card, "staleConnectionBadge"));
    ASSERT_TRUE(waitFor([&] { return popup("staleConnectionDialog") != nullptr; }));
    EXPECT_EQ(popup("staleConnectionDialog")->property("message").toString(),
              "stale_connection_dialog_body")
        << "the key itself has no %s to fill";
    EXPECT_TRUE(pushed.isEmpty()) << "the badge does not open the card";
    // QML functions take their parameters as QVariant, so the answer must be passed as one. True
    // confirms, which leads to scanning the other library's code again.
    QMetaObject::invokeMethod(popup("staleConnectionDialog"), "finish", Q_ARG(QVariant, true));
    ASSERT_TRUE(waitFor([&] { return pushed.contains("/scan-qr"); }));

    click(shownIn(card, "libraryCardMore"));
    ASSERT_TRUE(waitFor([&] { return popup("relationActionsSheet") != nullptr; }));
    EXPECT_EQ(popup("relationActionsSheet")->property("title").toString(), "<b>Bold</b> Books");
    // An empty QVariant closes the sheet with no action chosen, so the next route pushed comes
    // from the click on the card.
    QMetaObject::invokeMethod(popup("relationActionsSheet"), "finish", Q_ARG(QVariant, QVariant()));
    QTest::qWait(50);
    click(card);
    ASSERT_TRUE(waitFor([&] { return !pushed.isEmpty() && pushed.last().endsWith("/details"); }))
        << pushed.join(", ").toStdString() << " (a saved library without address)";
}

TEST_P(NetworkScene, EveryQuestionThePageAsksOpensItsDialog)
{
    const std::vector<AskedKind> kinds = pageQuestionKinds();
    QStringList names;
    for (const auto& asked : kinds)
        names << asked.kind;
    // The reader finds the page's own questions and those of the shared helpers it calls.
    ASSERT_TRUE(names.contains("addConnection") && names.contains("confirmDestructive") &&
                names.contains("confirmDelete"))
        << names.join(' ').toStdString();
    // Arguments a view needs to show each kind; a kind without them is asked with none.
    const QMap<QString, QVariantMap> samples{
        {"confirmDestructive",
         {{"title", "directory_unfollow_title"},
          {"body", "directory_unfollow_confirm"},
          {"action", "directory_unfollow"}}},
        {"confirmDelete", {{"title", "t"}, {"message", "m"}, {"confirm", "c"}}},
        {"staleConnection", {{"title", "t"}, {"message", "m"}, {"close", "x"}, {"confirm", "c"}}},
        {"relationActions",
         {{"title", "t"}, {"entries", QVariantList{QVariantMap{{"id", "sync"}, {"label", "s"}}}}}},
    };
    show();
    for (const auto& asked : kinds) {
        SCOPED_TRACE(asked.kind.toStdString());
        // The question goes through the prompts of the controller that asks it in the sources, so
        // the view listening to that controller is the one tested.
        ViewPrompts* source = asked.byList ? network().prompts() : shownScreen->prompts();
        // The task is kept and not awaited yet: it ends only when the question is answered or
        // dismissed, so waiting here would block the test.
        auto answer = source->ask(asked.kind, samples.value(asked.kind));
        ASSERT_TRUE(waitFor([&] { return shownPopupOf(asked.kind) != nullptr; }, 3000))
            << "answered by no view";
        // Exactly one open question also proves that the previous round's was removed, and makes
        // first() below valid.
        ASSERT_EQ(source->open().size(), 1) << "answered by no view";
        source->dismiss(source->open().first().serial);
        // A dismissed question ends its task with no value, which the asking code can tell from a
        // real answer.
        EXPECT_FALSE(awaitTask(std::move(answer)).has_value());
    }
}

} // namespace
