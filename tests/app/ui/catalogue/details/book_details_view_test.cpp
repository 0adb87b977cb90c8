// The book details view offscreen over the real core: it shows the book, and a tap on the status
// chip opens the status sheet whose row stores the new status.

#include "app/support/wait_until.h"
#include "app/ui/catalogue/details/book_details_fixture.h"
#include "app/ui/support/view_scene.h"
#include "app/ui/theme/quiet_settings_link.h"

#include "services/translation_service.h"
#include "ui/frame/routing/route_page.h"
#include "ui/frame/texts.h"
#include "ui/theme/theme.h"

#include <QCoro/QCoroTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class BookDetailsView : public BookDetailsTest
{
protected:
    void SetUp() override
    {
        BookDetailsTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
    }
    void TearDown() override
    {
        window_.reset();
        scene_.reset();
        routePage_.reset();
        BookDetailsTest::TearDown();
    }

    void show()
    {
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("BookDetailsScreen");
        routePage_ = std::make_unique<RoutePage>(contents);
        // The page owns its controller, as the router's pages do.
        routePage_->setController(page.release());
        QString error;
        window_ = scene_->showPage("BookDetailsScreen", routePage_.get(),
                                   QUrl::fromLocalFile(path("Scene.qml")), error);
        ASSERT_TRUE(window_) << error.toStdString();
        settle();
    }
    static void settle(int ms = 300) { vellumora::testing::pauseFor(ms); }
    // The shown item with this name, in the page or in the overlay of sheets and dialogs.
    QQuickItem* shown(const char* name) const
    {
        return ViewScene::findShown(window_->contentItem(), name);
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_P(BookDetailsView, TheStatusChipOpensTheSheetThatStoresTheStatus)
{
    const auto id = awaitTask(api->createBook({{"title", "Kindred"},
                                               {"author", "Octavia E. Butler"},
                                               {"reading_status", "reading"}}))
                        .data["id"]
                        .get<std::int64_t>();
    page = std::make_unique<BookDetailsController>(deps(), id, std::nullopt);
    show();
    for (int i = 0; i < 50 && !shown("bookTitle"); ++i)
        settle(100);
    QQuickItem* title = shown("bookTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), QString("Kindred"));
    ASSERT_NE(shown("deleteBookButton"), nullptr);
    EXPECT_TRUE(shown("deleteBookButton")->property("enabled").toBool());

    QQuickItem* chip = shown("statusChip");
    ASSERT_NE(chip, nullptr);
    QMetaObject::invokeMethod(chip, "clicked");
    settle();
    QQuickItem* row = shown("sheetEntry_to_read");
    ASSERT_NE(row, nullptr) << "the status sheet did not open";
    QMetaObject::invokeMethod(row, "clicked");
    for (int i = 0; i < 50 && stored(id).readingStatus() != QString("to_read"); ++i)
        settle(100);
    EXPECT_EQ(stored(id).readingStatus(), QString("to_read"));
    EXPECT_EQ(messages.last(), QString("info: status_updated"));
}

// The stars are one slider whose name says the rating in the interface language.
TEST_P(BookDetailsView, TheStarsSayTheRatingInTheInterfaceLanguage)
{
    awaitTask(TranslationService::loadTranslations());
    const auto id =
        awaitTask(api->createBook({{"title", "Kindred"}})).data["id"].get<std::int64_t>();
    page = std::make_unique<BookDetailsController>(deps(), id, std::nullopt);
    BookDetailsController* details = page.get();
    show();
    awaitTask(details->updateRating(7));
    ASSERT_TRUE(waitUntil([&] { return shown("starRating") != nullptr; }));
    QQuickItem* stars = shown("starRating");
    QQmlExpression name(qmlContext(stars), stars, "Accessible.name");
    const auto says = [&](const QString& text) {
        return waitUntil([&] { return name.evaluate().toString() == text; });
    };
    EXPECT_TRUE(says("Rating: 3.5 out of 5")) << name.evaluate().toString().toStdString();
    awaitTask(settings->setLocale(AppLocale{"fr", ""}));
    EXPECT_TRUE(says("Note\u202F: 3,5 sur 5")) << name.evaluate().toString().toStdString();
}

// At a phone's width in French (the longest action labels) every action stays inside the
// page's margins: the two small text buttons go onto two lines rather than push the page wider.
TEST_P(BookDetailsView, TheActionsStayInsideThePageAtAPhonesWidth)
{
    awaitTask(TranslationService::loadTranslations());
    awaitTask(settings->setLocale(AppLocale{"fr", ""}));
    const auto id = awaitTask(api->createBook({{"title", "Kindred"}, {"isbn", "9780807083697"}}))
                        .data["id"]
                        .get<std::int64_t>();
    page = std::make_unique<BookDetailsController>(deps(), id, std::nullopt);
    show();
    window_->resize(400, 800);
    ASSERT_TRUE(waitUntil([&] { return shown("refreshMetadataButton") != nullptr; }));
    settle();
    for (const char* name : {"bookTitle", "editBookButton", "manageCopiesButton",
                             "refreshMetadataButton", "deleteBookButton"}) {
        QQuickItem* item = shown(name);
        ASSERT_NE(item, nullptr) << name;
        const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_GE(place.left(), 23.5) << name;
        EXPECT_LE(place.right(), 400 - 23.5) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Core, BookDetailsView, ::testing::Values(true), modeName);

} // namespace
