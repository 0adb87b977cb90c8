// Cover photos: the camera seam with a still picture in place of a camera, the shot's picture
// file, and the real camera path on a machine without one.

#include "app/services/covers/cover_image_fixtures.h"
#include "support/await_task.h"
#include "support/still_camera.h"

#include "platform/camera/camera_shot.h"
#include "platform/camera/image_file_picker.h"
#include "platform/camera/multimedia_camera.h"
#include "services/covers/cover_camera_helper.h"
#include "utils/covers/cover_source.h"

#include <QCameraDevice>
#include <QImageReader>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class NoFiles : public ImageFilePicker
{
public:
    QCoro::Task<std::optional<QString>> pickImageFile() override { co_return std::nullopt; }
};

class CameraCovers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        covers = dir.path() + "/covers";
        CoverSource::setCoversFolder(covers);
        // A 4000 x 3000 sensor picture taken upright (red on top once turned).
        QFile still(dir.path() + "/still.jpg");
        ASSERT_TRUE(still.open(QIODevice::WriteOnly));
        still.write(withExifOrientation(twoColourImage({4000, 3000}), 6));
        picture = still.fileName();
    }
    void TearDown() override { CoverSource::setCoversFolder(QString()); }

    QTemporaryDir dir;
    QString covers;
    QString picture;
    NoFiles files;
};

TEST_F(CameraCovers, APhotoThroughTheSeamBecomesTheBooksCover)
{
    StillCamera camera(picture);
    CoverCameraHelper helper(camera, files);
    EXPECT_TRUE(helper.isCameraAvailable());

    const auto path = awaitTask(helper.takePhotoAndSave(42));
    ASSERT_EQ(path, covers + "/42.jpg");
    EXPECT_EQ(camera.asked, QSize(300, 450));
    EXPECT_EQ(camera.askedQuality, 85);
    const QImage stored = QImageReader(*path).read();
    EXPECT_EQ(stored.size(), QSize(300, 400));
    EXPECT_TRUE(near(stored.pixelColor(150, 50), Qt::red));

    // Before the book exists the photo is a temporary cover; a cancelled photo writes nothing.
    const auto temp = awaitTask(helper.takePhotoAndSave());
    ASSERT_TRUE(temp);
    EXPECT_TRUE(QFileInfo(*temp).fileName().startsWith("temp_"));
    camera.cancel = true;
    EXPECT_EQ(awaitTask(helper.takePhotoAndSave(43)), std::nullopt);
    EXPECT_FALSE(QFile::exists(covers + "/43.jpg"));
}

TEST_F(CameraCovers, TheShotStoresItsPictureFittedAsJpeg)
{
    const QString folder = dir.path() + "/shots";
    struct Case
    {
        QSize in, out;
    };
    const Case cases[] = {{{3000, 4000}, {300, 400}},
                          {{1920, 1080}, {300, 168}},
                          {{200, 100}, {200, 100}}}; // never enlarged
    for (const Case& c : cases) {
        QImage image(c.in, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = CameraShot::store(image, {300, 450}, 85, folder);
        EXPECT_EQ(path, folder + "/photo.jpg");
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), c.out) << c.in.width() << "x" << c.in.height();
    }
    EXPECT_THROW(CameraShot::store(QImage(), {300, 450}, 85, folder), std::runtime_error);
}

TEST_F(CameraCovers, AShotEndsOnceWithoutAPictureWhenCancelledOrGone)
{
    int ends = 0;
    std::optional<QString> path = QStringLiteral("unset");
    {
        CameraShot shot(QCameraDevice(), {300, 450}, 85, dir.path());
        QObject::connect(&shot, &CameraShot::finished, [&](const CameraShot::Outcome& outcome) {
            ++ends;
            path = outcome.path;
        });
        EXPECT_FALSE(shot.ready());
        shot.capture(); // not ready: no picture is asked for
        EXPECT_FALSE(shot.capturing());
        shot.cancel();
        shot.cancel();
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(path, std::nullopt);

    // The viewfinder closed before any answer: the shot going away counts as a cancel.
    ends = 0;
    auto* gone = new CameraShot(QCameraDevice(), {300, 450}, 85, dir.path());
    QObject::connect(gone, &CameraShot::finished, [&](const CameraShot::Outcome& outcome) {
        ++ends;
        EXPECT_EQ(outcome.path, std::nullopt);
        EXPECT_TRUE(outcome.error.isEmpty());
    });
    delete gone;
    EXPECT_EQ(ends, 1);
}

TEST_F(CameraCovers, WithoutACameraThePhotoEntriesStayHidden)
{
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    int shown = 0;
    MultimediaCamera camera([&](CameraShot* shot) {
        ++shown;
        delete shot;
    });
    EXPECT_FALSE(camera.isAvailable());
    CoverCameraHelper helper(camera, files);
    EXPECT_FALSE(helper.isCameraAvailable());
    try {
        awaitTask(helper.takePhotoAndSave(1));
        ADD_FAILURE() << "a photo without a camera";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No camera on this device");
    }
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(QFile::exists(covers + "/1.jpg"));
}

} // namespace
