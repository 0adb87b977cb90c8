// Sync between two paired installations from the device list: a push leaves this library's books
// for review there, a pull leaves theirs for review here with a message that leads to the review
// page, nothing of the library can be read on the way, and an impostor at the discovered
// address is refused.

#include "app/support/log_capture.h"
#include "app/ui/devices/device_pairing_fixture.h"
#include "services/translation_service.h"
#include "ui/loans/loans_fixture.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <mutex>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Passes every request on to `port` of 127.0.0.2 and keeps both bodies, as a machine on the
// network between the two installations would see them.
class RecordingProxy
{
public:
    explicit RecordingProxy(int port)
        : peer_([this, port](const httplib::Request& request, httplib::Response& response) {
              httplib::Client target("127.0.0.2", port);
              httplib::Headers headers;
              for (const auto& [name, value] : request.headers)
                  if (name != "Host" && name != "Content-Length" && name != "REMOTE_ADDR" &&
                      name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
                      headers.emplace(name, value);
              const auto answer = target.Post(request.path, headers, request.body,
                                              request.get_header_value("Content-Type"));
              std::lock_guard lock(mutex_);
              seen_ += request.body + "\n";
              if (!answer) {
                  response.status = 502;
                  return;
              }
              seen_ += answer->body + "\n";
              for (const auto& [name, value] : answer->headers)
                  if (name != "Content-Length" && name != "Transfer-Encoding" &&
                      name != "Connection" && name != "Keep-Alive")
                      response.set_header(name, value);
              response.status = answer->status;
              response.set_content(answer->body, answer->get_header_value("Content-Type"));
          })
    {
    }
    int port() const { return peer_.port(); }
    std::string seen()
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::string seen_;
    LoopbackPeer peer_;
};

class DeviceSyncScreen : public DevicePairingTest
{
protected:
    protocol::CoreLinkedDevice pairedDevice()
    {
        const std::int32_t id = pairBoth();
        // The page lists the device (and a card can be opened) only once its list has loaded.
        EXPECT_TRUE(waitUntil(
            [&] { return !controller->isLoading() && controller->devices()->rowCount() == 1; }));
        for (const auto& device : awaitTask(native::deviceListLinked()))
            if (device.id == id)
                return device;
        ADD_FAILURE() << "the other installation is not linked";
        return {};
    }
    int otherPending() { return otherCount("SELECT COUNT(*) FROM device_sync_inbox"); }
};

TEST_P(DeviceSyncScreen, PushAndPullLeaveEachSidesBooksForReviewOnTheOther)
{
    const auto office = pairedDevice();
    for (const char* title : {"Dune", "Solaris", "Ubik"})
        createBook(title);
    awaitTask(controller->syncDevice(office, QStringLiteral("push")));
    EXPECT_EQ(messages.last(), "success: sync_done");
    EXPECT_EQ(otherPending(), 3);
    EXPECT_EQ(provider->lastResult()->sentCount, 3);

    createOtherBook("Middlemarch");
    createOtherBook("Beloved");
    awaitTask(controller->syncDevice(office, QStringLiteral("pull")));
    EXPECT_EQ(messages.last(), "info: sync_done_with_pending 2");
    EXPECT_TRUE(snackBars.persistent());
    EXPECT_EQ(snackBars.actionLabel(), "sync_pending_review_action");
    EXPECT_EQ(provider->pendingReviewCount(), 2);
    EXPECT_EQ(controller->pendingText(), "pairing_pending_review 2");
    snackBars.runAction();
    EXPECT_EQ(went, QStringList{"/sync-review"});
    EXPECT_FALSE(snackBars.showing());

    // The card says when it last synced.
    ASSERT_TRUE(waitUntil([&] { return controller->devices()->rowCount() == 1; }));
    const auto* model = controller->devices();
    EXPECT_EQ(model->data(model->index(0, 0), model->roleNames().key("lastSynced")).toString(),
              "synced_just_now");
}

TEST_P(DeviceSyncScreen, NothingOfTheLibraryCanBeReadOnTheWay)
{
    const auto office = pairedDevice();
    RecordingProxy proxy(otherListenerPort);
    announceOther(QStringLiteral("127.0.0.1"), proxy.port());
    createBook("The Left Hand of Darkness");
    createOtherBook("Pedro Paramo");
    awaitTask(controller->syncDevice(office, QStringLiteral("both")));
    ASSERT_FALSE(provider->error().has_value()) << provider->error()->toStdString();
    EXPECT_EQ(provider->lastResult()->sentCount, 1);
    EXPECT_EQ(provider->lastResult()->receivedCount, 1);
    const std::string seen = proxy.seen();
    EXPECT_THAT(seen, Not(HasSubstr("Left Hand")));
    EXPECT_THAT(seen, Not(HasSubstr("Pedro")));
    for (const char* field : {"entity_type", "payload", "operation", "title"})
        EXPECT_THAT(seen, Not(HasSubstr(field))) << field;
    EXPECT_GT(seen.size(), 200u) << "the exchange went through the proxy";
}

TEST_P(DeviceSyncScreen, AnImpostorAtTheDiscoveredAddressIsRefused)
{
    const auto office = pairedDevice();
    std::mutex mutex;
    std::string captured;
    LoopbackPeer impostor([&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        captured += request.body;
        response.set_content(R"({"operations":[],"sealed":""})", "application/json");
    });
    // The impostor announces the office's key first, the office itself after it.
    auto real = discovered;
    announceOther(QStringLiteral("127.0.0.1"), impostor.port());
    discovered.append(real);
    createBook("Secret Garden");
    awaitTask(controller->syncDevice(office, QStringLiteral("push")));
    ASSERT_FALSE(messages.isEmpty());
    // The impostor's answer proves nothing, and the office at the next address does.
    EXPECT_EQ(messages.last(), "success: sync_done");
    EXPECT_EQ(otherPending(), 1) << "the book reached the office";
    std::lock_guard lock(mutex);
    EXPECT_FALSE(captured.empty()) << "the impostor was asked first";
    EXPECT_THAT(captured, Not(HasSubstr("Secret"))) << "nothing of the library went out";
}

TEST_P(DeviceSyncScreen, NoDiscoveredInstallationWithTheKeyLeavesTheAddressToTheCore)
{
    const auto office = pairedDevice();
    awaitTask(controller->syncDevice(office, QStringLiteral("push")));
    ASSERT_EQ(messages.last(), "success: sync_done");
    // Found under another name only: not taken for the device.
    discovered.first().ed25519PublicKey = QString(64, QLatin1Char('0'));
    createBook("Kindred");
    awaitTask(controller->syncDevice(office, QStringLiteral("push")));
    EXPECT_EQ(messages.last(), "success: sync_done") << "the address that proved itself last";
    EXPECT_EQ(otherPending(), 1);
}

TEST_P(DeviceSyncScreen, TheCardsMenuSheetAndRemoval)
{
    const auto office = pairedDevice();
    QStringList asked;
    QVariantMap lastArgs;
    QVariant answer;
    const PromptAnswer answering = [&](const QString&, const QVariantMap&) { return answer; };
    const ScopedConnection answeringPrompts =
        answerPromptsOf(controller->prompts(), answering, asked, lastArgs);
    LogCapture log;

    // The sync menu: a pull leaves the other side's book here for review.
    createOtherBook("Kindred");
    answer = QStringLiteral("pull");
    controller->openDevice(office.id);
    ASSERT_TRUE(waitUntil([&] { return provider->pendingReviewCount() == 1; }));
    EXPECT_EQ(lastArgs["title"], "Office PC");
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));

    // The sheet of what waits: approve all says how many, counted in the interface language.
    awaitTask(TranslationService::loadTranslations());
    answer = QStringLiteral("approve");
    controller->openPendingActions();
    ASSERT_TRUE(waitUntil([&] { return messages.last() == "info: 1 operation approved"; }))
        << messages.join('\n').toStdString();
    EXPECT_TRUE(titles().contains("Kindred"));

    // A reset from the menu runs the backfill again with the next load.
    answer = QStringLiteral("reset");
    controller->openDevice(office.id);
    ASSERT_TRUE(waitUntil([&] { return messages.last().startsWith("info: Reset "); }))
        << messages.join('\n').toStdString();
    ASSERT_TRUE(waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_EQ(log.count("DevicePairing: backfilled"), 1) << log.lines().join('\n').toStdString();

    // Removal asks first.
    answer = false;
    controller->removeDevice(office.id);
    settle(100);
    EXPECT_EQ(awaitTask(native::deviceListLinked()).size(), 1u);
    answer = true;
    controller->removeDevice(office.id);
    ASSERT_TRUE(waitUntil([&] { return messages.last() == "info: pairing_remove_success"; }));
    EXPECT_TRUE(awaitTask(native::deviceListLinked()).empty());
}

TEST_P(DeviceSyncScreen, ADeviceOfAnOlderBuildIsToBeUpdatedBeforeTheLinkIsLevel)
{
    const auto office = pairedDevice();
    ownSql("UPDATE linked_devices SET level_pending = 'reset'");
    otherRunsAnOlderBuild();
    awaitTask(controller->syncDevice(office, QStringLiteral("both")));
    ASSERT_FALSE(provider->error().has_value()) << provider->error()->toStdString();
    EXPECT_EQ(messages.last(), "warning: sync_done_level_unanswered");
    EXPECT_TRUE(provider->lastResult()->levelUnanswered);
    ASSERT_TRUE(waitUntil([&] { return controller->devices()->rowCount() == 1; }));
    const auto* model = controller->devices();
    EXPECT_EQ(model->data(model->index(0, 0), model->roleNames().key("level")).toString(),
              "device_level_unanswered_reset");
}

INSTANTIATE_TEST_SUITE_P(Bridge, DeviceSyncScreen, ::testing::Values(true), modeName);

} // namespace
