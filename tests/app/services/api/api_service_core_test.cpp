// The system, account, gamification, sales, export and import endpoints in both modes against the
// real core: HTTP mode against the headless vellumora-core program of this build, bridge mode
// against the core loaded through the bridge with its local server on a free port.

#include "app/services/api/api_core_fixture.h"

#include "utils/files/picked_file.h"

#include <QTemporaryDir>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

INSTANTIATE_TEST_SUITE_P(BothModes, ApiCoreTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

TEST_P(ApiCoreTest, SetupThenConfigurationThenProfile)
{
    const ApiResponse setup = awaitTask(api->setup("Les Livres"));
    EXPECT_TRUE(setup.hasStatus(200));
    EXPECT_EQ(setup.data["success"], true);
    EXPECT_EQ(store->peek(AuthService::kUserId),
              QString::number(setup.data["user_id"].get<std::int64_t>()));
    EXPECT_EQ(store->peek(AuthService::kLibraryId),
              QString::number(setup.data["library_id"].get<std::int64_t>()));

    ApiResponse config = awaitTask(api->getLibraryConfig());
    EXPECT_TRUE(config.hasStatus(200));
    EXPECT_EQ(config.data["name"], "Les Livres");

    const ApiResponse update = awaitTask(api->updateLibraryConfig("Nouvelle Page"));
    EXPECT_TRUE(update.isSuccess());
    config = awaitTask(api->getLibraryConfig());
    EXPECT_EQ(config.data["name"], "Nouvelle Page");
    if (bridgeMode()) {
        EXPECT_EQ(config.data["library_name"], "Nouvelle Page");
        EXPECT_EQ(update.data["message"], "Configuration saved locally");
        EXPECT_EQ(prefs().getString("ffi_library_name"), "Nouvelle Page");
    }

    const ApiResponse profile =
        awaitTask(api->updateProfile({{"enabled_modules", {"loans", "games", "mcp"}}}));
    EXPECT_TRUE(profile.hasStatus(200));
    EXPECT_EQ(profile.data["success"], true) << "the server did not take the profile";

    const ApiResponse mcp = awaitTask(api->getMcpConfig());
    EXPECT_TRUE(mcp.hasStatus(200));
    EXPECT_EQ(mcp.requestPath, "/api/integrations/mcp-config");
    // Switched off in the modules, the core no longer hands it out.
    ASSERT_TRUE(awaitTask(api->updateProfile({{"enabled_modules", {"loans"}}})).hasStatus(200));
    EXPECT_THROW(awaitTask(api->getMcpConfig()), ApiRequestError);
}

TEST_P(ApiCoreTest, SalesAreRecordedAndCounted)
{
    const ApiResponse setup = awaitTask(api->setup("Librairie"));
    const std::int64_t bookId = createBook("Dune");
    const HttpResponse copy = awaitTask(
        server.post("/api/copies",
                    ordered_json{{"book_id", bookId}, {"library_id", setup.data["library_id"]}}));
    const ordered_json copyJson = copy.data.contains("copy") ? copy.data["copy"] : copy.data;

    EXPECT_TRUE(awaitTask(api->recordSale(copyJson["id"].get<std::int64_t>(), 12.5, std::nullopt,
                                          QStringLiteral("first edition")))
                    .isSuccess());
    const ApiResponse stats = awaitTask(api->getSalesStatistics());
    EXPECT_EQ(stats.data["sales_count"], 1);
    EXPECT_DOUBLE_EQ(stats.data["total_revenue"].get<double>(), 12.5);
    EXPECT_DOUBLE_EQ(stats.data["average_price"].get<double>(), 12.5);

    // An unknown copy is refused by the server, in both modes a request error for the caller.
    EXPECT_THROW(awaitTask(api->recordSale(987654, 3.0)), ApiRequestError);
    EXPECT_EQ(awaitTask(api->getSalesStatistics()).data["sales_count"], 1);
}

TEST_P(ApiCoreTest, ExportThenResetThenImportRestoresTheCatalogue)
{
    awaitTask(api->setup("Les Livres"));
    createBook("Dune");
    createBook("Emma");
    const ApiResponse exported = awaitTask(api->exportData());
    ASSERT_TRUE(exported.hasStatus(200));
    ASSERT_TRUE(exported.bytes.has_value());
    EXPECT_TRUE(exported.data.is_null());

    const ApiResponse reset = awaitTask(api->resetApp());
    EXPECT_TRUE(reset.hasStatus(200));
    EXPECT_EQ(reset.data["success"], true);
    EXPECT_TRUE(titles().isEmpty());

    // The file the user chose, which the core reads itself in bridge mode.
    QTemporaryDir files;
    const auto fileHolding = [&](const QString& name, const QByteArray& bytes) {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    };
    // Read as the settings read it: with room for the parser after it, checked where it is.
    const QString chosen = fileHolding("catalogue.json", *exported.bytes);
    const ApiResponse imported = awaitTask(api->importBackup(
        PickedFile::read(chosen, PickedFile::kMaxCatalogueJsonBytes, PickedFile::kParserReadAhead),
        chosen));
    EXPECT_TRUE(imported.hasStatus(200)) << imported.data.dump();
    EXPECT_EQ(titles(), (QStringList{"Dune", "Emma"}));
    // Nothing was lost on the way: the catalogue exports as it did before.
    const ApiResponse again = awaitTask(api->exportData());
    const ordered_json before = ordered_json::parse(exported.bytes->toStdString());
    ASSERT_TRUE(before.contains("tables")) << exported.bytes->left(200).toStdString();
    EXPECT_EQ(ordered_json::parse(again.bytes->toStdString())["tables"], before["tables"]);

    // A document the core refuses changes nothing and answers the import failure.
    const QByteArray other = R"({"books": "not a list"})";
    const ApiResponse refused =
        awaitTask(api->importBackup(other, fileHolding("other.json", other)));
    EXPECT_TRUE(refused.hasStatus(500));
    const QString error = QString::fromStdString(refused.data["error"].get<std::string>());
    EXPECT_TRUE(error.startsWith("Failed to parse backup file: ")) << error.toStdString();
    // The core's reason is told where the bridge answers it.
    if (bridgeMode())
        EXPECT_TRUE(error.contains("not a catalogue export")) << error.toStdString();
    EXPECT_EQ(titles(), (QStringList{"Dune", "Emma"}));
}

TEST_P(ApiCoreTest, GamificationStatusGoalAndBoards)
{
    awaitTask(api->setup("Les Livres"));
    createBook("Dune");
    ApiResponse status = awaitTask(api->getUserStatus());
    ASSERT_TRUE(status.hasStatus(200));
    for (const char* track : {"collector", "reader", "lender", "cataloguer"})
        EXPECT_TRUE(status.data["tracks"][track].contains("next_threshold")) << track;
    EXPECT_EQ(status.data["tracks"]["collector"]["current"], 1); // one owned book

    EXPECT_TRUE(awaitTask(api->updateGamificationConfig(30)).hasStatus(200));
    status = awaitTask(api->getUserStatus());
    EXPECT_EQ(status.data["config"]["reading_goal_yearly"], 30);

    // No connected libraries yet: this library alone, or no boards while they are switched off.
    for (const ApiResponse& boards :
         {awaitTask(api->getLeaderboard()), awaitTask(api->refreshLeaderboard())}) {
        EXPECT_TRUE(boards.hasStatus(200));
        for (const char* track : {"collector", "reader", "lender", "cataloguer"}) {
            ASSERT_TRUE(boards.data[track].is_array()) << boards.data.dump();
            for (const auto& entry : boards.data[track])
                EXPECT_EQ(entry["is_self"], true);
        }
    }
}

TEST_P(ApiCoreTest, AccountWithoutALocalAccount)
{
    if (bridgeMode()) {
        EXPECT_EQ(awaitTask(api->getMe()).data["username"], "offline_user");
        EXPECT_FALSE(awaitTask(api->login("admin", "secret")).isSuccess());
        EXPECT_THROW(awaitTask(api->setup2Fa()), ApiRequestError);
        return;
    }
    EXPECT_TRUE(awaitTask(api->getMe()).hasStatus(200));
    const ApiRequestError refused = requestFailure(api->login("admin", "secret"));
    ASSERT_TRUE(refused.response().has_value());
    EXPECT_EQ(refused.response()->statusCode, 401);
    EXPECT_EQ(requestFailure(api->setup2Fa()).response()->statusCode, 400);
}

} // namespace
