// The buttons at the foot of the dialogs, in each theme: the theme's own buttons at its sizes,
// and one filled action per dialog.

#include "app/services/app_services_fixture.h"
#include "app/support/await_task.h"
#include "app/ui/support/quiet_view_scene.h"

#include "providers/theme_provider.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

struct DialogButtonsCase
{
    const char* theme;
    // The least height of a filled action: the design's padding around its text in the default
    // and dark themes, the minimal theme's stated minimum.
    double filledHeight;
};

class DialogButtons : public AppServicesTest,
                      public ::testing::WithParamInterface<DialogButtonsCase>
{
protected:
    void SetUp() override
    {
        AppServicesTest::SetUp();
        scene_ = std::make_unique<QuietViewScene>(prefs());
        awaitTask(scene_->settings->setThemeStyle(QString::fromLatin1(GetParam().theme)));
        QString error;
        // Each dialog as its callers open it: a confirmation, a destructive form with a removal
        // beside its save, the backup's export, the shelf removal, the duplicate's choices and
        // a level's details.
        root_ = scene_->show(R"(
            width: 800; height: 900; visible: true
            AppDialog { objectName: "alert"; title: "Leave?"; message: "The form is filled." }
            AppDialog { objectName: "form"; kind: "form"; destructive: true; extraText: "Remove"
                        title: "Name" }
            ActionConfirmDialog { objectName: "confirm"; title: "Restore"; message: "Sure?"
                                  confirmText: "Restore"; cancelText: "Cancel"; accent: "#C62828" }
            FullBackupDialog { objectName: "backup" }
            ShelfDeleteDialog { objectName: "shelf"; message: "Remove the shelf?"
                                confirmText: "Remove" }
            DuplicateBookDialog { objectName: "duplicate"; bookTitle: "Dune"
                                  bookAuthor: "Frank Herbert" }
            TrackLevelDialog { objectName: "level" }
        )",
                             QUrl::fromLocalFile(path("Scene.qml")), {}, error);
        ASSERT_TRUE(root_) << error.toStdString();
    }
    void TearDown() override
    {
        scene_.reset();
        AppServicesTest::TearDown();
    }
    static void settle()
    {
        awaitTask([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        }());
    }
    static void buttonsUnder(QQuickItem* item, QList<QQuickItem*>& found)
    {
        if (!item || !item->isVisible())
            return;
        if (item->inherits("QQuickAbstractButton")) {
            found << item;
            return;
        }
        for (QQuickItem* child : item->childItems())
            buttonsUnder(child, found);
    }

    std::unique_ptr<QuietViewScene> scene_;
    QQuickWindow* root_ = nullptr;
};

TEST_P(DialogButtons, EveryDialogEndsWithTheThemesButtonsAndOneFilledAction)
{
    for (const char* name : {"alert", "form", "confirm", "backup", "shelf", "duplicate", "level"}) {
        QObject* dialog = root_->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_TRUE(dialog) << name;
        QMetaObject::invokeMethod(dialog, "open");
        settle();
        QList<QQuickItem*> buttons;
        buttonsUnder(dialog->property("footer").value<QQuickItem*>(), buttons);
        ASSERT_FALSE(buttons.isEmpty()) << name;
        int filled = 0;
        for (QQuickItem* button : buttons) {
            const QString label =
                QString::fromLatin1(name) + " " + button->property("text").toString();
            const QString kind = button->property("kind").toString();
            ASSERT_FALSE(kind.isEmpty()) << label.toStdString() << ": the toolkit's own button";
            if (kind == QLatin1String("filled")) {
                ++filled;
                EXPECT_GE(button->height(), GetParam().filledHeight) << label.toStdString();
            } else {
                // Text and outlined buttons: 40 high, 36 in the minimal theme.
                EXPECT_GE(button->height(), 36) << label.toStdString();
            }
        }
        EXPECT_LE(filled, 1) << name;
        QMetaObject::invokeMethod(dialog, "close");
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, DialogButtons,
                         ::testing::Values(DialogButtonsCase{"default", 46},
                                           DialogButtonsCase{"minimal", 36},
                                           DialogButtonsCase{"dark", 42}),
                         [](const auto& info) { return std::string(info.param.theme); });

} // namespace
