/*
 * Drives a BottomSheet and an AppDialog from C++ by invoking their QML methods, then checks what
 * their finished handlers received. Both handlers append to one list on the scene's root, and
 * SetUp builds a new scene for each test, so the list starts empty. The tests let the scene settle
 * after every open, finish, submit and close before they read anything.
 */
#include "app/services/app_services_fixture.h"
#include "app/ui/support/quiet_view_scene.h"

#include "providers/theme_provider.h"
#include "ui/frame/texts.h"
#include "ui/theme/theme.h"

#include <QCoro/QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// The shared sheet and dialog in a window of their own, offscreen: each records the value it ended
// with (`ended`, a list, so that "no value" shows as undefined).
class SharedElements : public AppServicesTest
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        scene_ = std::make_unique<QuietViewScene>(prefs());
        QString error;
        root_ = scene_->show(R"(
            width: 400; height: 600; visible: true
            property var ended: []
            property alias sheet: sheet
            property alias dialog: dialog
            BottomSheet {
                id: sheet
                Item { width: 10; height: 80 }
                onFinished: value => ended = ended.concat([value])
            }
            AppDialog {
                id: dialog
                kind: "form"
                maximumLength: 30
                onFinished: value => ended = ended.concat([value])
            }
        )",
                             QUrl::fromLocalFile(path("Scene.qml")), {}, error);
        ASSERT_TRUE(root_) << error.toStdString();
    }
    void TearDown() override
    {
        // The scene was built on the base fixture's preferences, so it goes before the base is
        // torn down.
        scene_.reset();
        AppServicesTest::TearDown();
    }
    // A name the root does not have gives null, since an invalid QVariant converts to a null
    // pointer.
    QObject* part(const char* name) const { return root_->property(name).value<QObject*>(); }
    QVariantList ended() const { return root_->property("ended").toList(); }
    static void settle()
    {
        awaitTask([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        }());
    }

    std::unique_ptr<QuietViewScene> scene_;
    QQuickWindow* root_ = nullptr;
};

TEST_F(SharedElements, ASheetEndsWithItsValueOrWithNoneWhenClosedOtherwise)
{
    QObject* sheet = part("sheet");
    QMetaObject::invokeMethod(sheet, "open");
    settle();
    // QML functions take their untyped parameters as QVariant, so the text is wrapped twice for
    // invokeMethod to find a match.
    QMetaObject::invokeMethod(sheet, "finish", Q_ARG(QVariant, QVariant(QStringLiteral("/help"))));
    settle();
    QMetaObject::invokeMethod(sheet, "open");
    settle();
    QMetaObject::invokeMethod(sheet, "close"); // Esc, the scrim and the handle close this way
    settle();
    ASSERT_EQ(ended().size(), 2);
    EXPECT_EQ(ended()[0].toString(), "/help");
    // An undefined from QML arrives as an invalid QVariant, which keeps "no value" apart from an
    // empty text.
    EXPECT_FALSE(ended()[1].isValid()) << "a second opening starts without the last value";
}

TEST_F(SharedElements, AFormDialogRefusesABlankTextAndEndsWithTheTrimmedOne)
{
    QObject* dialog = part("dialog");
    QMetaObject::invokeMethod(dialog, "open");
    settle();
    dialog->setProperty("fieldText", "   ");
    QMetaObject::invokeMethod(dialog, "submit");
    settle();
    EXPECT_TRUE(dialog->property("opened").toBool()) << "blanks keep the dialog open";
    EXPECT_TRUE(ended().isEmpty());

    dialog->setProperty("fieldText", QStringLiteral("  Attic  "));
    QMetaObject::invokeMethod(dialog, "submit");
    settle();
    EXPECT_FALSE(dialog->property("opened").toBool());
    // A size of 1 also shows that the refused blank text added nothing.
    ASSERT_EQ(ended().size(), 1);
    EXPECT_EQ(ended()[0].toString(), "Attic");

    // The length limit holds for typed text.
    dialog->setProperty("fieldText", QString(40, QLatin1Char('x')));
    // The scene sets maximumLength to 30, so 40 characters set at once read back as 30, with no
    // submit needed.
    EXPECT_EQ(dialog->property("fieldText").toString().size(), 30);
}

} // namespace
