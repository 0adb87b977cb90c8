// The languages and network groups of the settings page in the real root, offscreen: the chips,
// the country sheet, the privacy card and the directory switch, driven through their object
// names.

#include "app/ui/frame/app_scene_fixture.h"

#include "providers/hub_directory_provider.h"
#include "providers/theme_provider.h"
#include "ui/elements/sheets/snack_bar_host.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Opens the settings page in the running root, clicks items by object name, then checks what is
// shown and what the shared settings hold. The two tests that go through openSettings() first
// write the options their checks depend on. Changes that land after the click are polled with
// waitUntil(). Page items are looked up with shown(), those of the country sheet with anywhere().
class SettingsGroupsScene : public AppScene
{
protected:
    void openSettings()
    {
        startRoot();
        awaitTask(root_->router().go("/settings"));
        ASSERT_TRUE(
            waitUntil([&] { return shown("settingsScreen") && !shown("settingsLoading"); }));
    }
    // An item shown anywhere in the window, sheets included (an open popup's items live in
    // the window's overlay, outside the pages).
    QQuickItem* anywhere(const char* name) const
    {
        // Climbs to the topmost ancestor, so that items beside the content item are searched as
        // well as those below it.
        QQuickItem* top = root_->window()->contentItem();
        while (top->parentItem())
            top = top->parentItem();
        return find(top, name);
    }
};

TEST_F(SettingsGroupsScene, LanguagesGroupChipsAndCountrySheet)
{
    openSettings();
    ThemeProvider& settings = root_->state().settings();
    // English alone is selected, so the click on its chip below tries to remove the last language:
    // the list stays {"en"} and a message says why.
    awaitTask(settings.setUserLanguages({"en"}));
    click("settingsGroupHeader_languages");
    ASSERT_NE(shown("readingChip_zh-TW"), nullptr);
    EXPECT_NE(shown("interfaceLanguage"), nullptr);
    EXPECT_EQ(shown("cityRow"), nullptr) << "the city shows only while shared";

    click("readingChip_en");
    EXPECT_EQ(settings.userLanguages(), QStringList{"en"});
    EXPECT_TRUE(root_->state().snackBars().message().contains("one"));
    click("readingChip_fr");
    EXPECT_TRUE(waitUntil([&] { return settings.userLanguages().contains("fr"); }));

    click("countryRow");
    ASSERT_TRUE(waitUntil([&] { return anywhere("countryRow_BE") != nullptr; }));
    EXPECT_NE(anywhere("countrySearchField"), nullptr);
    // The row's signal is invoked by name, which needs no pointer position inside the popup.
    QMetaObject::invokeMethod(anywhere("countryRow_BE"), "clicked");
    EXPECT_TRUE(waitUntil([&] { return settings.country() == "BE"; }));
    EXPECT_TRUE(waitUntil([&] { return anywhere("countryList") == nullptr; }));
    QQuickItem* value = shown("countryRowValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->property("text").toString(), "Belgium");

    click("shareCity");
    EXPECT_TRUE(waitUntil([&] { return shown("cityRow") != nullptr; }));
}

TEST_F(SettingsGroupsScene, NetworkGroupPrivacyCardAndDirectorySwitch)
{
    openSettings();
    ThemeProvider& settings = root_->state().settings();
    // Both ways of being reachable are off at the start, the state in which the notice stands in
    // place of the switches.
    awaitTask(settings.setRemoteReachableEnabled(false));
    awaitTask(settings.setNetworkDiscoveryEnabled(false));
    click("settingsGroupHeader_network");
    ASSERT_NE(shown("sharingModesCard"), nullptr);
    EXPECT_NE(shown("privacyNotice"), nullptr);
    EXPECT_EQ(shown("privacySwitches"), nullptr);
    EXPECT_EQ(shown("relayDetailsRow"), nullptr);

    // One of the two is enough: discovery stays off, yet the switches and the relay row replace
    // the notice.
    click("remoteReachable");
    EXPECT_TRUE(waitUntil([&] { return shown("privacySwitches") != nullptr; }));
    EXPECT_EQ(shown("privacyNotice"), nullptr);
    ASSERT_NE(shown("relayDetailsRow"), nullptr);
    click("relayDetailsRowHeader");
    EXPECT_NE(shown("relayStatus"), nullptr);

    EXPECT_EQ(shown("directoryListed"), nullptr);
    click("hubEnabled");
    // The provider is checked before the row that depends on it, so a failure tells which of the
    // two did not follow.
    EXPECT_TRUE(waitUntil([&] { return root_->state().hubDirectory().hubEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return shown("directoryListed") != nullptr; }));
    EXPECT_NE(shown("peerCoverUsage"), nullptr);
}

} // namespace

namespace {

// The address alone opens the group: no header is clicked here.
TEST_F(SettingsGroupsScene, TheLocationAddressOpensTheLanguagesGroup)
{
    startRoot();
    awaitTask(root_->router().go("/settings/location"));
    ASSERT_TRUE(waitUntil([&] { return shown("settingsScreen") && !shown("settingsLoading"); }));
    EXPECT_NE(shown("countryRow"), nullptr);
    EXPECT_EQ(shown("sharingModesCard"), nullptr) << "the other groups stay closed";
}

} // namespace
