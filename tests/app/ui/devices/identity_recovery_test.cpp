// The identity recovery dialog over the real core with a damaged key file: a retry that still
// fails, the regeneration behind its question (the old identity archived), the devices and peers
// that must pair again, the ways out; and the dialog drawn offscreen, which Esc does not close.

#include "app/data/core_modes_fixture.h"
#include "app/support/wait_until.h"
#include "app/ui/support/view_scene.h"

#include "providers/theme_provider.h"
#include "src/native/api/core_devices.h"
#include "src/native/api/core_system.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/devices/recovery/identity_recovery_controller.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gmock/gmock.h>
#include <sqlite3.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Damages the key file under a real core and follows the recovery from a failed retry to a new
// identity, first through the controller alone, then through the drawn dialog. SetUp() creates the
// identity under this fixed library id, notes its public key and then overwrites the key file, an
// order the comparisons with oldKeys depend on. deps() connects the controller to the core and the
// API, while its closing, navigation and publishing callbacks only record what was asked for. The
// choice of who must pair again is also tested by itself, on made-up replies and without a core.
constexpr const char* kRecoveringLibrary = "5f0c2b1e-8d4a-4c1b-9e2f-3a6b7c8d9e0f";

// Keys as they are, with the parameter the text takes.
QString identityTestText(const QString& key)
{
    // Matched anywhere in the key because a plural ending follows:
    // "identity_recovery_success_repair_title_other" gets " {count}", and three targets turn that
    // into " 3".
    if (key.contains(QLatin1String("repair_title")))
        return key + QStringLiteral(" {count}");
    // Matched at the end only, so "identity_recovery_retry_still_failing" takes no parameter and
    // comes back bare.
    if (key.endsWith(QLatin1String("unexpected_error")) || key.endsWith(QLatin1String("failed")))
        return key + QStringLiteral(" {error}");
    return key;
}

class IdentityRecovery : public CoreModesTest
{
protected:
    // The base class goes first, since the preferences, the paths and the core used here come from
    // it.
    void SetUp() override
    {
        CoreModesTest::SetUp();
        settings = std::make_unique<ThemeProvider>(prefs());
        awaitTask(settings->loadSettings());
        // The key file is still intact at this point, so this call succeeds. The retry in the
        // tests makes the same call again after the damage.
        awaitTask(native::initIdentityFfi(kRecoveringLibrary));
        oldKeys = identityKeys("identities");
        // Another key of the same size: the sealed secrets no longer open.
        QFile key(path(QStringLiteral("vellumora-identity.key")));
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on with an
        // undamaged key. Truncating drops the old content, and the file then holds exactly the 32
        // new bytes.
        ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes are flushed when `key` is destroyed at the end of SetUp(), before a test can
        // try the identity again.
        key.write(QByteArray(32, '\x5a'));
    }
    // The window goes before the route page it was given as a plain pointer. The base class comes
    // last, because the controller's calls still reach into what it holds.
    void TearDown() override
    {
        window.reset();
        routePage.reset();
        scene.reset();
        controller.reset();
        CoreModesTest::TearDown();
    }

    // The public signing key of the library's (or the archive's latest) identity, as hex.
    QByteArray identityKeys(const char* table)
    {
        // A connection of its own beside the core's, opened and closed within the call, so the row
        // is read as stored at that moment.
        sqlite3* db = nullptr;
        sqlite3_open(path(QStringLiteral("vellumora.db")).toUtf8().constData(), &db);
        // Waits up to five seconds for a lock held by the core instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        // The identities table has no row ids; the archive's latest entry has the highest id.
        const std::string sql =
            std::string("SELECT hex(ed25519_public) FROM ") + table + " WHERE library_uuid = ?" +
            (std::string(table) == "identity_archive" ? " ORDER BY id DESC" : "") + " LIMIT 1";
        sqlite3_stmt* query = nullptr;
        // SQL cannot bind a table name, so that is joined into the text, and only fixed names from
        // the tests reach it. The library id is bound as a value.
        sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr);
        sqlite3_bind_text(query, 1, kRecoveringLibrary, -1, SQLITE_STATIC);
        QByteArray keys;
        // Without a row the result stays empty. The text belongs to the statement, so it is copied
        // into `keys` before the statement is finalized.
        if (sqlite3_step(query) == SQLITE_ROW)
            keys = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
        // The statement goes before the connection: sqlite3_close() refuses to close while one is
        // still open.
        sqlite3_finalize(query);
        sqlite3_close(db);
        return keys;
    }
    // Writes the peer straight into the table, with blanks and missing names as given, so the
    // tests can check how the controller tidies them.
    void addPeer(const char* name, const char* displayName, int keysExchanged)
    {
        sqlite3* db = nullptr;
        sqlite3_open(path(QStringLiteral("vellumora.db")).toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO peers (name, display_name, key_exchange_done, created_at, "
                           "updated_at) VALUES (?, ?, ?, '2026-01-01T00:00:00Z', "
                           "'2026-01-01T00:00:00Z')",
                           -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, name, -1, SQLITE_STATIC);
        // A parameter left unbound is stored as NULL, which is how a peer without any display name
        // is made.
        if (displayName)
            sqlite3_bind_text(insert, 2, displayName, -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, keysExchanged);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    // The callbacks capture the fixture and write to its fields, so the controller has to be gone
    // before the fixture is; TearDown() sees to that.
    IdentityRecoveryController::Deps deps()
    {
        return IdentityRecoveryController::Deps{
            .libraryUuid = QString::fromLatin1(kRecoveringLibrary),
            .initIdentity = [](QString uuid) -> QCoro::Task<void> {
                // The id is taken by value, so the coroutine has its own copy for as long as it is
                // suspended.
                co_await native::initIdentityFfi(uuid.toStdString());
            },
            .regenerate = [](QString uuid) -> QCoro::Task<void> {
                co_await native::confirmRegenerateIdentityFfi(uuid.toStdString());
            },
            .linkedDevices = [] { return native::deviceListLinked(); },
            .peers = [this]() -> QCoro::Task<std::pair<int, nlohmann::ordered_json>> {
                // A reply without a status code is passed on as 0, which cannot be mistaken for a
                // 200.
                const ApiResponse reply = co_await api->getPeers();
                co_return std::pair<int, nlohmann::ordered_json>{reply.statusCode.value_or(0),
                                                                 reply.data};
            },
            .publishKeys = [this] { ++published; },
            .translate = identityTestText,
            .close = [this](bool value) { closedWith.append(value); },
            .go = [this](QString location) { went.append(location); },
        };
    }
    // Answers the next question of the dialog with `value` (none: a tap outside).
    void answerNext(std::optional<bool> value)
    {
        // Has to be called before the question is asked, as it only listens for the next request.
        // The connection ends after one question, so each further question needs another call.
        QObject::connect(
            controller->prompts(), &ViewPrompts::requested, controller.get(),
            [this, value](int serial, const QString& kind, const QVariantMap&) {
                asked.append(kind);
                // No value and false are different answers: the first dismisses the question, the
                // second would answer it with no.
                if (value)
                    controller->prompts()->answer(serial, *value);
                else
                    controller->prompts()->dismiss(serial);
            },
            Qt::SingleShotConnection);
    }
    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }

    std::unique_ptr<ThemeProvider> settings;
    // Null in the dialog test once the page has taken the controller over, so answerNext() cannot
    // be used there.
    std::unique_ptr<IdentityRecoveryController> controller;
    QByteArray oldKeys;
    int published = 0;
    // One entry for each closing, so a dialog closed twice would show as a second entry.
    QList<bool> closedWith;
    QStringList went, asked;
    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

TEST_P(IdentityRecovery, RetryFailsAgainThenANewIdentityListsWhoMustPairAgain)
{
    // Without this check an identity that was never stored would let the later comparison with the
    // archive pass on two empty values.
    ASSERT_FALSE(oldKeys.isEmpty());
    const std::vector<std::uint8_t> ed(32, 7), x(32, 9);
    awaitTask(native::deviceRegisterLinked("  Office PC ", ed, x));
    // A device whose name is blank: it is linked, but has no place in the expected list, since
    // there is nothing readable to show.
    awaitTask(native::deviceRegisterLinked("   ", std::vector<std::uint8_t>(32, 8), x));
    // The three peers cover a display name to be trimmed, a blank one that falls back to the
    // trimmed name, and a peer without exchanged keys, which has nothing to pair again.
    addPeer("Moulin", "  Moulin des Livres ", 1);
    addPeer("  Rue Haute ", "  ", 1);
    addPeer("Never paired", nullptr, 0);

    controller = std::make_unique<IdentityRecoveryController>(deps());
    // The key file is still the wrong one, so the retry must fail, stop being busy and leave the
    // dialog open.
    awaitTask(controller->retryIdentity());
    EXPECT_EQ(controller->error(), "identity_recovery_retry_still_failing");
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(closedWith.isEmpty());

    // A tap outside the question changes nothing.
    answerNext(std::nullopt);
    awaitTask(controller->askRegenerate());
    EXPECT_EQ(asked, QStringList{"confirmRegenerate"});
    EXPECT_EQ(identityKeys("identities"), oldKeys);
    EXPECT_EQ(controller->view(), "initial");

    answerNext(true);
    awaitTask(controller->askRegenerate());
    EXPECT_EQ(controller->view(), "repair");
    // Exactly one over both rounds: the dismissed question published nothing, the confirmed one
    // published the new keys once.
    EXPECT_EQ(published, 1);
    // Linked devices come before peers, and the flag tells them apart. Of the five entries made
    // above, the blank device and the unpaired peer are missing.
    EXPECT_EQ(controller->targets(),
              (std::vector<IdentityRepairTarget>{{QStringLiteral("Office PC"), true},
                                                 {QStringLiteral("Moulin des Livres"), false},
                                                 {QStringLiteral("Rue Haute"), false}}));
    EXPECT_EQ(controller->repairTitle(), "identity_recovery_success_repair_title_other 3");
    // The old identity is archived, not overwritten, and the new one opens.
    EXPECT_EQ(identityKeys("identity_archive"), oldKeys);
    EXPECT_NE(identityKeys("identities"), oldKeys);
    awaitTask(native::initIdentityFfi(kRecoveringLibrary));

    controller->goToNetwork();
    // goToNetwork() has already closed the dialog, so finishing afterwards must not close it
    // again: one `true` is expected, not two.
    controller->finish();
    EXPECT_EQ(closedWith, QList<bool>{true});
    EXPECT_EQ(went, QStringList{"/network"});
}

TEST(IdentityRepairTargets, PeersAreListedOnlyWithExchangedKeysAndAReadableName)
{
    // Wraps the list under "data", the shape in which the API replies.
    const auto peers = [](nlohmann::ordered_json data, int status = 200) {
        return std::optional(std::pair<int, nlohmann::ordered_json>{status, {{"data", data}}});
    };
    const auto names = [](const std::vector<IdentityRepairTarget>& targets) {
        QStringList out;
        for (const auto& t : targets)
            out.append(t.name + (t.linkedDevice ? QStringLiteral("/device") : QString()));
        return out;
    };
    protocol::CoreLinkedDevice laptop;
    laptop.name = " Laptop ";
    // Only true and 1 count as exchanged keys; 2, false and a missing field do not. An entry that
    // is no object is skipped without losing the others, and " F " is trimmed after its blank
    // display name is passed over.
    const nlohmann::ordered_json list = nlohmann::ordered_json::array(
        {{{"name", "A"}, {"key_exchange_done", true}},
         {{"name", "B"}, {"key_exchange_done", 1}},
         {{"name", "C"}, {"key_exchange_done", 2}},
         {{"name", "D"}, {"key_exchange_done", false}},
         {{"name", "E"}},
         "not a peer",
         {{"display_name", " "}, {"name", " F "}, {"key_exchange_done", 1}}});
    EXPECT_EQ(names(IdentityRecoveryController::repairTargets({laptop}, peers(list))),
              (QStringList{"Laptop/device", "A", "B", "F"}));
    // A failed reply drops the peers alone; the linked device is still listed.
    EXPECT_EQ(names(IdentityRecoveryController::repairTargets({laptop}, peers(list, 500))),
              QStringList{"Laptop/device"});
    // A name that is no text: that whole source counts as empty.
    EXPECT_EQ(
        names(IdentityRecoveryController::repairTargets(
            {}, peers(nlohmann::ordered_json::array({{{"name", "A"}, {"key_exchange_done", 1}},
                                                     {{"name", 12}, {"key_exchange_done", 1}}})))),
        QStringList{});
    // No reply at all is treated like an empty list.
    EXPECT_EQ(names(IdentityRecoveryController::repairTargets({}, std::nullopt)), QStringList{});

    // The error code is recognised inside a longer message, here after "core: ", while another
    // database error must not lead to the recovery.
    EXPECT_TRUE(IdentityRecoveryController::isIdentityDecryptFailure(
        QStringLiteral("core: E_IDENTITY_DECRYPT_FAILED: the stored identity is damaged")));
    EXPECT_FALSE(
        IdentityRecoveryController::isIdentityDecryptFailure(QStringLiteral("database is locked")));
}

TEST_P(IdentityRecovery, TheDialogStaysThroughEscAndShowsTheSingleTarget)
{
    const std::vector<std::uint8_t> ed(32, 7), x(32, 9);
    awaitTask(native::deviceRegisterLinked("Office PC", ed, x));
    controller = std::make_unique<IdentityRecoveryController>(deps());
    // The page takes the controller over; `page` stays as a plain pointer and is valid only while
    // the page exists.
    auto* page = controller.release();
    scene = std::make_unique<ViewScene>(*settings);
    RoutePage::Contents contents;
    contents.screen = QStringLiteral("IdentityRecoveryDialog");
    routePage = std::make_unique<RoutePage>(contents);
    routePage->setController(page);
    QString error;
    window = scene->showPage("IdentityRecoveryDialog", routePage.get(),
                             QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(window) << error.toStdString();
    settle(300);
    const auto shown = [&](const char* name) {
        return ViewScene::findShown(window->contentItem(), name);
    };
    QQuickItem* title = shown("identityRecoveryTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text"), "identity_recovery_title");

    QTest::keyClick(window.get(), Qt::Key_Escape);
    // A point in the window's corner, away from the dialog.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(3, 3));
    settle(200);
    EXPECT_NE(shown("identityRecoveryTitle"), nullptr) << "Esc and a click outside keep it";

    // Connected before the click, since the question comes as soon as regeneration is asked for.
    // It does the work of answerNext(), which needs the `controller` released above.
    QObject::connect(
        page->prompts(), &ViewPrompts::requested, page,
        [page](int serial, const QString&, const QVariantMap&) {
            page->prompts()->answer(serial, true);
        },
        Qt::SingleShotConnection);
    QMetaObject::invokeMethod(shown("identityRecoveryRegenerate"), "clicked");
    // Polls for about three seconds at most, 100 rounds of 30 ms, and stops as soon as the view
    // changes. If it never does, the check below fails instead of the test hanging.
    for (int i = 0; i < 100 && page->view() == "initial"; ++i)
        settle(30);
    settle(100);
    ASSERT_EQ(page->view(), "repair");
    // One linked device and no peers, so the singular key is chosen with a count of 1.
    EXPECT_EQ(shown("identityRecoveryTitle")->property("text"),
              "identity_recovery_success_repair_title_one 1");
    EXPECT_NE(shown("identityRecoveryNetwork"), nullptr);
    QMetaObject::invokeMethod(shown("identityRecoveryLater"), "clicked");
    settle(500);
    EXPECT_EQ(closedWith, QList<bool>{true});
    // The close callback here only records its value, so the dialog has to leave the screen by
    // itself.
    EXPECT_EQ(shown("identityRecoveryTitle"), nullptr);
}

// The parameter belongs to the fixture's tests alone; the test of the target list is a plain TEST
// and runs without it.
INSTANTIATE_TEST_SUITE_P(Bridge, IdentityRecovery, ::testing::Values(true), modeName);

} // namespace
