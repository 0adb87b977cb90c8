// The cover element in the real scene: what it shows for an empty address, a file outside the
// covers folder and a file inside it.

#include "app/ui/frame/app_scene_fixture.h"

#include "ui/catalogue/covers/cover_image_item.h"
#include "utils/covers/cover_source.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Loads a small QML page with four covers into the running scene and checks their image status,
// fallback, decode width and taps. The fixture points CoverSource at its own temporary folder,
// which is static state, so TearDown clears it before the folder goes. The test starts the scene,
// writes one picture inside that folder and one outside, builds the page with the window's own
// engine and waits for the inside picture before it reads the other covers.
class CachedBookCoverScene : public AppScene
{
protected:
    void SetUp() override
    {
        AppScene::SetUp();
        store_->put(AuthService::kAuthToken, AuthService::newAutoLoginToken());
        CoverSource::setCoversFolder(covers_.path());
    }
    void TearDown() override
    {
        CoverSource::setCoversFolder({});
        AppScene::TearDown();
    }
    QTemporaryDir covers_;
};

TEST_F(CachedBookCoverScene, ShowsTheFallbackOrTheFileAsTheAddressAllows)
{
    // root_ supplies both the window and the QML engine below, so the scene has to be started
    // first.
    startRoot();
    const QString inside = covers_.filePath("7.png");
    QImage art(300, 450, QImage::Format_RGB32);
    art.fill(Qt::darkGreen);
    ASSERT_TRUE(art.save(inside));
    QTemporaryDir elsewhere;
    // Both pictures have the same name and content, so only the folder can explain a different
    // result.
    const QString outside = elsewhere.filePath("7.png");
    ASSERT_TRUE(art.save(outside));

    QQmlEngine* engine = qmlEngine(root_->window());
    ASSERT_NE(engine, nullptr);
    QQmlComponent component(engine);
    // The outside path replaces %1 and the inside path replaces both %2 marks, so insideCover and
    // lateCover share one address and differ in width.
    component.setData(QStringLiteral(R"(
        import QtQuick
        import Vellumora.Ui
        Item {
            objectName: "coverTestPage"
            z: 100
            width: 300; height: 150
            property int taps: 0
            CachedBookCover { objectName: "emptyCover"; width: 100; height: 150
                              onTap: function() { parent.taps += 1 } }
            CachedBookCover { objectName: "outsideCover"; x: 100; width: 100; height: 150
                              coverUrl: "%1" }
            CachedBookCover { objectName: "insideCover"; x: 200; width: 100; height: 150
                              coverUrl: "%2"; title: "Dune" }
            CachedBookCover { objectName: "lateCover"; y: 150; width: 0; height: 150
                              coverUrl: "%2" }
        })")
                          .arg(outside, inside)
                          .toUtf8(),
                      QUrl());
    // The page is owned here: setParentItem() only makes it visible in the window. It is deleted
    // when the test body ends, before TearDown closes the scene.
    std::unique_ptr<QObject> page(component.create());
    ASSERT_NE(page, nullptr) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(page.get());
    item->setParentItem(root_->window()->contentItem());

    auto image = [&](const char* cover) {
        return find(find(item, cover), "coverImage")->property("status").toInt();
    };
    using Status = CoverImageItem::Status;
    ASSERT_TRUE(waitUntil([&] { return image("insideCover") == int(Status::Ready); }));
    EXPECT_EQ(image("emptyCover"), int(Status::Null));
    EXPECT_EQ(image("outsideCover"), int(Status::Error)) << "a file outside the covers folder";
    EXPECT_NE(find(find(item, "emptyCover"), "coverFallback"), nullptr);
    EXPECT_NE(find(find(item, "outsideCover"), "coverFallback"), nullptr);
    EXPECT_EQ(find(find(item, "insideCover"), "coverFallback"), nullptr);
    // A cover laid out without a width first (a tile made over several frames) loads once it
    // has one.
    EXPECT_EQ(image("lateCover"), int(Status::Loading));
    find(item, "lateCover")->setWidth(100);
    EXPECT_TRUE(waitUntil([&] { return image("lateCover") == int(Status::Ready); }));
    const qreal ratio = root_->window()->effectiveDevicePixelRatio();
    // The width is in device pixels: 100 at a ratio of 1 and 150 at a ratio of 1.5.
    EXPECT_EQ(find(find(item, "insideCover"), "coverImage")->property("decodeWidth").toInt(),
              qRound(100 * ratio));

    // The page lies at the window's corner with z 100. Thus x 50 hits emptyCover, which has an
    // onTap, and x 150 hits outsideCover, which has none.
    QTest::mouseClick(root_->window(), Qt::LeftButton, {}, QPoint(50, 75));
    QTest::mouseClick(root_->window(), Qt::LeftButton, {}, QPoint(150, 75));
    EXPECT_EQ(item->property("taps").toInt(), 1) << "only the fallback given the action takes taps";
}

} // namespace
