// The edit form and the copies screen drawn offscreen over the real core: what the form opens
// with, the green outline of the fields a look-up filled, and the copy sheet's price.

#include "app/support/wait_until.h"
#include "app/ui/catalogue/forms/edit_book_fixture.h"
#include "app/ui/support/view_scene.h"

#include "ui/catalogue/copies_notes/book_copies_controller.h"
#include "ui/catalogue/covers/view_image_file_picker.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class EditAndCopiesView : public EditBookTest
{
protected:
    void SetUp() override
    {
        EditBookTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
    }
    void TearDown() override
    {
        window_.reset();
        scene_.reset();
        routePage_.reset();
        EditBookTest::TearDown();
    }

    // Shows the screen with the controller, owned by its page as the router does it.
    void show(const char* screen, QObject* controller)
    {
        RoutePage::Contents contents;
        contents.screen = QString::fromLatin1(screen);
        routePage_ = std::make_unique<RoutePage>(contents);
        routePage_->setController(controller);
        QString error;
        window_ = scene_->showPage(screen, routePage_.get(), QUrl::fromLocalFile(path("Scene.qml")),
                                   error);
        ASSERT_TRUE(window_) << error.toStdString();
        settle();
    }
    static void settle(int ms = 200) { vellumora::testing::pauseFor(ms); }
    bool waitFor(const std::function<bool()>& ready)
    {
        for (int i = 0; i < 50 && !ready(); ++i)
            settle(100);
        return ready();
    }
    // The shown item with this name, in the page or in the overlay of sheets and dialogs.
    QQuickItem* shown(const QString& name) const
    {
        return ViewScene::findShown(window_->contentItem(), name.toUtf8().constData());
    }
    // Whether a shown item displays exactly this text.
    bool showsText(const QString& text) const { return hasText(window_->contentItem(), text); }
    static bool hasText(QQuickItem* item, const QString& text)
    {
        if (!item || !item->isVisible())
            return false;
        if (item->property("text").toString() == text)
            return true;
        for (QQuickItem* child : item->childItems())
            if (hasText(child, text))
                return true;
        return false;
    }
    void type(const char* field, const QString& text)
    {
        QQuickItem* input = shown(QString::fromLatin1(field) + "Input");
        ASSERT_NE(input, nullptr) << field;
        input->setProperty("text", text);
    }
    void click(const char* name)
    {
        QQuickItem* button = shown(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QMetaObject::invokeMethod(button, "clicked");
        settle();
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_P(EditAndCopiesView, TheFormShowsTheAuthorsAsChipsTheDateAsReadAndTheFilledFields)
{
    const auto id =
        bookWith({{"title", "Kindred"}, {"author", "A, B,C"}, {"reading_status", "reading"}});
    awaitTask(books->updateBook(id, {{"started_reading_at", "2024-03-05T00:00:00.000"}}));
    auto* form = edit(id).release();
    show("EditBookScreen", form);

    for (const char* chip : {"authorChip_A", "authorChip_B", "authorChip_C"})
        EXPECT_NE(shown(chip), nullptr) << chip;
    ASSERT_NE(shown("startedDateFieldInput"), nullptr);
    EXPECT_EQ(shown("startedDateFieldInput")->property("text").toString(), "05/03/2024");
    EXPECT_EQ(shown("finishedDateField"), nullptr);
    // The catalogue gave the new book a copy: its availability shows, once loaded.
    EXPECT_TRUE(waitFor([&] { return shown("availabilityChips") != nullptr; }));
    // Tapping the selected status clears it, and the date section goes.
    form->toggleStatus("reading");
    EXPECT_TRUE(waitFor([&] { return shown("startedDateField") == nullptr; }));
    form->toggleStatus("reading");

    // A look-up fills the empty publisher, outlined with its check mark, and not the title.
    answer("9782070368228", R"({"title":"T","authors":["Ana"],"publisher":"Gallimard"})");
    type("isbnField", "978-2-07-036822-8");
    ASSERT_TRUE(waitFor([&] { return shown("publisherFieldFilled") != nullptr; }));
    EXPECT_EQ(shown("publisherFieldInput")->property("text").toString(), "Gallimard");
    EXPECT_EQ(shown("titleFieldFilled"), nullptr);
    EXPECT_EQ(shown("titleFieldInput")->property("text").toString(), "Kindred");
}

TEST_P(EditAndCopiesView, TheCopySheetStaysOpenOnAGroupedPriceAndTheListShowsTwoDecimals)
{
    awaitTask(settings->setCommerceEnabled(true));
    const auto id = bookWith({{"title", "Dune"}});
    for (const Copy& c : awaitTask(copies->getBookCopies(id)))
        awaitTask(copies->deleteCopy(*c.id()));
    auto* screen = new BookCopiesController(*copies, *settings, snacks, id, "Dune");
    screen->start();
    show("BookCopiesScreen", screen);
    ASSERT_TRUE(waitFor([&] { return shown("copiesEmpty") != nullptr; }));

    click("addCopyFab");
    ASSERT_NE(shown("copySheetContent"), nullptr);
    type("copyPriceField", "1,234.5");
    click("saveCopyButton");
    EXPECT_NE(shown("copySheetContent"), nullptr) << "a grouped price must keep the sheet open";
    EXPECT_TRUE(awaitTask(copies->getBookCopies(id)).isEmpty());

    type("copyPriceField", "12,5");
    click("saveCopyButton");
    const QString line = "12.50 " + settings->currency();
    ASSERT_TRUE(waitFor([&] { return shown("copySheetContent") == nullptr && showsText(line); }));
    EXPECT_TRUE(showsText(tr("copy_label") + " #1"));
}

// The form's "Choose" asks its view for a picture file: the view once dismissed the question, so
// the button did nothing.
TEST_P(EditAndCopiesView, TheFormsPictureQuestionOpensThePickerAndGetsItsFile)
{
    auto* form = edit(bookWith({{"title", "Kindred"}})).release();
    // Only the view answers here.
    QObject::disconnect(form->prompts(), &ViewPrompts::requested, nullptr, nullptr);
    show("EditBookScreen", form);
    ViewImageFilePicker files(*form->prompts());
    QCoro::Task<std::optional<QString>> choosing = files.pickImageFile();
    auto* picker = window_->findChild<QObject*>(QStringLiteral("coverFilePicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(form->prompts()->open().size(), 1) << "the question was dismissed";
    const QString picture = path("cover.png");
    QMetaObject::invokeMethod(picker, "picked", Q_ARG(QUrl, QUrl::fromLocalFile(picture)));
    EXPECT_EQ(awaitTask(std::move(choosing)), std::optional<QString>(picture));
}

INSTANTIATE_TEST_SUITE_P(Core, EditAndCopiesView, ::testing::Values(true), modeName);

} // namespace
