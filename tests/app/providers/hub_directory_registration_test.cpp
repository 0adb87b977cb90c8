// Registration in the hub directory through the real core and hub: silent registration, listing,
// the debounced catalogue push, and what happens when the hub refuses the stored credentials.

#include "hub_directory_support.h"
#include "support/scoped_connection.h"

#include <QElapsedTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

QString nodeIdOf(const HubDirectoryProvider& provider)
{
    return provider.config() ? provider.config()->nodeId() : QString();
}

} // namespace

TEST_F(HubProviderTest, StartRegistersSilentlyAndPublishingListsTheLibrary)
{
    awaitTask(provider().initAndSyncCatalog());
    ASSERT_TRUE(provider().isRegistered()) << provider().error().value_or("").toStdString();
    EXPECT_FALSE(provider().config()->isListed());
    EXPECT_EQ(provider().config()->acceptFrom(), "anyone");
    EXPECT_FALSE(provider().config()->requiresApproval());

    AuthService auth;
    const auto code = awaitTask(auth.getHubRecoveryCode());
    const auto token = awaitTask(auth.getHubWriteToken());
    ASSERT_TRUE(code && token) << "both backed up in the credential store";
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(*code)) << line.toStdString();
        EXPECT_FALSE(line.contains(*token)) << line.toStdString();
    }

    auto reader = other("reader", 1);
    EXPECT_TRUE(reader.get("/api/directory/nodes")["nodes"].size() == 1u) << "only the reader";
    // The relay mailbox went with the silent registration: an approved follower may read it.
    EXPECT_TRUE(provider().relayPublished());
    const std::string own = nodeIdOf(provider()).toStdString();
    reader.post(reader.nodePath() + "/following", {{"node_id", own}}, 201);
    const auto relay = reader.get(reader.nodePath() + "/following/" + own + "/relay");
    EXPECT_EQ(relay["relay_url"], hubUrl().toStdString());
    EXPECT_TRUE(relay["relay_mailbox_id"].is_string());

    ASSERT_TRUE(awaitTask(provider().enableAndPublish("Moulin des Livres", QString(" fr "))));
    EXPECT_TRUE(provider().hubEnabled());
    EXPECT_TRUE(provider().config()->isListed());
    EXPECT_FALSE(provider().config()->requiresApproval()) << "the registration's answers stay";
    EXPECT_EQ(provider().config()->acceptFrom(), "anyone");
    EXPECT_FALSE(provider().catalogDirty()) << "publishing pushes the catalogue";
    const auto listed = reader.get("/api/directory/nodes?country=FR")["nodes"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["display_name"], "Moulin des Livres");
    EXPECT_EQ(listed[0]["location_country"], "FR");
}

namespace {

// The catalogue debounce scaled down; the rule is the same at 5 s.
class HubProviderDebounceTest : public HubProviderTest
{
protected:
    HubDirectoryProvider::Dependencies dependencies() override
    {
        auto deps = HubProviderTest::dependencies();
        deps.catalogDebounceMs = 500;
        return deps;
    }
};

void spin(const QElapsedTimer& clock, qint64 until)
{
    while (clock.elapsed() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST_F(HubProviderDebounceTest, ABurstOfChangeMarksLeadsToOnePushAfterTheLast)
{
    awaitTask(provider().initAndSyncCatalog());
    ASSERT_TRUE(provider().isRegistered());
    // Let the start-up push finish, so only the marks below can push.
    QElapsedTimer clock;
    clock.start();
    while (provider().catalogDirty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    QList<qint64> pushes;
    const ScopedConnection noting =
        connectInScope(&provider(), &HubDirectoryProvider::catalogPushed,
                       [&](int) { pushes.append(clock.elapsed()); });
    qint64 lastMark = 0;
    for (int i = 0; i < 3; ++i) {
        provider().markCatalogDirty();
        lastMark = clock.elapsed();
        spin(clock, lastMark + 200);
    }
    spin(clock, lastMark + 1500);
    ASSERT_EQ(pushes.size(), 1);
    // Qt's coarse timers may fire up to 5 % early; a timer not restarted by the later marks would
    // have fired some 400 ms earlier than this.
    EXPECT_GE(pushes[0], lastMark + 475);
    EXPECT_FALSE(provider().catalogDirty());
}

TEST_F(HubProviderTest, ATakenOverRegistrationIsRecoveredWithTheRecoveryCode)
{
    awaitTask(provider().initAndSyncCatalog());
    ASSERT_TRUE(provider().isRegistered());
    const QString nodeId = nodeIdOf(provider());
    const auto code = awaitTask(AuthService().getHubRecoveryCode());
    ASSERT_TRUE(code.has_value());

    // Another installation takes the registration over: the write token this one holds is dead.
    auto elsewhere = other("elsewhere", 1);
    elsewhere.post("/api/directory/nodes/" + nodeId.toStdString() + "/recover",
                   {{"recovery_code", code->toStdString()}});

    EXPECT_TRUE(awaitTask(provider().syncDisplayName("  Moulin neuf ")));
    EXPECT_EQ(nodeIdOf(provider()), nodeId);
    EXPECT_EQ(provider().registerFailures401(), 0);
    EXPECT_FALSE(provider().error().has_value());
    const auto profile = elsewhere.get("/api/directory/nodes/" + nodeId.toStdString());
    EXPECT_EQ(profile["display_name"], "Moulin neuf");
    EXPECT_FALSE(prefs_->contains("hub_pending_display_name"));
}

TEST_F(HubProviderTest, RefusedCredentialsWithoutACodePurgeAndRegisterAfresh)
{
    // This installation holds only the write token of a registration made elsewhere (no code),
    // and the owner then takes it back with the code.
    auto owner = other("shared-node", 1, {{"display_name", "Shared"}});
    ASSERT_TRUE(awaitTask(ffi.hubDirectoryImportWriteToken(QString::fromStdString(owner.nodeId()),
                                                           QString::fromStdString(owner.token()))));
    awaitTask(provider().loadConfig());
    ASSERT_EQ(nodeIdOf(provider()), "shared-node");
    EXPECT_EQ(awaitTask(ffi.hubDirectoryGetRecoveryCode()), std::nullopt);
    owner.post(owner.nodePath() + "/recover", {{"recovery_code", owner.recoveryCode()}});

    HubRegistration r;
    r.nodeId = "shared-node";
    r.displayName = "Moulin des Livres";
    r.acceptFrom = "everyone";
    r.isListed = true;
    EXPECT_TRUE(awaitTask(provider().registerLibrary(r)));
    const QString fresh = nodeIdOf(provider());
    EXPECT_NE(fresh, "shared-node") << "the old id stays with its owner";
    EXPECT_TRUE(fresh.startsWith("shared-node")) << fresh.toStdString();
    EXPECT_EQ(provider().registerFailures401(), 0);
    const auto token = awaitTask(AuthService().getHubWriteToken());
    ASSERT_TRUE(token.has_value());
    EXPECT_NE(token->toStdString(), owner.token());

    awaitTask(provider().loadDirectory());
    QStringList listed;
    for (const auto& entry : provider().directoryEntries())
        listed.append(entry.nodeId());
    EXPECT_EQ(listed, QStringList{"shared-node"}) << "the new registration is recognised as ours";
}

namespace {

// The hub refuses this installation's credentials on every registration.
class RefusingRegistrationFacade : public FfiService
{
public:
    QCoro::Task<protocol::CoreDirectoryConfig>
    hubDirectoryRegister(protocol::CoreRegisterParams) override
    {
        ++registrations;
        throw std::runtime_error("Hub error 401: invalid write token");
        co_return {};
    }
    int registrations = 0;
};

} // namespace

TEST_F(HubProviderTest, RefusalsStartGrowingWindowsDuringWhichNothingRegisters)
{
    RefusingRegistrationFacade refusing;
    HubDirectoryProvider refused(*api_, refusing, *prefs_, dependencies());
    EXPECT_FALSE(awaitTask(refused.ensureRegistered()));
    EXPECT_EQ(refusing.registrations, 2) << "the first refusal purges and tries once afresh";
    EXPECT_EQ(refused.registerFailures401(), 1);

    // Seconds after the latest refusal, and whether ensureRegistered reaches the core then.
    const std::pair<int, bool> steps[] = {
        {59, false},  {61, true},  // 1 minute after the first refusal
        {299, false}, {301, true}, // 5 minutes after the second
        {899, false}, {901, true}, // 15 after the third
        {899, false}, {901, true}, // and after every later one
    };
    QDateTime last = clock_;
    for (const auto& [seconds, reaches] : steps) {
        clock_ = last.addSecs(seconds);
        const int before = refusing.registrations;
        EXPECT_FALSE(awaitTask(refused.ensureRegistered()));
        EXPECT_EQ(refusing.registrations - before, reaches ? 1 : 0)
            << seconds << " s: a later refusal neither recovers nor purges";
        if (reaches)
            last = clock_;
    }
    EXPECT_EQ(refused.registerFailures401(), 5);
    HubRegistration r;
    r.nodeId = "n";
    r.displayName = "x";
    awaitTask(refused.registerLibrary(r));
    EXPECT_EQ(refusing.registrations, 7) << "an explicit registration always goes to the core";
}

TEST(HubProviderRecoveryCodeTest, FormatsTwelveCharactersInThreeGroups)
{
    const std::pair<QString, QString> cases[] = {
        {"abcd efgh-2345 ", "ABCD-EFGH-2345"},
        {"ABCD-EFGH-2345", "ABCD-EFGH-2345"},
        {"ab-cd ef", "ABCDEF"},
        {"abcdefghijklm", "ABCDEFGHIJKLM"},
    };
    for (const auto& [input, shown] : cases)
        EXPECT_EQ(HubDirectoryProvider::formatRecoveryCode(input), shown) << input.toStdString();
}
