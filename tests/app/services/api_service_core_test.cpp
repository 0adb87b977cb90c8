// The system, account, gamification, sales, export and import endpoints in both modes against the
// real core: HTTP mode against the headless vellumora-core program of this build, bridge mode
// against the core loaded through the bridge with its local server on a free port.

#include "app/native/bridge_fixture.h"
#include "app/services/api_service_fixture.h"

#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

#include <QProcess>

using namespace vellumora;
using namespace vellumora::testing;
using nlohmann::ordered_json;

namespace {

// bin/vellumora-core of this build on its own database, on a free port, stopped with SIGTERM.
class CoreProgram
{
public:
    // Blocks until the program has printed its port, so port() is usable as soon as the object
    // exists. If the start or the output fails it throws; the destructor below does not run then,
    // but that of the QProcess member does and ends the process.
    explicit CoreProgram(const QString& database)
    {
        process_.setProgram(QStringLiteral(VELLUMORA_TEST_BUILD_DIR "/bin/vellumora-core"));
        // Port 0 lets the system choose a free port, so parallel runs do not collide; --print-port
        // is how the choice gets back to the test.
        process_.setArguments({"--db", database, "--port", "0", "--print-port"});
        // Errors of the program go straight to the test's own error output, which leaves standard
        // output to the port line that is parsed below.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000))
            throw std::runtime_error("vellumora-core did not start (is it built?)");
        QByteArray output;
        // Output may arrive in pieces, so it is gathered until a full line is there. The 20 s
        // apply to each wait, and a wait that fails ends the loop.
        while (!output.contains('\n') && process_.waitForReadyRead(20000))
            output += process_.readAllStandardOutput();
        const QByteArray line = output.left(output.indexOf('\n')).trimmed();
        if (!line.startsWith("port="))
            throw std::runtime_error("vellumora-core printed no port: " + line.toStdString());
        // Skips the five characters of the prefix: "port=43121" gives 43121.
        port_ = line.mid(5).toInt();
    }
    ~CoreProgram()
    {
        // The program gets 10 s to stop in an orderly way, and is killed only if it is still
        // running after that.
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    CoreProgram(const CoreProgram&) = delete;
    CoreProgram& operator=(const CoreProgram&) = delete;

    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// Each test runs the same steps in both modes; `api` is the instance of the mode and `server` a
// plain client of the core's local API for what the test sets up and checks.
class ApiCoreTest : public ApiServiceTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first: it prepares the temporary folder that path() refers
        // to and the process state that the bridge branch then changes.
        ApiServiceTest::SetUp();
        const QString database = path(QStringLiteral("vellumora.db"));
        if (bridgeMode()) {
            FfiService::replaceInstanceForTests(nullptr); // the real facade
            // The fixture's pointer to the fake facade is cleared because that facade has just
            // been replaced; tests of this class must not use it.
            ffi = nullptr;
            native::NativeLib::instance().resetForTests();
            // The folder of the core must be in the environment before init(), which loads the
            // library; only then can the backend open the database, and the server is started
            // last, on top of it.
            qputenv(native::kCoreDirEnv, realCoreDir().toUtf8());
            native::NativeLib::instance().init();
            awaitTask(native::initBackend(database.toStdString()));
            const std::optional<int> port = awaitTask(FfiService::instance().startServer(0));
            // A fatal failure in SetUp() makes GoogleTest skip the test body but still run
            // TearDown(), which therefore has to cope with an empty api and program.
            ASSERT_TRUE(port.has_value());
            // The base URL of a bridge mode instance holds no port, so the process-wide port is
            // what leads it to the core's local server.
            ApiService::setHttpPort(*port);
            api = std::make_unique<ApiService>(AuthService(),
                                               QString::fromLatin1(ApiService::kFfiBaseUrl), true);
            // In both modes this client speaks plain HTTP to the core that `api` works on, so
            // checks made through it do not depend on the code under test.
            server = HttpClient(QStringLiteral("http://127.0.0.1:%1").arg(*port));
        } else {
            program = std::make_unique<CoreProgram>(database);
            const QString base = QStringLiteral("http://127.0.0.1:%1").arg(program->port());
            api = std::make_unique<ApiService>(AuthService(), base);
            server = HttpClient(base);
        }
    }
    void TearDown() override
    {
        // The clients' connections close first (their network managers go on the next turn of
        // the event loop): a kept-alive connection would hold the program's stop for seconds.
        api.reset();
        server = HttpClient();
        // Deferred deletions are sent explicitly because processEvents() alone does not carry them
        // out when no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Waits for the program to end, after the connections are closed; in bridge mode the
        // pointer is empty and nothing happens.
        program.reset();
        // The library object is shared by the whole process, so a loaded core would otherwise
        // carry over into the next test.
        native::NativeLib::instance().resetForTests();
        ApiServiceTest::TearDown();
    }

    bool bridgeMode() const { return GetParam(); }

    std::int64_t createBook(const std::string& title)
    {
        const HttpResponse created =
            awaitTask(server.post("/api/books", ordered_json{{"title", title}}));
        // Accepts both shapes of the answer, {"id": 7} as well as {"book": {"id": 7}}, and gives 7
        // for either.
        return created.data.contains("id") ? created.data["id"].get<std::int64_t>()
                                           : created.data["book"]["id"].get<std::int64_t>();
    }
    QStringList titles()
    {
        QStringList out;
        // The response is kept in a named variable because the loop walks through a part of it,
        // which has to stay alive until the loop ends.
        const HttpResponse books = awaitTask(server.get("/api/books"));
        for (const auto& book : books.data["books"])
            out.append(QString::fromStdString(book["title"].get<std::string>()));
        // Sorted so that comparisons do not depend on the order in which the server lists the
        // books.
        out.sort();
        return out;
    }

    std::unique_ptr<CoreProgram> program;
    std::unique_ptr<ApiService> api;
    HttpClient server;
};

// The mode's name ends the test's name, as in
// BothModes/ApiCoreTest.SalesAreRecordedAndCounted/Bridge, which allows one mode to be picked with
// a filter.
INSTANTIATE_TEST_SUITE_P(BothModes, ApiCoreTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Bridge" : "Http"; });

TEST_P(ApiCoreTest, SetupThenConfigurationThenProfile)
{
    const ApiResponse setup = awaitTask(api->setup("Les Livres"));
    EXPECT_TRUE(setup.hasStatus(200));
    EXPECT_EQ(setup.data["success"], true);
    // setup() also stores the new ids as decimal text, so the store must match the numbers in the
    // answer.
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
    // Bridge mode keeps the name in the preferences under ffi_library_name and repeats it in the
    // answer as library_name; these checks do not apply to HTTP mode.
    if (bridgeMode()) {
        EXPECT_EQ(config.data["library_name"], "Nouvelle Page");
        EXPECT_EQ(update.data["message"], "Configuration saved locally");
        EXPECT_EQ(prefs().getString("ffi_library_name"), "Nouvelle Page");
    }

    const ApiResponse profile =
        awaitTask(api->updateProfile({{"enabled_modules", {"loans", "games"}}}));
    EXPECT_TRUE(profile.hasStatus(200));
    EXPECT_EQ(profile.data["success"], true) << "the server did not take the profile";

    const ApiResponse mcp = awaitTask(api->getMcpConfig());
    EXPECT_TRUE(mcp.hasStatus(200));
    EXPECT_EQ(mcp.requestPath, "/api/integrations/mcp-config");
}

TEST_P(ApiCoreTest, SalesAreRecordedAndCounted)
{
    // The answer is kept because the copy created below must belong to the library that the setup
    // made.
    const ApiResponse setup = awaitTask(api->setup("Librairie"));
    const std::int64_t bookId = createBook("Dune");
    const HttpResponse copy = awaitTask(
        server.post("/api/copies",
                    ordered_json{{"book_id", bookId}, {"library_id", setup.data["library_id"]}}));
    // As with books, the new copy may be wrapped in an outer object or be the answer itself.
    const ordered_json copyJson = copy.data.contains("copy") ? copy.data["copy"] : copy.data;

    EXPECT_TRUE(awaitTask(api->recordSale(copyJson["id"].get<std::int64_t>(), 12.5, std::nullopt,
                                          QStringLiteral("first edition")))
                    .isSuccess());
    const ApiResponse stats = awaitTask(api->getSalesStatistics());
    // With a single sale at 12.5 the total and the average are the same number.
    EXPECT_EQ(stats.data["sales_count"], 1);
    EXPECT_DOUBLE_EQ(stats.data["total_revenue"].get<double>(), 12.5);
    EXPECT_DOUBLE_EQ(stats.data["average_price"].get<double>(), 12.5);

    // An unknown copy is refused by the server, in both modes a request error for the caller.
    EXPECT_THROW(awaitTask(api->recordSale(987654, 3.0)), ApiRequestError);
    // The refused sale left no trace: the count is still the one from before.
    EXPECT_EQ(awaitTask(api->getSalesStatistics()).data["sales_count"], 1);
}

TEST_P(ApiCoreTest, ExportThenResetThenImportRestoresTheCatalogue)
{
    awaitTask(api->setup("Les Livres"));
    createBook("Dune");
    createBook("Emma");
    const ApiResponse exported = awaitTask(api->exportData());
    ASSERT_TRUE(exported.hasStatus(200));
    // Fatal, because the bytes are dereferenced further down. The export arrives as raw bytes, and
    // data stays null.
    ASSERT_TRUE(exported.bytes.has_value());
    EXPECT_TRUE(exported.data.is_null());

    const ApiResponse reset = awaitTask(api->resetApp());
    EXPECT_TRUE(reset.hasStatus(200));
    EXPECT_EQ(reset.data["success"], true);
    // Shows that the books are really gone, so finding them after the import cannot be a leftover.
    EXPECT_TRUE(titles().isEmpty());

    const ApiResponse imported = awaitTask(api->importBackup(*exported.bytes));
    EXPECT_TRUE(imported.hasStatus(200)) << imported.data.dump();
    EXPECT_EQ(titles(), (QStringList{"Dune", "Emma"}));
    // Nothing was lost on the way: the catalogue exports as it did before.
    const ApiResponse again = awaitTask(api->exportData());
    const ordered_json before = ordered_json::parse(exported.bytes->toStdString());
    // `before` is const, and reading a missing key of a const JSON object is undefined, so the
    // test must stop here if "tables" is absent. Other parts of the two exports are not compared.
    ASSERT_TRUE(before.contains("tables")) << exported.bytes->left(200).toStdString();
    EXPECT_EQ(ordered_json::parse(again.bytes->toStdString())["tables"], before["tables"]);

    // A document the core refuses changes nothing and answers the import failure.
    const ApiResponse refused = awaitTask(api->importBackup(R"({"books": "not a list"})"));
    // Unlike the unknown copy in the sales test, which throws, a refused import comes back as an
    // ordinary response with status 500 and an error text.
    EXPECT_TRUE(refused.hasStatus(500));
    EXPECT_TRUE(QString::fromStdString(refused.data["error"].get<std::string>())
                    .startsWith("Failed to parse backup file: "));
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
    // The book was created without any word on ownership, and it still counts for the collector
    // track.
    EXPECT_EQ(status.data["tracks"]["collector"]["current"], 1); // one owned book

    EXPECT_TRUE(awaitTask(api->updateGamificationConfig(30)).hasStatus(200));
    // The status is fetched again so that the goal of 30 is read back from the core and not from
    // the answer to the update.
    status = awaitTask(api->getUserStatus());
    EXPECT_EQ(status.data["config"]["reading_goal_yearly"], 30);

    // No connected libraries yet: this library alone, or no boards while they are switched off.
    for (const ApiResponse& boards :
         {awaitTask(api->getLeaderboard()), awaitTask(api->refreshLeaderboard())}) {
        EXPECT_TRUE(boards.hasStatus(200));
        for (const char* track : {"collector", "reader", "lender", "cataloguer"}) {
            ASSERT_TRUE(boards.data[track].is_array()) << boards.data.dump();
            // An empty array passes without a check, which covers the boards being switched off;
            // if there are entries, each must be this library.
            for (const auto& entry : boards.data[track])
                EXPECT_EQ(entry["is_self"], true);
        }
    }
}

TEST_P(ApiCoreTest, AccountWithoutALocalAccount)
{
    if (bridgeMode()) {
        // Bridge mode answers getMe() with a fixed offline user, reports the failed login as a
        // response without success and throws for the two-factor setup.
        EXPECT_EQ(awaitTask(api->getMe()).data["username"], "offline_user");
        EXPECT_FALSE(awaitTask(api->login("admin", "secret")).isSuccess());
        EXPECT_THROW(awaitTask(api->setup2Fa()), ApiRequestError);
        return;
    }
    EXPECT_TRUE(awaitTask(api->getMe()).hasStatus(200));
    // Over HTTP the same login is thrown as a request error, so the status has to be read from the
    // response inside it.
    const ApiRequestError refused = requestFailure(api->login("admin", "secret"));
    // The response is optional, as a request may fail without an answer; the test stops here
    // rather than read an empty one.
    ASSERT_TRUE(refused.response().has_value());
    EXPECT_EQ(refused.response()->statusCode, 401);
    EXPECT_EQ(requestFailure(api->setup2Fa()).response()->statusCode, 400);
}

} // namespace
