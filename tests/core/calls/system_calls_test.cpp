/*
 * Covers the calls that concern the whole installation: opening a library file, the hub address,
 * the mark of the latest user data change, the reset and the search settings. The fixture starts
 * each test with an open library; tests that need another state reset or restart the core
 * themselves. Results are checked through the calls and, where a setting is easier to see there,
 * on the shared core context. Several tests depend on order, since a refused call must leave the
 * state of the last accepted one.
 */
#include "support/core_fixture.h"

#include "core/account/profile_settings.h"
#include "core/core_context.h"
#include "core/store/library/settings_repository.h"

#include <SQLiteCpp/Database.h>
#include <gmock/gmock.h>

using namespace vellumora;
using ::testing::HasSubstr;

using SystemCalls = vellumora::testing::CoreFixture;

TEST_F(SystemCalls, CallsBeforeInitBackendAnswerAClearError)
{
    // Takes the core back to the state before initBackend, which the fixture has already gone
    // through.
    core::CoreContext::instance().reset();
    EXPECT_THAT(errorOf<protocol::CountBooks>(), HasSubstr("call initBackend first"));
    EXPECT_THAT(errorOf<protocol::GetAllTags>(), HasSubstr("call initBackend first"));
    EXPECT_THAT(errorOf<protocol::LatestUserDataChangeAtFfi>(),
                HasSubstr("call initBackend first"));
    // initBackend can't ask for itself to be called first, so it names its own missing argument.
    EXPECT_THAT(errorOf<protocol::InitBackend>(std::string()),
                HasSubstr("database path is required"));
}

TEST_F(SystemCalls, InitBackendOpensTheFileOnceAndKeepsDataAcrossRestarts)
{
    EXPECT_TRUE(std::filesystem::exists(dbPath()));
    // Opening the same file again is a normal answer, not an error, so a repeated start does no
    // harm.
    EXPECT_THAT(core.call<protocol::InitBackend>(dbPath().string()),
                HasSubstr("already initialized"));
    createBook("Persistent");
    core.call<protocol::UpdateLibraryNameFfi>(std::string("Home library"));
    restartCore();
    EXPECT_EQ(core.call<protocol::CountBooks>(), 1);
    EXPECT_EQ(core::CoreContext::instance().libraryName(), "Home library");

    // Another path opens another, empty library; a missing folder is created.
    const auto elsewhere = dir.path() / "nested" / "other.db";
    EXPECT_THAT(core.call<protocol::InitBackend>(elsewhere.string()), HasSubstr("initialized"));
    // "already initialized" would satisfy the check above as well; the zero count is what shows
    // that the other library is open.
    EXPECT_EQ(core.call<protocol::CountBooks>(), 0);
}

TEST_F(SystemCalls, RefusesADatabaseFromANewerVersion)
{
    // Reset first, so that the next initBackend really opens the file and reads its version
    // instead of answering that it is already initialized.
    core::CoreContext::instance().reset();
    {
        // The inner block closes this connection before the core opens the file.
        SQLite::Database db(dbPath().string(), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA user_version = 99");
    }
    EXPECT_THAT(errorOf<protocol::InitBackend>(dbPath().string()), HasSubstr("schema_version 99"));
    // After the refusal no library is open, so other calls answer as they do before any
    // initBackend.
    EXPECT_THAT(errorOf<protocol::CountBooks>(), HasSubstr("initBackend"));
}

TEST_F(SystemCalls, HubAddressMustBeHttpsOrThisMachine)
{
    for (const std::string ok : {"https://hub.example.org", "http://localhost:8090",
                                 "http://[::1]:8090", "http://127.0.0.1:8080/base"}) {
        EXPECT_NO_THROW(core.call<protocol::SetHubUrlFfi>(ok)) << ok;
        EXPECT_EQ(core::CoreContext::instance().hubUrl(), ok);
    }
    for (const std::string bad :
         {"", "hub.example.org", "ftp://hub", "https://", "https:///x", "javascript:alert(1)",
          "http://hub.example.org", "http://192.168.1.10:8090", "http://127.0.0.1.evil.org",
          "http://localhost@hub.example.org", "http://[::2]:8090"})
        EXPECT_THAT(errorOf<protocol::SetHubUrlFfi>(bad), HasSubstr("hub address")) << bad;
    // Still the last address accepted above: a refused one isn't stored.
    EXPECT_EQ(core::CoreContext::instance().hubUrl(), "http://127.0.0.1:8080/base");
}

TEST_F(SystemCalls, WatermarkMovesWithEveryUserDataWriteOnly)
{
    // A new library has no mark at all until the first write.
    EXPECT_FALSE(core.call<protocol::LatestUserDataChangeAtFfi>().has_value());

    std::vector<std::string> seen;
    // Compares with all earlier marks, not just the last, so a value that returns to an old one is
    // caught too. The ASSERT leaves only this lambda; the test itself goes on.
    auto expectMoved = [&](const char* step) {
        const auto mark = core.call<protocol::LatestUserDataChangeAtFfi>();
        ASSERT_TRUE(mark.has_value()) << step;
        for (const auto& earlier : seen)
            EXPECT_NE(*mark, earlier) << step;
        seen.push_back(*mark);
    };
    const auto book = createBook("w");
    expectMoved("create book");
    core.call<protocol::UpdateBook>(*book.id, bookNamed("w2"));
    expectMoved("update book");
    const auto note = core.call<protocol::CreateBookNote>(*book.id, std::string("n"), std::nullopt);
    expectMoved("create note");
    core.call<protocol::UpdateBookNote>(note.id, std::string("n2"), std::nullopt);
    expectMoved("update note");
    const auto tag = core.call<protocol::CreateTag>(std::string("S"), std::nullopt);
    expectMoved("create shelf");
    // Creating "v" and reordering both write before the next check, so that step covers the two
    // together.
    core.call<protocol::ReorderBooks>(std::vector<std::int32_t>{*createBook("v").id, *book.id});
    expectMoved("create and reorder");
    core.call<protocol::DeleteTag>(tag.id);
    expectMoved("delete shelf");
    core.call<protocol::DeleteBook>(*book.id);
    expectMoved("delete book");

    // Reads and installation settings leave it alone, also across a restart.
    core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt);
    core.call<protocol::UpdateLibraryNameFfi>(std::string("Name"));
    restartCore();
    // Equal to the last recorded mark, which shows that it is stored in the library and not made
    // anew at start.
    EXPECT_EQ(core.call<protocol::LatestUserDataChangeAtFfi>(), seen.back());
}

TEST_F(SystemCalls, ResetWipesTheCatalogueButNotTheInstallation)
{
    core.call<protocol::UpdateLibraryNameFfi>(std::string("Kept name"));
    // Creates the identity whose keys are compared after the reset.
    core.call<protocol::InitIdentityFfi>(std::string("lib-1"));
    const auto keys = core.call<protocol::GetPublicKeysFfi>();
    const auto book = createBook("gone", R"(["S"])");
    core.call<protocol::CreateBookNote>(*book.id, std::string("gone too"), std::nullopt);
    core.call<protocol::CreateTag>(std::string("S"), std::nullopt);
    const auto before = core.call<protocol::LatestUserDataChangeAtFfi>();

    EXPECT_FALSE(core.call<protocol::ResetApp>().empty());
    EXPECT_EQ(core.call<protocol::CountBooks>(), 0);
    EXPECT_TRUE(core.call<protocol::GetAllTags>().empty());
    EXPECT_TRUE(core.call<protocol::GetBookNotes>(*book.id).empty());
    // Wiping the catalogue is itself a change of user data, so the mark moves instead of being
    // cleared or kept.
    EXPECT_NE(core.call<protocol::LatestUserDataChangeAtFfi>(), before);
    EXPECT_EQ(core::CoreContext::instance().libraryName(), "Kept name");
    // "Identity loaded" means an existing identity was found; the equal keys below confirm it is
    // the same one.
    EXPECT_EQ(core.call<protocol::InitIdentityFfi>(std::string("lib-1")), "Identity loaded");
    EXPECT_EQ(core.call<protocol::GetPublicKeysFfi>(), keys);
    // Ids are not handed out again.
    EXPECT_GT(*createBook("new").id, *book.id);
}

TEST_F(SystemCalls, SearchSettingsDefaultsAndStoredSources)
{
    auto settings = core.call<protocol::InstallationProfileGetSearchSettings>();
    EXPECT_EQ(
        settings.enabledSources,
        (protocol::OrderedMap<bool>{
            {"inventaire", true}, {"openlibrary", true}, {"bnf", true}, {"google_books", false}}));
    EXPECT_TRUE(settings.apiKeysStored.empty());

    auto db = core::CoreContext::instance().database();
    // Stored choices are laid over the defaults: bnf and google_books change, the two sources not
    // mentioned stay on, and the unknown "x" is dropped.
    core::store::SettingsRepository(*db).set("search_sources",
                                             R"({"bnf":false,"google_books":true,"x":1})");
    settings = core.call<protocol::InstallationProfileGetSearchSettings>();
    EXPECT_EQ(
        settings.enabledSources,
        (protocol::OrderedMap<bool>{
            {"inventaire", true}, {"openlibrary", true}, {"bnf", false}, {"google_books", true}}));

    // A stored key is reported as stored; the key itself never crosses the bridge.
    core::account::ProfileChange change;
    change.apiKeys["google_books"] = "AIza-never-in-a-reply";
    core::account::ProfileSettings(*db).apply(change);
    settings = core.call<protocol::InstallationProfileGetSearchSettings>();
    EXPECT_EQ(settings.apiKeysStored, (protocol::OrderedMap<bool>{{"google_books", true}}));
    // Searches the text of the whole record, so the key would be found in whichever field it
    // turned up.
    EXPECT_EQ(protocol::recordToString(settings).find("AIza"), std::string::npos);
}
