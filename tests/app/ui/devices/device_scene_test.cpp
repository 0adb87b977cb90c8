// The device pages drawn offscreen over the two installations, one scene per view: the device
// list with its cards, the code shown with its countdown, the code entry with the installations
// found and its check code, and the review page with its banner first.

#include "app/ui/devices/device_pairing_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Draws the pairing and review pages offscreen and checks them through items looked up by name.
// The usual path is open() or pairBoth() to get a controller, showPairing() to hand it to the
// page, then click() and a wait until the next view's items show. From the handover on, tests
// reach the controller through pairing(). Expected texts are translation keys followed by their
// parameters, so no wording of a language is tested. The countdown is moved by advancing the
// fixture's timers; the review tests show a page with a controller of its own.
class DeviceScene : public DevicePairingTest
{
protected:
    // Hands the controller to a page drawn offscreen.
    void showPairing()
    {
        // release() leaves `controller` null, and that is what makes pairing() switch over to
        // handedOver. This class no longer deletes the controller after this line.
        handedOver = controller.release();
        showPage("DevicePairingScreen", handedOver);
    }
    // Null once the controller is deleted, so a test must not use the result after it has taken
    // the page down.
    DevicePairingController* pairing() const
    {
        return controller ? controller.get() : handedOver.data();
    }
    // Whether the item is shown inside the window's height.
    bool inWindow(const char* name) const
    {
        QQuickItem* item = shown(name);
        if (!item)
            return false;
        // Scene coordinates include the scroll offset of the views around the item, so a banner
        // scrolled out at the top gets a negative y.
        const QPointF top = item->mapToScene({0, 0});
        // Only the height is checked, and touching the edge counts as inside: in a window 600
        // high, an item 40 high passes at y 560 and fails at 561.
        return top.y() >= 0 && top.y() + item->height() <= window->height();
    }
    void click(const char* name)
    {
        QQuickItem* button = shown(name);
        // A fatal assertion leaves only this helper. The calling test goes on, with the failure
        // recorded.
        ASSERT_NE(button, nullptr) << name;
        // Emits the button's signal directly instead of sending a mouse event, so neither the
        // button's position nor its enabled state matters here. Tests that care about the enabled
        // state check it themselves.
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

    // A guarded pointer that does not own: it turns null by itself when the controller is deleted.
    QPointer<DevicePairingController> handedOver;
};

TEST_P(DeviceScene, TheDeviceListShowsACardPerDeviceAndTheEmptyStateWithout)
{
    open();
    showPairing();
    ASSERT_TRUE(waitUntil([&] { return shown("devicesEmpty") != nullptr; }));
    EXPECT_EQ(textOf("devicePageTitle"), "pairing_title");
    EXPECT_NE(shown("pairingGenerateCode"), nullptr);
    EXPECT_NE(shown("pairingEnterCode"), nullptr);
    // The first page is taken down completely, the window first since it still shows the page, so
    // that the lookups below cannot find items of the empty list.
    window.reset();
    scene.reset();
    routePage.reset();

    // The first showPairing() gave the old controller away, so the second one relies on pairBoth()
    // leaving a new one in `controller`.
    pairBoth();
    showPairing();
    ASSERT_TRUE(waitUntil([&] { return shown("linkedDevicesList") != nullptr; }));
    EXPECT_EQ(shown("devicesEmpty"), nullptr);
    EXPECT_EQ(pairing()->devices()->rowCount(), 1);
}

TEST_P(DeviceScene, TheShownCodeReadsAsTwoGroupsWithItsCountdown)
{
    open();
    showPairing();
    click("pairingGenerateCode");
    ASSERT_TRUE(waitUntil([&] { return shown("pairingCodeSlots") != nullptr; }));
    EXPECT_EQ(textOf("devicePageTitle"), "pairing_code_title");
    // For the width check below: six boxes of 48 with five gaps of 6 come to 318, and the extra 12
    // between the two groups makes 330. Asking for more than 329 therefore fails for a row without
    // the group gap.
    QQuickItem* codeBoxes = shown("pairingCodeSlots");
    const QString code = pairing()->pairingCode();
    ASSERT_EQ(code.size(), 6);
    QStringList digits;
    for (const QChar c : code)
        digits << QString(c);
    // The label spells the code out digit by digit: 482913 would read "pairing_code_title: 4 8 2 9
    // 1 3".
    EXPECT_EQ(pairing()->codeLabel(), "pairing_code_title: " + digits.join(' '));
    // The row is laid out in the frame after it shows.
    EXPECT_TRUE(waitUntil([&] { return codeBoxes->width() > 6 * 48 + 5 * 6 + 12 - 1; }))
        << "six boxes, two groups: " << codeBoxes->width();
    EXPECT_EQ(textOf("pairingExpiryText"), "pairing_code_expires 5:00");
    // 241 of the 300 seconds pass, which leaves 59. This also covers the padded form below one
    // minute, "0:59".
    timers.advance(241 * 1000);
    settle(50);
    EXPECT_EQ(textOf("pairingExpiryText"), "pairing_code_expires 0:59");
    EXPECT_NE(shown("pairingDiscoverySwitch"), nullptr);

    // Guessed at: the code gives way to the warning and its new-code button.
    strangersGuessed(20);
    // The clock now stands at 242 of 300 seconds, so the code has not expired and the warning can
    // only come from the guesses.
    timers.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("pairingGuessed") != nullptr; }));
    EXPECT_EQ(shown("pairingCodeSlots"), nullptr);
    click("pairingNewCode");
    ASSERT_TRUE(waitUntil([&] { return shown("pairingCodeSlots") != nullptr; }));
    EXPECT_EQ(shown("pairingGuessed"), nullptr);
    // The new code has its full time again; had the old countdown gone on, 0:58 would show here.
    EXPECT_EQ(textOf("pairingExpiryText"), "pairing_code_expires 5:00");
    click("pairingCancel");
    EXPECT_EQ(pairing()->view(), "devices");
}

TEST_P(DeviceScene, TheCodeEntryListsTheInstallationsAndShowsTheCheckCode)
{
    open();
    showPairing();
    click("pairingEnterCode");
    ASSERT_TRUE(waitUntil([&] { return shown("pairingInstallation_0") != nullptr; }));
    EXPECT_EQ(textOf("devicePageTitle"), "pairing_enter_title");
    QQuickItem* pair = shown("pairingPairButton");
    ASSERT_NE(pair, nullptr);
    // Nothing is chosen or typed yet. The same button is checked again once an installation is
    // picked and a code entered.
    EXPECT_FALSE(pair->isEnabled());
    click("pairingInstallation_0");
    QQuickItem* field = shown("pairingCodeField");
    ASSERT_NE(field, nullptr);
    // The code goes in through the controller, not by key presses into the field. It comes from an
    // offer of the other installation, so the pairing started below can get as far as the check
    // code.
    pairing()->setTypedCode(otherOffers());
    settle(50);
    EXPECT_TRUE(pair->isEnabled());
    click("pairingPairButton");
    ASSERT_TRUE(waitUntil([&] { return shown("pairingCheckCode") != nullptr; }));
    EXPECT_EQ(textOf("pairingCheckInstruction"), "pairing_check_instruction Office PC");
    EXPECT_NE(shown("pairingConfirmCheck"), nullptr);
    click("pairingRejectCheck");
    EXPECT_EQ(pairing()->view(), "devices");

    // Nothing found: the card that says so, with its refresh button.
    discovered.clear();
    // Entering the view again after the rejected check lists the installations anew, now from an
    // empty `discovered`.
    click("pairingEnterCode");
    ASSERT_TRUE(waitUntil([&] { return shown("pairingNoPeers") != nullptr; }));
    EXPECT_NE(shown("pairingScanPeers"), nullptr);
}

TEST_P(DeviceScene, TheReviewPageStartsWithItsBannerAndActions)
{
    const std::int32_t id = pairBoth();
    for (int i = 0; i < 8; ++i)
        createOtherBook("Book " + std::to_string(i));
    // The pull goes straight through the provider with the other listener's address, so no device
    // page is needed to fill the review list.
    awaitTask(provider->triggerSync(id, QStringLiteral("pull"),
                                    QStringLiteral("http://127.0.0.2:%1").arg(otherListenerPort)));
    ASSERT_EQ(provider->pendingReviewCount(), 8);
    auto* page = new SyncReviewController(*provider, snackBars, deviceTestText);
    showPage("SyncReviewScreen", page);
    ASSERT_TRUE(waitUntil([&] { return shown("syncReviewBanner") != nullptr; }));
    // Gives the list time to finish its layout and any scrolling before the positions are
    // measured.
    settle(200);
    EXPECT_TRUE(inWindow("syncReviewBanner")) << "the banner is not scrolled away";
    EXPECT_TRUE(inWindow("syncReviewApproveAll"));
    EXPECT_EQ(shown("syncReviewEmpty"), nullptr);
    click("syncReviewApproveAll");
    ASSERT_TRUE(waitUntil([&] { return shown("syncReviewEmpty") != nullptr; }));
    EXPECT_EQ(shown("syncReviewBanner"), nullptr);
    EXPECT_EQ(messages.last(), "success: sync_review_approved 8");
}

// A conflict and a held operation as the core reviews them: the cards name the rows, show both
// versions and the reason, and the held one cannot be approved.
TEST_P(DeviceScene, ReviewCardsNameTheRowAndAHeldOneCannotBeApproved)
{
    // Both operations are updates from the same device and differ only in id, type and review. The
    // source carries the prefix "device:", while the approve button is expected to name just
    // "Office PC".
    const auto op = [](std::int32_t id, const char* type, std::string review) {
        protocol::CorePendingReviewOp made;
        made.id = id;
        made.entityType = type;
        made.operation = "UPDATE";
        made.source = "device:Office PC";
        made.createdAt = "2024-03-01T07:04:00";
        made.review = std::move(review);
        return made;
    };
    const std::vector<protocol::CorePendingReviewOp> waiting{
        op(1, "book", R"({"state":"conflict","reason":{"code":"conflict","entity_type":"book"},
            "local":{"entity_type":"book","title":"Emma","author":"Jane Austen"},
            "changes":[{"field":"title","here":"Emma","incoming":"Emma, annotated"}]})"),
        op(2, "copy", R"({"state":"held","reason":{"code":"unknown_row","entity_type":"copy"},
            "incoming":{"entity_type":"copy","title":"<b>Kindred</b>","author":"Octavia E. Butler"}})")};
    DeviceSyncProvider::Calls calls = DeviceSyncProvider::Calls::core();
    // Only the list of waiting operations is scripted; the other calls stay those of the core. The
    // vector is captured by copy, so the call does not depend on the local one.
    calls.pendingReview = [waiting]() -> QCoro::Task<std::vector<protocol::CorePendingReviewOp>> {
        co_return waiting;
    };
    DeviceSyncProvider scripted(calls);
    showPage("SyncReviewScreen", new SyncReviewController(scripted, snackBars, deviceTestText));
    ASSERT_TRUE(waitUntil([&] { return shown("pendingOp_2") != nullptr; }));
    // The same item names occur in both cards, so the search starts at one card. An absent item
    // gives "<missing>", which makes the comparison fail with a readable text.
    const auto within = [&](const char* card, const char* name) -> QString {
        QQuickItem* item = ViewScene::findShown(shown(card), name);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(within("pendingOp_1", "pendingOpHeadline"), "Emma");
    EXPECT_EQ(within("pendingOp_1", "pendingOpSubline"), "Jane Austen");
    EXPECT_EQ(within("pendingOp_1", "pendingOpReasonText"), "sync_review_reason_conflict");
    // The conflict offers "Emma" here and "Emma, annotated" incoming; the lookup has to meet the
    // local value first.
    EXPECT_EQ(within("pendingOp_1", "pendingOpConflictValue"), "Emma")
        << "this device's version first";
    EXPECT_EQ(ViewScene::findShown(shown("pendingOp_1"), "pendingOpChangeUpdate"), nullptr);
    EXPECT_TRUE(shown("approveOp_1")->property("enabled").toBool());
    EXPECT_EQ(shown("approveOp_1")->property("text"), "sync_review_take_incoming Office PC");

    EXPECT_EQ(within("pendingOp_2", "pendingOpHeadline"), "<b>Kindred</b>") << "as typed";
    // Plain text format keeps markup in a title from being rendered, so the tags appear as
    // characters.
    EXPECT_EQ(ViewScene::findShown(shown("pendingOp_2"), "pendingOpHeadline")
                  ->property("textFormat")
                  .toInt(),
              int(Qt::PlainText));
    EXPECT_EQ(within("pendingOp_2", "pendingOpReasonText"), "sync_review_reason_unknown_row");
    EXPECT_FALSE(shown("approveOp_2")->property("enabled").toBool());
    EXPECT_TRUE(shown("rejectOp_2")->property("enabled").toBool());
    // `scripted` is a local of this test, while the page belongs to the fixture. The page has to
    // go first, or its controller would outlive the provider it works on.
    window.reset();
    scene.reset();
    routePage.reset();
}

// One parameter value, so each test of the suite runs once. GoogleTest runs no TEST_P without such
// an instantiation.
INSTANTIATE_TEST_SUITE_P(Bridge, DeviceScene, ::testing::Values(true), modeName);

} // namespace
