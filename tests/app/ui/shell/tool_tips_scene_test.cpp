// The tool tips of the interface's controls (PlainToolTip) follow the pointer: shown while it is
// on their control and gone once it is not, however it left: moved off, a list scrolled the
// control from under it, the control hidden, a press.
#include "app/services/app_services_fixture.h"
#include "app/ui/support/quiet_view_scene.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class ToolTips : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        scene_ = std::make_unique<QuietViewScene>(prefs());
        QString error;
        // Rows of buttons 40 high in a list, and a button beside it; each names itself in its
        // tip.
        window_ = scene_->show(R"(
            width: 400; height: 300; visible: true
            property alias list: list
            property alias single: single
            ListView {
                id: list
                width: 200; height: 300
                model: 30
                delegate: Button {
                    required property int index
                    objectName: "row" + index
                    width: 200; height: 40
                    hoverEnabled: true
                    text: "Row " + index
                    PlainToolTip { text: "Row " + parent.index }
                }
            }
            Button {
                id: single
                x: 260; y: 10; width: 100; height: 40
                hoverEnabled: true
                text: "Single"
                PlainToolTip { text: "Single" }
            }
        )",
                               QUrl::fromLocalFile(path("Scene.qml")), {}, error);
        ASSERT_TRUE(window_) << error.toStdString();
    }
    void TearDown() override
    {
        scene_.reset();
        AppServicesTest::TearDown();
    }

    static void wait(int ms)
    {
        awaitTask([ms]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        }());
    }

    // The texts of the tips shown now, once their fades are over.
    QStringList shownTips()
    {
        wait(700);
        QStringList shown;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QObject* own : item->children())
                if (own->inherits("QQuickToolTip") && own->property("visible").toBool())
                    shown << own->property("text").toString();
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(window_->contentItem());
        return shown;
    }

    QQuickItem* part(const char* name) const
    {
        return window_->property(name).value<QQuickItem*>();
    }

    std::unique_ptr<QuietViewScene> scene_;
    QQuickWindow* window_ = nullptr;
};

TEST_F(ToolTips, ATipGoesWhenThePointerIsNoLongerOnItsControl)
{
    QTest::mouseMove(window_, QPoint(50, 20));
    EXPECT_EQ(shownTips(), QStringList{"Row 0"});

    // The list moves under the still pointer: the row it left loses its tip, the row now under
    // the pointer shows its own.
    part("list")->setProperty("contentY", 200);
    EXPECT_EQ(shownTips(), QStringList{"Row 5"});

    QTest::mouseMove(window_, QPoint(230, 150)); // between the list and the button
    EXPECT_EQ(shownTips(), QStringList());

    QTest::mouseMove(window_, QPoint(300, 30));
    EXPECT_EQ(shownTips(), QStringList{"Single"});
    part("single")->setVisible(false);
    EXPECT_EQ(shownTips(), QStringList()) << "a hidden control keeps no tip";
    part("single")->setVisible(true);
    QTest::mouseMove(window_, QPoint(310, 30));
    ASSERT_EQ(shownTips(), QStringList{"Single"});
    QTest::mousePress(window_, Qt::LeftButton, {}, QPoint(310, 30));
    EXPECT_EQ(shownTips(), QStringList()) << "a press is no hover";
    QTest::mouseRelease(window_, Qt::LeftButton, {}, QPoint(310, 30));
}

} // namespace
