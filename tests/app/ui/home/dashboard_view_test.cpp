// The home screen's views offscreen over the real core: the dashboard's welcome view and its
// counters at a phone's and a desktop's width, the backup reminder that only its buttons close,
// and the recently-added strip in both forms with its long press and its undo.

#include "app/support/wait_until.h"
#include "app/ui/home/dashboard_fixture.h"
#include "app/ui/support/view_scene.h"

#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/route_page.h"
#include "ui/home/dashboard/recently_added_carousel_controller.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

class DashboardView : public DashboardTest
{
protected:
    void SetUp() override
    {
        DashboardTest::SetUp();
        scene_ = std::make_unique<ViewScene>(*settings);
    }
    void TearDown() override
    {
        window_.reset();
        routePage_.reset();
        scene_.reset();
        DashboardTest::TearDown();
    }

    // The dashboard as the router shows it, in a window `width` wide, once its load ended.
    DashboardController* showDashboard(int width)
    {
        window_.reset();
        routePage_.reset();
        auto* shownController = new DashboardController(deps(), 0);
        QString error;
        ViewScene::ShownScreen screen = scene_->showScreen(
            "DashboardScreen", shownController, QUrl::fromLocalFile(path("Dashboard.qml")), error);
        routePage_ = std::move(screen.page);
        window_ = std::move(screen.window);
        if (!window_) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        window_->resize(width, 800);
        waitUntil([shownController] { return !shownController->loading(); });
        pauseFor(150);
        return shownController;
    }
    QQuickItem* shown(const char* name, QQuickItem* from = nullptr) const
    {
        return ViewScene::findShown(from ? from : window_->contentItem(), name);
    }
    QRectF placeOf(QQuickItem* item) const
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    QString counterValue(const char* card) const
    {
        QQuickItem* value = shown("counterValue", shown(card));
        return value ? value->property("text").toString() : QStringLiteral("<none>");
    }
    void click(const char* name)
    {
        QQuickItem* item = shown(name);
        ASSERT_NE(item, nullptr) << name;
        QMetaObject::invokeMethod(item, "clicked");
        pauseFor(50);
    }
    void tapAt(QQuickItem* item, int holdMs = 0)
    {
        const QPoint centre = placeOf(item).center().toPoint();
        QTest::mousePress(window_.get(), Qt::LeftButton, {}, centre);
        pauseFor(holdMs);
        QTest::mouseRelease(window_.get(), Qt::LeftButton, {}, centre);
        pauseFor(100);
    }

    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
};

INSTANTIATE_TEST_SUITE_P(Bridge, DashboardView, ::testing::Values(true), modeName);

TEST_P(DashboardView, AnEmptyLibraryIsWelcomedAtAPhonesAndADesktopsWidth)
{
    for (const int width : {380, 1280}) {
        pushed.clear();
        ASSERT_TRUE(showDashboard(width));
        EXPECT_TRUE(shown("dashboardWelcome")) << width;
        EXPECT_FALSE(shown("dashboardContent")) << width;
        QQuickItem* scan = shown("dashboardScanFirst");
        ASSERT_TRUE(scan) << width;
        const QRectF place = placeOf(scan);
        EXPECT_GE(place.left(), 16) << width;
        EXPECT_LE(place.right(), width - 16) << width;
        EXPECT_LE(place.width(), 420) << width;
        click("dashboardScanFirst");
        EXPECT_EQ(pushed, QStringList{"/scan"}) << width;
    }
}

TEST_P(DashboardView, TheCountersShowTheirFiguresTwoAndOneOnAPhone)
{
    awaitTask(settings->setCanBorrowBooks(false));
    book({{"title", "Kindred"}, {"reading_status", "reading"}});
    book({{"title", "Solaris"}});
    DashboardController* c = showDashboard(380);
    ASSERT_TRUE(c);
    QQuickItem* books = shown("counter_my_books");
    QQuickItem* lent = shown("counter_dashboard_lent");
    QQuickItem* people = shown("counter_contacts");
    ASSERT_TRUE(books && lent && people);
    EXPECT_FALSE(shown("counter_dashboard_borrowed"));
    EXPECT_EQ(placeOf(books).top(), placeOf(lent).top());
    EXPECT_GT(placeOf(people).top(), placeOf(books).bottom());
    EXPECT_NEAR(placeOf(people).width(), placeOf(lent).right() - placeOf(books).left(), 1);
    EXPECT_EQ(counterValue("counter_my_books"), "2");
    EXPECT_TRUE(shown("dashboardStrip_reading"));

    // A reload brings its figures into the cards already shown.
    book({{"title", "Beloved"}});
    c->refresh();
    waitUntil([c] { return !c->loading(); });
    pauseFor(100);
    EXPECT_EQ(counterValue("counter_my_books"), "3");

    // A desktop: one row, the content at most 900 wide.
    ASSERT_TRUE(showDashboard(1280));
    books = shown("counter_my_books");
    people = shown("counter_contacts");
    ASSERT_TRUE(books && people);
    EXPECT_EQ(placeOf(books).top(), placeOf(people).top());
    EXPECT_LE(placeOf(people).right() - placeOf(books).left(), 900.5);
    EXPECT_EQ(counterValue("counter_my_books"), "3");
}

// A cover whose author stands at its top (most printed covers) is not hidden by the status
// badge of the reading strip: the cover is shown below the badge, and the generated texts too.
TEST_P(DashboardView, TheReadingStripsBadgeLiesOverNoCoverText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cover = dir.filePath("dune.png");
    QImage picture(200, 300, QImage::Format_RGB32);
    picture.fill(QColor(0xd0, 0x90, 0x50));
    ASSERT_TRUE(picture.save(cover));
    book({{"title", "Dune"},
          {"author", "Frank Herbert"},
          {"reading_status", "reading"},
          {"cover_url", cover.toStdString()}});
    book({{"title", "The Remains of the Day"},
          {"author", "Kazuo Ishiguro"},
          {"reading_status", "reading"}});
    ASSERT_TRUE(showDashboard(1280));
    QQuickItem* strip = shown("dashboardStrip_reading");
    ASSERT_TRUE(strip);
    // Each card: its badge, and below it the real cover or else the generated texts.
    int cards = 0;
    for (QQuickItem* card : strip->property("contentItem").value<QQuickItem*>()->childItems()) {
        QQuickItem* badge = shown("compactStatusBadge", card);
        if (!badge)
            continue;
        ++cards;
        QQuickItem* below = shown("compactCover", card);
        if (!below)
            below = shown("generatedCoverText", card);
        ASSERT_TRUE(below);
        EXPECT_GE(placeOf(below).top(), placeOf(badge).bottom())
            << card->property("title").toString().toStdString();
    }
    EXPECT_EQ(cards, 2);
}

TEST_P(DashboardView, TheBackupReminderClosesOnlyThroughItsButtons)
{
    reminderDue = true;
    book({{"title", "Kindred"}});
    ASSERT_TRUE(showDashboard(380));
    waitUntil([this] { return shown("backupReminderExport") != nullptr; });
    ASSERT_TRUE(shown("backupReminderExport"));
    QQuickItem* later = shown("backupReminderLater");
    ASSERT_TRUE(later);
    // Both buttons inside a phone's width, however long their texts.
    EXPECT_LE(placeOf(later).right(), 380);
    EXPECT_GE(placeOf(later).left(), 0);

    // Neither a click beside it nor Escape closes it, and nothing is acknowledged.
    QTest::mouseClick(window_.get(), Qt::LeftButton, {}, QPoint(5, 795));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    pauseFor(200);
    EXPECT_TRUE(shown("backupReminderExport"));
    EXPECT_TRUE(calls.isEmpty());

    click("backupReminderExport");
    waitUntil([this] { return calls.size() == 2 && !shown("backupReminderExport"); });
    EXPECT_EQ(calls, (QStringList{"acknowledge", "export"}));
    EXPECT_FALSE(shown("backupReminderExport"));
}

// Five books, one being read: the strip shows (a reading book outweighs a short list).
QList<Book> carouselViewBooks()
{
    const QDateTime now = QDateTime::currentDateTime();
    QList<Book> books;
    for (int n = 1; n <= 5; ++n) {
        Book::Fields f;
        f.id = n;
        f.title = QStringLiteral("Book %1").arg(n);
        f.addedAt = now.addDays(-10 * n);
        if (n == 3) {
            f.readingStatus = QStringLiteral("reading");
            f.startedReadingAt = now.addDays(-4);
        }
        books << Book(std::move(f));
    }
    return books;
}

TEST_P(DashboardView, TheStripFoldsHidesOnALongPressAndComesBackWithTheUndo)
{
    SnackBarHost snackBars;
    RecentlyAddedCarouselController carousel(
        RecentlyAddedCarouselController::Scope::OwnLib,
        RecentlyAddedCarouselController::Deps{.settings = *settings,
                                              .snackBars = snackBars,
                                              .translate = [](const QString& k) { return k; }});
    const QList<Book> books = carouselViewBooks();
    carousel.setBooks(books, CarouselSelection::select(books, QDateTime::currentDateTime()));
    QQmlEngine::setObjectOwnership(&carousel, QQmlEngine::CppOwnership);
    QQmlComponent component(scene_->engine());
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        import Vellumora.Ui
        ApplicationWindow {
            width: 800; height: 400; visible: true
            property RecentlyAddedCarouselController shown
            RecentlyAddedCarousel {
                anchors { left: parent.left; right: parent.right; top: parent.top }
                carousel: shown
            }
        })",
                      QUrl::fromLocalFile(path("Carousel.qml")));
    window_.reset(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{"shown", QVariant::fromValue(&carousel)}})));
    ASSERT_TRUE(window_) << component.errorString().toStdString();
    pauseFor(100);
    ASSERT_TRUE(shown("expanded"));
    EXPECT_FALSE(shown("collapsed"));

    // A tap on the chevron folds it to one line; a tap on the line unfolds it.
    click("carouselCollapse");
    waitUntil([this] { return shown("collapsed") != nullptr; });
    EXPECT_TRUE(settings->carouselCollapsedOwnLib());
    EXPECT_FALSE(shown("expanded"));
    tapAt(shown("collapsed"));
    EXPECT_TRUE(shown("expanded"));
    EXPECT_FALSE(settings->carouselCollapsedOwnLib());

    // Press and hold on the folded line: gone, stored, with an undo that stays.
    click("carouselCollapse");
    waitUntil([this] { return shown("collapsed") != nullptr; });
    tapAt(shown("collapsed"), 900);
    waitUntil([this] { return !shown("recentlyAddedCarousel"); });
    EXPECT_FALSE(shown("recentlyAddedCarousel"));
    EXPECT_EQ(prefs().getBool(QStringLiteral("carousel_hidden_own_lib")), true);
    EXPECT_EQ(snackBars.message(), QStringLiteral("carousel_hidden_snackbar"));
    EXPECT_TRUE(snackBars.persistent());
    EXPECT_TRUE(settings->carouselCollapsedOwnLib()) << "a hold is not a tap";

    // The undo brings it back as it was left.
    snackBars.runAction();
    waitUntil([this] { return shown("recentlyAddedCarousel") != nullptr; });
    EXPECT_TRUE(shown("collapsed"));
    EXPECT_FALSE(settings->carouselHiddenOwnLib());
    window_.reset();
}

} // namespace
