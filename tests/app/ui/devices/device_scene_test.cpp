// The device pages drawn offscreen over the two installations, one scene per view: the device
// list with its cards, the code shown with its countdown, the code entry with the installations
// found and its check code, and the review page with its banner first.

#include "app/ui/devices/device_pairing_fixture.h"

#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class DeviceScene : public DevicePairingTest
{
protected:
    // Hands the controller to a page drawn offscreen.
    void showPairing()
    {
        handedOver = controller.release();
        showPage("DevicePairingScreen", handedOver);
    }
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
        const QPointF top = item->mapToScene({0, 0});
        return top.y() >= 0 && top.y() + item->height() <= window->height();
    }
    void click(const char* name)
    {
        QQuickItem* button = shown(name);
        ASSERT_NE(button, nullptr) << name;
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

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
    window.reset();
    scene.reset();
    routePage.reset();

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
    QQuickItem* codeBoxes = shown("pairingCodeSlots");
    const QString code = pairing()->pairingCode();
    ASSERT_EQ(code.size(), 6);
    QStringList digits;
    for (const QChar c : code)
        digits << QString(c);
    EXPECT_EQ(pairing()->codeLabel(), "pairing_code_title: " + digits.join(' '));
    // The row is laid out in the frame after it shows.
    EXPECT_TRUE(waitUntil([&] { return codeBoxes->width() > 6 * 48 + 5 * 6 + 12 - 1; }))
        << "six boxes, two groups: " << codeBoxes->width();
    EXPECT_EQ(textOf("pairingExpiryText"), "pairing_code_expires 5:00");
    timers.advance(241 * 1000);
    settle(50);
    EXPECT_EQ(textOf("pairingExpiryText"), "pairing_code_expires 0:59");
    EXPECT_NE(shown("pairingDiscoverySwitch"), nullptr);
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
    EXPECT_FALSE(pair->isEnabled());
    click("pairingInstallation_0");
    QQuickItem* field = shown("pairingCodeField");
    ASSERT_NE(field, nullptr);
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
    click("pairingEnterCode");
    ASSERT_TRUE(waitUntil([&] { return shown("pairingNoPeers") != nullptr; }));
    EXPECT_NE(shown("pairingScanPeers"), nullptr);
}

TEST_P(DeviceScene, TheReviewPageStartsWithItsBannerAndActions)
{
    const std::int32_t id = pairBoth();
    for (int i = 0; i < 8; ++i)
        createOtherBook("Book " + std::to_string(i));
    awaitTask(provider->triggerSync(id, QStringLiteral("pull"),
                                    QStringLiteral("http://127.0.0.2:%1").arg(otherListenerPort)));
    ASSERT_EQ(provider->pendingReviewCount(), 8);
    auto* page = new SyncReviewController(*provider, snackBars, deviceTestText);
    showPage("SyncReviewScreen", page);
    ASSERT_TRUE(waitUntil([&] { return shown("syncReviewBanner") != nullptr; }));
    settle(200);
    EXPECT_TRUE(inWindow("syncReviewBanner")) << "the banner is not scrolled away";
    EXPECT_TRUE(inWindow("syncReviewApproveAll"));
    EXPECT_EQ(shown("syncReviewEmpty"), nullptr);
    click("syncReviewApproveAll");
    ASSERT_TRUE(waitUntil([&] { return shown("syncReviewEmpty") != nullptr; }));
    EXPECT_EQ(shown("syncReviewBanner"), nullptr);
    EXPECT_EQ(messages.last(), "success: sync_review_approved 8");
}

INSTANTIATE_TEST_SUITE_P(Bridge, DeviceScene, ::testing::Values(true), modeName);

} // namespace
