// The add form in the real scene: its own bar in place of the shell's, its fields reaching the
// controller through the named items, the discard question, the title completion with its
// edition picker, and the cover photo with the camera's viewfinder.

#include "app/support/still_camera.h"
#include "app/ui/frame/app_scene_fixture.h"
#include "support/scoped_connection.h"

#include "services/catalogue/search_cache.h"
#include "ui/catalogue/covers/camera_viewfinder.h"
#include "ui/catalogue/forms/add_book_controller.h"
#include "ui/elements/sheets/sheet_host.h"
#include "utils/covers/cover_source.h"

#include <QCameraDevice>
#include <QFile>
#include <QMediaDevices>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class AddBookScene : public AppScene
{
protected:
    // The token goes into the store before a test calls startRoot, so the root already finds it
    // there when it starts.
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
    // Decoded, %20 is a space and %3E is ">", so the shelf id reads "House > Attic > Trunk > Box",
    // the same text the chip's name carries below.
    root_->router().open("/books/add?shelfId=House%20%3E%20Attic%20%3E%20Trunk%20%3E%20Box");
    ASSERT_TRUE(waitUntil([&] { return shown("addBookScreen") != nullptr; }));
    EXPECT_EQ(shown("zorbelAppBar"), nullptr);
    EXPECT_EQ(shown("addBookTitle")->property("text").toString(), "Add a book");
    // value<>() gives a null pointer when the property is absent or holds another type, so the
    // pointer is checked before its first use.
    auto* form = shown("addBookScreen")->property("controller").value<AddBookController*>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(shown("shelfChip_House > Attic > Trunk > Box"), nullptr);

    // The text is set on the input item and not on the controller, so this covers the path from
    // the field to the form. The next line reads the title without waiting, so the hand-over has
    // to happen within this call.
    shown("titleFieldInput")->setProperty("text", "Dune");
    EXPECT_EQ(form->title(), "Dune");
    // Here the path runs the other way: the author is added on the controller, and its chip has to
    // appear in the scene once it has settled.
    form->authorField()->add("Frank Herbert");
    settle();
    EXPECT_NE(shown("authorChip_Frank Herbert"), nullptr);

    click("addBookBack");
    EXPECT_TRUE(waitUntil([&] { return shown("dialogConfirm") || shown("dialogCancel"); }));
    // The address is still the one opened, in its encoded form: the question holds the navigation
    // back until it is answered.
    EXPECT_EQ(root_->router().location(),
              "/books/add?shelfId=House%20%3E%20Attic%20%3E%20Trunk%20%3E%20Box");
}

TEST_F(AddBookScene, ACompletedTitleOpensTheEditionPickerWhoseChoiceFillsTheForm)
{
    // A search for the text a moment ago: answered from the cache, nothing goes out.
    SearchCache::instance().clearForTests();
    // The key has to be the exact text typed below. Two of the three results are the same work
    // with the author written as "Quill, Mara" and "Mara Quill"; the third differs in both title
    // and author.
    SearchCache::instance().set("Salt Road", nlohmann::ordered_json::parse(R"([
            {"title": "Salt Road", "author": "Quill, Mara", "publisher": "Gallimard",
             "publication_year": 2001, "source": "BnF"},
            {"title": "Salt Road", "author": "Mara Quill", "publisher": "Ace",
             "isbn": "9780306406157", "source": "OpenLibrary"},
            {"title": "Salt Marsh", "author": "Ode Brine"}
        ])"));
    startRoot();
    root_->router().open("/books/add");
    ASSERT_TRUE(waitUntil([&] { return shown("addBookScreen") != nullptr; }));
    auto* form = shown("addBookScreen")->property("controller").value<AddBookController*>();
    ASSERT_NE(form, nullptr);

    shown("titleFieldInput")->setProperty("text", "Salt Road");
    // Options are numbered from 0, so titleOption2 means that all three cached results are listed.
    ASSERT_TRUE(waitUntil([&] { return shown("titleOption2") != nullptr; }));
    click("titleOption0");
    ASSERT_TRUE(waitUntil([&] { return shown("selectEditionButton") != nullptr; }));
    EXPECT_EQ(shown("editionPickerTitle")->property("text").toString(), "Salt Road");
    // Two editions out of three results: the two spellings of the author count as one, and "Salt
    // Marsh" stays out.
    EXPECT_EQ(shown("editionCounter")->property("text").toString(), "1 / 2 editions");
    EXPECT_TRUE(waitUntil([&] { return shown("titleOption0") == nullptr; })) << "the list closed";

    // Both have a publisher; the one with an ISBN comes first.
    click("selectEditionButton");
    // The first edition offered is the second in the cached list, so the picker's order is not the
    // order of the search.
    ASSERT_TRUE(waitUntil([&] { return form->publisher() == "Ace"; }));
    EXPECT_EQ(form->isbn(), "9780306406157");
    EXPECT_EQ(form->authorField()->authors(), QStringList({"Mara Quill"}));
    EXPECT_TRUE(waitUntil([&] { return shown("selectEditionButton") == nullptr; }));
    // The cache is a single instance shared by the whole process, so an entry left here could
    // answer a search in a later test.
    SearchCache::instance().clearForTests();
}

TEST_F(AddBookScene, TheCameraButtonPutsAPhotoInTheCoverPreview)
{
    // The folder is a static setting, not part of the root. It is set before the form can store a
    // photo, and set again at the end so that later tests do not inherit this test's path.
    CoverSource::setCoversFolder(path("covers"));
    QImage picture(600, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString still = path("still.png");
    ASSERT_TRUE(picture.save(still));
    // The camera is swapped in the callback given to startRoot, before the form is opened, so the
    // photo button appears on a machine without a camera too.
    startRoot(
        [&](AppRoot& root) { root.state().replaceCamera(std::make_unique<StillCamera>(still)); });
    root_->router().open("/books/add");
    ASSERT_TRUE(waitUntil([&] { return shown("addBookScreen") != nullptr; }));
    auto* form = shown("addBookScreen")->property("controller").value<AddBookController*>();
    ASSERT_NE(form, nullptr);
    shown("titleFieldInput")->setProperty("text", "Dune");
    ASSERT_TRUE(waitUntil([&] { return shown("coverTakePhoto") != nullptr; }));
    EXPECT_NE(shown("coverChooseFile"), nullptr);

    click("coverTakePhoto");
    // An address under the covers folder shows that the photo was stored there, and that the form
    // does not simply point at still.png.
    ASSERT_TRUE(waitUntil([&] { return form->coverAddress().startsWith(path("covers")); }));
    EXPECT_TRUE(waitUntil([&] { return shown("coverPreview") != nullptr; }));

    // Closed without saving: the photo's temporary file goes with the form.
    const QString photo = form->coverAddress();
    // The address was copied because the form goes with the root. After the reset below the form
    // pointer dangles, and only the copy may be used.
    EXPECT_TRUE(QFile::exists(photo));
    root_.reset();
    // The file may disappear a little after the reset returns, so its absence is waited for.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(photo); }));
    CoverSource::setCoversFolder(QString());
}

TEST_F(AddBookScene, WithoutACameraOnlyTheFileButtonShows)
{
    // This test leaves the root's own camera in place, so its result depends on the devices of the
    // machine; with a real one the photo button would rightly show.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    startRoot();
    root_->router().open("/books/add");
    ASSERT_TRUE(waitUntil([&] { return shown("addBookScreen") != nullptr; }));
    shown("titleFieldInput")->setProperty("text", "Dune");
    // Waiting for the file button first makes the next check meaningful: the photo button is
    // looked for once the cover buttons are drawn, not before.
    ASSERT_TRUE(waitUntil([&] { return shown("coverChooseFile") != nullptr; }));
    EXPECT_EQ(shown("coverTakePhoto"), nullptr);
}

TEST_F(AddBookScene, TheViewfinderWaitsForTheCameraAndCancelsWhenAsked)
{
    startRoot();
    int ends = 0;
    // The starting value differs from std::nullopt, so the check after the cancel proves that the
    // outcome was delivered and carried no path. Both locals are declared before the connection
    // whose lambda writes to them, so they outlive it.
    std::optional<QString> photo = QStringLiteral("unset");
    // No camera device: the camera never becomes ready.
    auto* shot = new CameraShot(QCameraDevice(), {300, 450}, 85, path("shots"));
    // The sheet owns the shot, which reports its end when it goes, maybe after this test.
    const ScopedConnection noting =
        connectInScope(shot, &CameraShot::finished, [&](const CameraShot::Outcome& outcome) {
            ++ends;
            photo = outcome.path;
        });
    showCameraViewfinder(root_->state().sheets(), shot);
    ASSERT_TRUE(waitUntil([&] { return shown("cameraShotSheet") != nullptr; }));
    EXPECT_NE(shown("cameraShotLoading"), nullptr);
    // The shutter is drawn but disabled while the camera is not ready, so no picture can be asked
    // for yet.
    EXPECT_FALSE(shown("cameraShotShutter")->isEnabled());

    click("cameraShotCancel");
    // The end is reported by the time the click returns, and once only, while the sheet may take
    // longer to go.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(photo, std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return shown("cameraShotSheet") == nullptr; }));
    // The host is asked as well, since an item that is no longer visible does not prove that the
    // sheet was taken off.
    EXPECT_FALSE(root_->state().sheets().showing());
}
