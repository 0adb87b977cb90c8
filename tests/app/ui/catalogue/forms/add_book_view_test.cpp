// The add form in a window: leaving a form that holds something asks first, with Discard as a
// button beside Cancel.

#include "app/support/wait_until.h"
#include "app/ui/catalogue/forms/add_book_fixture.h"
#include "app/ui/support/view_scene.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using AddBookView = AddBookTest;

TEST_P(AddBookView, LeavingAFilledFormAsksAndItsDiscardButtonLeaves)
{
    ViewScene scene(*settings);
    auto f = form();
    // The plain pointer is taken before release() empties f; from then on the test reaches the
    // controller only through it.
    AddBookController* controller = f.get();
    QString error;
    const ViewScene::ShownScreen shown = scene.showScreen(
        "AddBookScreen", f.release(), QUrl::fromLocalFile(path("Scene.qml")), error);
    ASSERT_TRUE(shown.window) << error.toStdString();
    // Looks among the shown items only, so nullptr means that the item is not on display.
    const auto find = [&](const char* name) {
        return ViewScene::findShown(shown.window->contentItem(), name);
    };

    controller->setTitle("Dune");
    controller->back();
    ASSERT_TRUE(waitUntil([&] { return find("dialogConfirm") != nullptr; }))
        << "a filled form is not left without asking";
    // back() has returned and the question is up, but the form has not closed: closing depends on
    // the answer.
    EXPECT_FALSE(closed);
    QQuickItem* discard = find("dialogConfirm");
    EXPECT_EQ(discard->property("text").toString(), tr("discard"));
    EXPECT_EQ(discard->property("kind").toString(), "filled") << "a button, not a line of text";
    EXPECT_NE(find("dialogCancel"), nullptr);

    // The signal is raised by name, without a mouse event. The answer travels back to the
    // controller from there, so the closing is waited for.
    QMetaObject::invokeMethod(discard, "clicked");
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

INSTANTIATE_TEST_SUITE_P(Core, AddBookView, ::testing::Values(true), modeName);

} // namespace
