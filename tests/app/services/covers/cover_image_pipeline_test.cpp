// The cover pipeline and the cover files: fitting, orientation, the JPEG quality choice, the
// covers folder and its path checks.

#include "app/services/covers/cover_image_fixtures.h"
#include "support/await_task.h"

#include "platform/camera/camera.h"
#include "platform/camera/image_file_picker.h"
#include "services/covers/cover_camera_helper.h"
#include "services/covers/cover_header_blur.h"
#include "services/covers/cover_image_pipeline.h"
#include "utils/covers/cover_source.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

TEST(CoverImagePipeline, FitsWithinTheCoverBox)
{
    struct Case
    {
        QSize in, out;
    };
    const Case cases[] = {
        {{3000, 4000}, {300, 400}},                           // the width binds
        {{1000, 500}, {300, 150}},  {{200, 300}, {200, 300}}, // small enough: kept
        {{300, 450}, {300, 450}},   {{10000, 10}, {300, 1}},  // a sliver keeps one row
        {{10, 10000}, {1, 450}},    {{301, 450}, {300, 449}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoverImagePipeline::fitWithin(c.in), c.out)
            << c.in.width() << "x" << c.in.height();
}

TEST(CoverImagePipeline, DecodesUprightAndFitted)
{
    const QImage big = CoverImagePipeline::decodeFitted(twoColourImage({3000, 4000}));
    EXPECT_EQ(big.size(), QSize(300, 400));
    const QImage sliver = CoverImagePipeline::decodeFitted(twoColourImage({10000, 10}, "png"));
    EXPECT_EQ(sliver.size(), QSize(300, 1));

    // Stored 40 x 20 with red on the left; the camera says "turn a quarter clockwise": upright it
    // is 20 x 40 with red on top.
    const QImage turned =
        CoverImagePipeline::decodeFitted(withExifOrientation(twoColourImage({40, 20}), 6));
    ASSERT_EQ(turned.size(), QSize(20, 40));
    EXPECT_TRUE(near(turned.pixelColor(10, 5), Qt::red));
    EXPECT_TRUE(near(turned.pixelColor(10, 35), Qt::blue));

    // The orientation is turned before fitting: a 4000 x 3000 sensor image taken upright.
    const QImage photo =
        CoverImagePipeline::decodeFitted(withExifOrientation(twoColourImage({4000, 3000}), 6));
    EXPECT_EQ(photo.size(), QSize(300, 400));
}

TEST(CoverImagePipeline, RefusesWhatNoDecoderReads)
{
    for (const QByteArray& junk :
         {QByteArray("not an image at all"), QByteArray(), twoColourImage({50, 50}).left(40)}) {
        try {
            CoverImagePipeline::process(junk);
            ADD_FAILURE() << "decoded " << junk.size() << " bytes of junk";
        } catch (const CoverFormatError& e) {
            EXPECT_STREQ(e.what(), "Could not decode picked image");
        }
    }
}

TEST(CoverImagePipeline, TakesTheFirstQualityThatIsSmallEnough)
{
    struct Case
    {
        std::array<int, 3> sizes;
        int expectedQuality;
        QList<int> tried;
    };
    const Case cases[] = {
        {{40000, 30000, 20000}, 85, {85}},
        {{60000, 50000, 40000}, 75, {85, 75}},     // 65 is never tried
        {{70000, 60000, 60000}, 75, {85, 75, 65}}, // a tie keeps the higher quality
        {{70000, 65000, 60000}, 65, {85, 75, 65}},
        {{51200, 1, 1}, 85, {85}}, // the limit itself is small enough
    };
    for (const Case& c : cases) {
        QList<int> tried;
        const QByteArray chosen = CoverImagePipeline::encodeCoverJpeg(
            QImage(10, 10, QImage::Format_RGB32), [&](const QImage&, int quality) {
                tried.append(quality);
                const int i = quality == 85 ? 0 : quality == 75 ? 1 : 2;
                return QByteArray(c.sizes[i], char(quality));
            });
        EXPECT_EQ(chosen.at(0), char(c.expectedQuality));
        EXPECT_EQ(tried, c.tried);
    }
    // The real encoder keeps an ordinary cover within the limit.
    const QImage cover = CoverImagePipeline::decodeFitted(twoColourImage({3000, 4000}));
    EXPECT_LE(CoverImagePipeline::encodeCoverJpeg(cover).size(), CoverImagePipeline::kTargetBytes);
}

class ScriptedFiles : public ImageFilePicker
{
public:
    std::optional<QString> next;
    QCoro::Task<std::optional<QString>> pickImageFile() override
    {
        std::optional<QString> answer = next; // co_return of a member would move it out
        co_return answer;
    }
};

class CoverFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        covers = dir.path() + "/support/covers";
        CoverSource::setCoversFolder(covers);
        helper = std::make_unique<CoverCameraHelper>(NoCamera::instance(), files);
    }
    void TearDown() override { CoverSource::setCoversFolder(QString()); }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.path() + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
    QString covers;
    ScriptedFiles files;
    std::unique_ptr<CoverCameraHelper> helper;
};

TEST_F(CoverFiles, APickedPhotoBecomesTheBooksSmallJpeg)
{
    files.next = write("photo.jpg", withExifOrientation(twoColourImage({4000, 3000}), 6));
    const auto path = awaitTask(helper->pickFromGalleryAndSave(42));
    ASSERT_EQ(path, covers + "/42.jpg");
    QImageReader stored(*path);
    EXPECT_EQ(stored.format(), "jpeg");
    const QImage image = stored.read();
    EXPECT_EQ(image.size(), QSize(300, 400));
    EXPECT_TRUE(near(image.pixelColor(150, 50), Qt::red)); // upright, no tag needed
    EXPECT_LE(QFileInfo(*path).size(), CoverImagePipeline::kTargetBytes);

    // A second picture of the same book replaces the file.
    files.next = write("small.png", twoColourImage({200, 300}, "png"));
    EXPECT_EQ(awaitTask(helper->pickFromGalleryAndSave(42)), covers + "/42.jpg");
    EXPECT_EQ(QImageReader(*path).size(), QSize(200, 300));
}

TEST_F(CoverFiles, CancelAndJunkWriteNothing)
{
    files.next.reset();
    EXPECT_EQ(awaitTask(helper->pickFromGalleryAndSave(7)), std::nullopt);
    files.next = write("junk.jpg", "definitely not a picture");
    EXPECT_THROW(awaitTask(helper->pickFromGalleryAndSave(7)), CoverFormatError);
    EXPECT_FALSE(QFile::exists(covers + "/7.jpg"));
    // A file far beyond any photo is refused by its size, never read.
    files.next = write("huge.jpg", {});
    ASSERT_TRUE(QFile(*files.next).resize((qint64(50) << 20) + 1));
    try {
        awaitTask(helper->pickFromGalleryAndSave(7));
        ADD_FAILURE() << "a 50 MiB picture was taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The file huge.jpg is larger than 50 MiB");
    }
    EXPECT_FALSE(QFile::exists(covers + "/7.jpg"));
    EXPECT_FALSE(helper->isCameraAvailable());
}

TEST_F(CoverFiles, TemporaryCoversAreRenamedOrCleanedUp)
{
    files.next = write("pick.png", twoColourImage({100, 100}, "png"));
    const auto temp = awaitTask(helper->pickFromGalleryAndSave());
    ASSERT_TRUE(temp);
    EXPECT_TRUE(QFileInfo(*temp).fileName().startsWith("temp_"));
    const auto renamed = awaitTask(helper->renameTempCover(*temp, 9));
    EXPECT_EQ(renamed, covers + "/9.jpg");
    EXPECT_FALSE(QFile::exists(*temp));
    EXPECT_EQ(awaitTask(helper->renameTempCover(*temp, 9)), std::nullopt);

    const auto another = awaitTask(helper->pickFromGalleryAndSave());
    awaitTask(helper->cleanupTempCover(another));
    EXPECT_FALSE(QFile::exists(*another));
    // Anything outside the covers folder is left alone.
    const QString outside = write("keep.jpg", "x");
    awaitTask(helper->cleanupTempCover(outside));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(CoverFiles, TheHeaderBackdropIsMadeOncePerKey)
{
    CoverHeaderBlur backdrops(dir.path() + "/backdrops");
    QImage white(300, 450, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString cover = dir.path() + "/white.png";
    white.save(cover);
    const auto url = awaitTask(backdrops.backdropFor(cover, "7#0#" + cover));
    ASSERT_TRUE(url);
    const QImage made(QUrl(*url).toLocalFile());
    EXPECT_EQ(made.width(), CoverHeaderBlur::kWidth);
    EXPECT_NEAR(made.pixelColor(60, 90).red(), 153, 4); // white under a 40 % black veil

    // The same key is not made again, even when the cover went away; junk makes none.
    QFile::remove(cover);
    EXPECT_EQ(awaitTask(backdrops.backdropFor(cover, "7#0#" + cover)), url);
    const QString junk = write("junk.png", "not a picture");
    EXPECT_EQ(awaitTask(backdrops.backdropFor(junk, "8#0#" + junk)), std::nullopt);
}

} // namespace
