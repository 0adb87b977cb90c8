// The review of what a linked device sent, over operations really received from the other
// installation: single and bulk decisions, the reset behind its question, failures that keep
// the list; and the texts of the device cards and the review cards.

#include "app/ui/devices/device_pairing_fixture.h"

#include "providers/devices/device_sync_texts.h"
#include "ui/loans/loans_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class SyncReview : public DevicePairingTest
{
protected:
    // Two books of the other installation wait here for review.
    void receiveTwo()
    {
        const std::int32_t id = pairBoth();
        createOtherBook("Middlemarch");
        createOtherBook("Beloved");
        awaitTask(
            provider->triggerSync(id, QStringLiteral("pull"),
                                  QStringLiteral("http://127.0.0.2:%1").arg(otherListenerPort)));
        ASSERT_EQ(provider->pendingReviewCount(), 2);
    }
    SyncReviewController& review(DeviceSyncProvider& over)
    {
        reviewPage = std::make_unique<SyncReviewController>(over, snackBars, deviceTestText);
        answeringPrompts = answerPromptsOf(reviewPage->prompts(), answering, asked, lastArgs);
        return *reviewPage;
    }
    void TearDown() override
    {
        reviewPage.reset();
        DevicePairingTest::TearDown();
    }

    std::unique_ptr<SyncReviewController> reviewPage;
    QVariant answer;
    // Kept here: the prompts hold it by reference.
    PromptAnswer answering = [this](const QString&, const QVariantMap&) { return answer; };
    QStringList asked;
    QVariantMap lastArgs;
    ScopedConnection answeringPrompts;
};

TEST_P(SyncReview, OneDecisionRemovesItsCardAndApprovingAddsTheBook)
{
    receiveTwo();
    SyncReviewController& page = review(*provider);
    page.open();
    ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
    EXPECT_EQ(page.bannerText(), "sync_review_banner 2");
    auto* ops = page.operations();
    ASSERT_EQ(ops->rowCount(), 2);
    const auto role = [&](int row, const char* name) {
        return ops->data(ops->index(row, 0), ops->roleNames().key(name));
    };
    EXPECT_EQ(role(0, "operation"), "INSERT");
    EXPECT_EQ(role(0, "tone"), "green");
    EXPECT_EQ(role(0, "fromText"), "sync_review_from Device Office PC");

    awaitTask(page.decideOne(role(0, "opId").toInt(), true));
    EXPECT_EQ(messages.last(), "success: sync_review_approved 1");
    EXPECT_EQ(ops->rowCount(), 1);
    EXPECT_TRUE(titles().contains("Middlemarch"));
    awaitTask(page.decideOne(role(0, "opId").toInt(), false));
    EXPECT_EQ(messages.last(), "info: sync_review_rejected 1");
    EXPECT_TRUE(page.isEmpty());
    EXPECT_FALSE(titles().contains("Beloved"));
    // A decision on an operation that is gone counts nothing and says nothing.
    const int said = int(messages.size());
    awaitTask(page.decideOne(12345, true));
    EXPECT_EQ(messages.size(), said);
}

TEST_P(SyncReview, BulkDecisionsAndTheResetBehindItsQuestion)
{
    receiveTwo();
    SyncReviewController& page = review(*provider);
    answer = false;
    awaitTask(page.askReset());
    EXPECT_EQ(asked, QStringList{"confirmReset"});
    EXPECT_EQ(provider->pendingReviewCount(), 2) << "cancelled: nothing reset";
    awaitTask(page.decideAll(true));
    EXPECT_EQ(messages.last(), "success: sync_review_approved 2");
    EXPECT_TRUE(page.isEmpty());
    EXPECT_TRUE(titles().contains("Beloved"));

    answer = true;
    awaitTask(page.askReset());
    EXPECT_THAT(messages.last().toStdString(),
                ::testing::MatchesRegex("info: operations_reset_count [0-9]+"));
}

// A core that fails every decision: the list stays and the failure is said, not "0 approved".
DeviceSyncProvider::Calls failingDecisions(std::vector<protocol::CorePendingReviewOp> waiting)
{
    DeviceSyncProvider::Calls calls = DeviceSyncProvider::Calls::core();
    calls.pendingReview = [waiting]() -> QCoro::Task<std::vector<protocol::CorePendingReviewOp>> {
        co_return waiting;
    };
    const auto refuse = []() -> QCoro::Task<std::uint32_t> {
        throw std::runtime_error("database is locked");
        co_return 0u;
    };
    calls.approveAll = refuse;
    calls.rejectAll = refuse;
    calls.reset = refuse;
    calls.approve = [](std::vector<std::int32_t>) -> QCoro::Task<std::uint32_t> {
        throw std::runtime_error("database is locked");
        co_return 0u;
    };
    return calls;
}

TEST_P(SyncReview, FailedDecisionsKeepTheListAndSayWhy)
{
    const protocol::CorePendingReviewOp op{
        1, "book", 4, "UPDATE", std::string("{}"), "device:Desk", "2024-03-01T07:04:00"};
    DeviceSyncProvider failing(failingDecisions({op, op}));
    awaitTask(failing.loadPendingReview());
    SyncReviewController& page = review(failing);
    for (const bool approve : {true, false}) {
        awaitTask(page.decideAll(approve));
        EXPECT_EQ(messages.last(), "error: pairing_error: database is locked");
        EXPECT_EQ(failing.pendingReviewCount(), 2);
    }
    answer = true;
    awaitTask(page.askReset());
    EXPECT_EQ(messages.last(), "error: pairing_error: database is locked");
    const int said = int(messages.size());
    awaitTask(page.decideOne(1, true));
    EXPECT_EQ(messages.size(), said) << "a failed single decision keeps its card silently";
    EXPECT_EQ(failing.pendingReviewCount(), 2);
    EXPECT_EQ(failing.error(), "database is locked");
}

INSTANTIATE_TEST_SUITE_P(Bridge, SyncReview, ::testing::Values(true), modeName);

TEST(DeviceSyncTexts, LastSynced)
{
    const QDateTime now = QDateTime::fromString("2024-03-02T12:00:00Z", Qt::ISODate);
    const struct
    {
        std::optional<QString> at;
        const char* shown;
    } cases[] = {
        {now.addSecs(-59).toString(Qt::ISODate), "synced_just_now"},
        {now.addSecs(-61 * 60).toString(Qt::ISODate), "synced_hours_ago 1"},
        {now.addSecs(-(23 * 60 + 59) * 60).toString(Qt::ISODate), "synced_hours_ago 23"},
        {now.addSecs(-24 * 3600).toString(Qt::ISODate), "synced_days_ago 1"},
        {now.addSecs(-5 * 60).toString(Qt::ISODate), "synced_minutes_ago 5"},
        {now.addSecs(600).toString(Qt::ISODate), "synced_just_now"},
        {QStringLiteral("junk"), "never_synced"},
        {QString(), "never_synced"},
        {std::nullopt, "never_synced"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device_sync_texts::lastSynced(c.at, now, deviceTestText, parseLocaleTag("en")),
                  c.shown)
            << c.at.value_or("<none>").toStdString();
}

TEST(DeviceSyncTexts, CardsOfTheReview)
{
    using namespace device_sync_texts;
    EXPECT_EQ(pairedDate("2024-03-01T10:20:30Z"), "01/03/2024");
    EXPECT_EQ(pairedDate(""), "");
    EXPECT_EQ(pairedDate("soon"), "soon");
    EXPECT_EQ(payloadSummary(QString(100, 'a')), QString(100, 'a'));
    EXPECT_EQ(payloadSummary(QString(101, 'a')), QString(97, 'a') + "...");
    EXPECT_EQ(source("device:"), "Device ");
    EXPECT_EQ(source("device:Laptop"), "Device Laptop");
    EXPECT_EQ(source("Device:Laptop"), "Device:Laptop");
    EXPECT_EQ(clockTime("2024-03-01T07:04:00"), "07:04");
    EXPECT_EQ(clockTime("2024-03-01T07:04:00+02:00"), "05:04");
    EXPECT_EQ(clockTime("2024-03-01T07:04:00Z"), "07:04");
    EXPECT_EQ(clockTime("word"), "word");
    EXPECT_EQ(countdown(300), "5:00");
    EXPECT_EQ(countdown(59), "0:59");
    EXPECT_EQ(PendingOpListModel::toneOf("insert"), "grey");
    EXPECT_EQ(PendingOpListModel::toneOf("DELETE"), "red");
}

} // namespace
