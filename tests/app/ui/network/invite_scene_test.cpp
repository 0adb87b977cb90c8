// The invite views in the real window: the invite sheet opens over the page and closes with a
// navigation; the scanner page, on a machine without a camera, says why with retry.

#include "app/ui/frame/app_scene_fixture.h"

#include "ui/elements/sheets/sheet_host.h"
#include "ui/frame/state/app_state.h"
#include "ui/network/invites/invite_share_sheet.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using InviteScene = AppScene;

} // namespace

TEST_F(InviteScene, TheSheetOpensOverThePageAndTheScannerExplainsAMissingCamera)
{
    store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    startRoot();
    ASSERT_TRUE(waitUntil([this] { return root_->router().location() == "/books"; }));

    showInviteShareSheet(root_->state());
    ASSERT_TRUE(waitUntil([this] { return shown("inviteShareSheet") != nullptr; }));
    // Once loaded the sheet shows either the link or why there is none: without a core nothing can
    // reach this library, but the app's port discovery may find another local server on a shared
    // machine, which then answers for it.
    EXPECT_TRUE(waitUntil([this] {
        return shown("inviteShareError") != nullptr || shown("copyInviteLinkBtn") != nullptr;
    }));
    EXPECT_EQ(shown("inviteShareLoading"), nullptr);
    EXPECT_NE(shown("inviteShareError") != nullptr, shown("copyInviteLinkBtn") != nullptr);

    root_->router().open("/scan-qr");
    EXPECT_TRUE(waitUntil([this] { return shown("inviteShareSheet") == nullptr; }))
        << "a navigation closes the sheet";
    EXPECT_FALSE(root_->state().sheets().showing());
    ASSERT_TRUE(waitUntil([this] { return shown("cameraErrorState") != nullptr; }));
    EXPECT_TRUE(shown("cameraErrorText")
                    ->property("text")
                    .toString()
                    .startsWith("The camera could not be started: "));
    EXPECT_NE(shown("cameraRetryBtn"), nullptr);
    EXPECT_EQ(shown("zorbelAppBar")->property("title").toString(), "Scan QR code");
}
