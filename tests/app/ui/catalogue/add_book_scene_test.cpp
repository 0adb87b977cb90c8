// The add form in the real scene: its own bar in place of the shell's, its fields reaching the
// controller through the named items, and the discard question.

#include "app/ui/frame/app_scene_fixture.h"

#include "ui/catalogue/add_book_controller.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class AddBookScene : public AppScene
{
protected:
    void SetUp() override
    {
        AppScene::SetUp();
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
    }
};

} // namespace

TEST_F(AddBookScene, TheFormDrawsItsOwnBarAndAsksBeforeDataIsLost)
{
    startRoot();
    root_->router().open("/books/add?shelfId=House%20%3E%20Attic%20%3E%20Trunk%20%3E%20Box");
    ASSERT_TRUE(waitUntil([&] { return shown("addBookScreen") != nullptr; }));
    EXPECT_EQ(shown("zorbelAppBar"), nullptr);
    EXPECT_EQ(shown("addBookTitle")->property("text").toString(), "Add a book");
    auto* form = shown("addBookScreen")->property("controller").value<AddBookController*>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(shown("shelfChip_House > Attic > Trunk > Box"), nullptr);

    shown("titleFieldInput")->setProperty("text", "Dune");
    EXPECT_EQ(form->title(), "Dune");
    form->authorField()->add("Frank Herbert");
    settle();
    EXPECT_NE(shown("authorChip_Frank Herbert"), nullptr);

    click("addBookBack");
    EXPECT_TRUE(waitUntil([&] { return shown("dialogConfirm") || shown("dialogCancel"); }));
    EXPECT_EQ(root_->router().location(), "/books/add?shelfId=House%20%3E%20Attic%20%3E%20Trunk%20%3E%20Box");
}
