// A cover photo on the add form through the camera seam, with a still picture in place of a
// camera: the camera button, the temporary cover it makes, the saved book taking it over, and a
// camera that cancels or fails.

#include "app/support/still_camera.h"
#include "app/ui/catalogue/forms/add_book_fixture.h"

#include "platform/camera/camera_shot.h"
#include "platform/camera/multimedia_camera.h"

#include <QCameraDevice>
#include <QMediaDevices>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using AddBookCamera = AddBookTest;

TEST_P(AddBookCamera, APhotoBecomesTheNewBooksCover)
{
    StillCamera still(makeImage());
    camera = &still;
    auto f = form();
    ASSERT_TRUE(f->canTakePhoto());
    f->setTitle("Dune");
    awaitTask(f->takeCoverPhoto());
    const QString temp = f->coverAddress();
    EXPECT_TRUE(temp.startsWith(coversDir() + "/temp_")) << temp.toStdString();
    EXPECT_EQ(f->tempCoverPath(), temp);
    EXPECT_EQ(QImage(temp).size(), QSize(300, 450));
    EXPECT_EQ(still.asked, QSize(300, 450));

    // Cancelled, the form keeps its cover; a failing camera says so and keeps it too.
    still.cancel = true;
    awaitTask(f->takeCoverPhoto());
    EXPECT_EQ(f->coverAddress(), temp);
    still.cancel = false;
    still.fail = true;
    awaitTask(f->takeCoverPhoto());
    EXPECT_EQ(f->coverAddress(), temp);
    EXPECT_EQ(snacks.message(), tr("cover_photo_error"));
    EXPECT_EQ(tempCovers().size(), 1);

    awaitTask(f->saveBook());
    ASSERT_TRUE(closed) << snacks.message().toStdString();
    const std::int64_t id = closedWith.toLongLong();
    EXPECT_EQ(awaitTask(books->getBook(id)).storedCoverUrl(),
              coversDir() + QString("/%1.jpg").arg(id));
    EXPECT_TRUE(tempCovers().isEmpty());
}

TEST_P(AddBookCamera, NoCameraNoPhotoButton)
{
    EXPECT_FALSE(form()->canTakePhoto()) << "a form without the camera seam";

    // The system's camera on a machine without one (CI): the button stays hidden.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    MultimediaCamera system([](CameraShot* shot) { delete shot; });
    camera = &system;
    auto f = form();
    EXPECT_FALSE(f->canTakePhoto());
    awaitTask(f->takeCoverPhoto());
    EXPECT_EQ(f->coverAddress(), "");
    EXPECT_FALSE(snacks.showing());
}

INSTANTIATE_TEST_SUITE_P(Bridge, AddBookCamera, ::testing::Values(true), modeName);

} // namespace
