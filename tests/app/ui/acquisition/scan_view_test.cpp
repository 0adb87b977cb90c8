// The scan screen's view offscreen over the real core: an invalid ISBN typed into the field opens
// the invalid dialog, whose way to the input dialog opens the add form; in batch mode a new and
// an owned ISBN fill the queue strip, the second through the existing-book dialog's add copy; the
// review sheet edits the queue and files it.

#include "app/ui/acquisition/scan_screen_fixture.h"
#include "app/ui/support/view_scene.h"

#include "services/translation_service.h"

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class ScanView : public ScanScreenTest
{
protected:
    void SetUp() override
    {
        ScanScreenTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
    }
    void TearDown() override
    {
        window_.reset();
        scene_.reset();
        routePage_.reset();
        ScanScreenTest::TearDown();
    }

    void show(QVariantMap args)
    {
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("ScanScreen");
        routePage_ = std::make_unique<RoutePage>(contents);
        routePage_->setController(screen(std::move(args)).release());
        QString error;
        window_ = scene_->showPage("ScanScreen", routePage_.get(),
                                   QUrl::fromLocalFile(path("Scene.qml")), error);
        ASSERT_TRUE(window_) << error.toStdString();
        QTest::qWait(100);
    }

    // The shown item with this name, in the page or in the overlay of dialogs, once it shows.
    QQuickItem* shown(const char* name, int waitMs = 3000) const
    {
        QQuickItem* item = nullptr;
        QTest::qWaitFor(
            [&] { return (item = ViewScene::findShown(window_->contentItem(), name)) != nullptr; },
            waitMs);
        return item;
    }
    // Whether the dialog with this name opens (within `waitMs`).
    bool opens(const char* name, int waitMs = 3000) const
    {
        QObject* dialog = window_->findChild<QObject*>(QLatin1String(name));
        return dialog &&
               QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, waitMs);
    }
    void type(const char* field, const QString& text)
    {
        QQuickItem* input = shown(field);
        ASSERT_NE(input, nullptr) << field;
        input->setProperty("text", text);
    }
    void click(const char* name)
    {
        QQuickItem* button = shown(name);
        ASSERT_NE(button, nullptr) << name;
        QMetaObject::invokeMethod(button, "clicked");
    }
    ScanScreenController* controller() const
    {
        return qobject_cast<ScanScreenController*>(routePage_->controller());
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_P(ScanView, AnInvalidIsbnOpensTheInvalidDialogAndTheInputDialogLeadsToTheAddForm)
{
    show({});
    type("isbnFieldInput", "9782070368229");
    click("searchIsbnButton");
    ASSERT_TRUE(opens("invalidIsbnDialog"));
    EXPECT_EQ(controller()->isbnText(), "9782070368229");

    click("invalidEnterIsbn");
    ASSERT_TRUE(opens("isbnInputDialog"));
    // Confirming an empty field keeps the dialog open.
    click("isbnInputConfirm");
    QTest::qWait(100);
    EXPECT_TRUE(opens("isbnInputDialog", 0));
    type("isbnInputFieldInput", "978-2-07-036822-8");
    click("isbnInputConfirm");
    QTRY_COMPARE(opened, QStringList({"/books/add"}));
    EXPECT_EQ(openedArgs.first(), QVariantMap({{"isbn", "978-2-07-036822-8"}}));
    EXPECT_FALSE(closed);
}

TEST_P(ScanView, BatchEntriesFillTheQueueStripThroughTheExistingBookDialog)
{
    awaitTask(TranslationService::loadTranslations());
    answerFound(kNewA, R"({"title":"Dune","authors":["Frank Herbert"]})");
    createBook("Owned", kOwned.toStdString());
    show({{"batch", true}, {"shelfId", "Attic"}, {"shelfName", "Attic"}});
    QQuickItem* chipLabel = shown("destinationLabel");
    ASSERT_NE(chipLabel, nullptr);
    EXPECT_EQ(chipLabel->property("text").toString(), "Attic");
    EXPECT_EQ(ViewScene::findShown(window_->contentItem(), "queueStrip"), nullptr);

    type("isbnFieldInput", kNewA);
    click("searchIsbnButton");
    ASSERT_NE(shown("queueEntry_0"), nullptr);
    QTRY_VERIFY(!controller()->processing());

    type("isbnFieldInput", kOwned);
    click("searchIsbnButton");
    ASSERT_TRUE(opens("existingBookDialog"));
    EXPECT_EQ(shown("existingBookTitle")->property("text").toString(), "Owned");
    click("addCopyButton");
    ASSERT_NE(shown("queueEntry_1"), nullptr);
    EXPECT_NE(shown("queueStrip"), nullptr);
    EXPECT_EQ(shown("scanBottomButton")->property("text").toString(),
              tr("batch_scan_save") + " (2)");
    EXPECT_EQ(shown("addedCount")->property("text").toString(), "2 books queued");

    // The strip's badge takes an entry out at once.
    QQuickItem* second = shown("queueEntry_1");
    for (QQuickItem* child : second->childItems()) {
        if (child->objectName() == QLatin1String("queueEntryRemove"))
            QMetaObject::invokeMethod(child, "clicked");
    }
    QTRY_COMPARE(controller()->queueLength(), 1);
    EXPECT_EQ(controller()->lastAddedTitle(), "Dune");
}

// The review sheet writes an entry back when the user steps on, drops the shown entry's edits
// when it is dismissed, and files the queue from its last entry.
TEST_P(ScanView, TheReviewSheetWritesBackOnStepsAndFilesFromTheLastEntry)
{
    answerFound(kNewA, R"({"title":"Dune","authors":["Frank Herbert"]})");
    answerFound(kNewB, R"({"title":"Emma","publication_year":"1815"})");
    show({{"batch", true}});
    for (const QString& isbn : {kNewA, kNewB}) {
        type("isbnFieldInput", isbn);
        click("searchIsbnButton");
        QTRY_VERIFY(!controller()->processing());
    }
    ASSERT_EQ(controller()->queueLength(), 2);

    click("reviewButton");
    ASSERT_TRUE(opens("reviewSheet"));
    EXPECT_EQ(shown("reviewPosition")->property("text").toString(), "1/2");
    EXPECT_EQ(shown("reviewAuthorInput")->property("text").toString(), "Frank Herbert");
    type("reviewTitleInput", "Dune Messiah");
    click("reviewNext");
    QTRY_COMPARE(shown("reviewPosition")->property("text").toString(), QString("2/2"));
    EXPECT_EQ(controller()->batch()[0].title, "Dune Messiah");
    EXPECT_EQ(shown("reviewYearInput")->property("text").toString(), "1815");

    // Dismissed: the shown entry keeps what it had.
    type("reviewTitleInput", "Persuasion");
    QObject* sheet = window_->findChild<QObject*>(QStringLiteral("reviewSheet"));
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!sheet->property("visible").toBool());
    EXPECT_EQ(controller()->batch()[1].title, "Emma");

    click("reviewButton");
    ASSERT_TRUE(opens("reviewSheet"));
    click("reviewNext");
    type("reviewYearInput", "1816");
    click("reviewSave");
    QTRY_VERIFY(closed);
    EXPECT_EQ(closedWith, QVariant(true));
    EXPECT_EQ(stored(kNewA).title(), "Dune Messiah");
    EXPECT_EQ(stored(kNewB).publicationYear(), std::optional<std::int64_t>(1816));
}

INSTANTIATE_TEST_SUITE_P(Core, ScanView, ::testing::Values(true), modeName);

} // namespace
