// The page of another library drawn offscreen over 10,000 stored books: each view, the typed
// search, the detail sheet and its borrow button, and the outside texts shown as plain text; and
// the recently-added strip above a smaller catalogue.

#include "peer_library_fixture.h"

#include "app/ui/support/view_scene.h"
#include "providers/carousel_selection.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Draws another library's page in an offscreen window and checks what a reader would see and
// press. show() stores a catalogue for a peer whose own server answers 503, builds the page over
// that stored copy and waits until all its books are in the model. From then on the page belongs
// to the route page, so the tests reach it through controller(), and find drawn items with shown()
// and open sheets with popup(). Times in the strip's books count back from the fixture's clock, so
// the order in the strip does not depend on the day of the run.
class PeerLibraryScene : public PeerLibraryTest
{
protected:
    // The window shows the route page, and the scene was built on the fixture's settings, so they
    // go in that order and before the base class resets the settings. The base's own page pointer
    // is already empty here once show() has released it.
    void TearDown() override
    {
        window.reset();
        routePage.reset();
        scene.reset();
        PeerLibraryTest::TearDown();
    }

    // Must run before controller() is used, since that reads routePage. A failed ASSERT in here
    // ends only show(), not the calling test; shown() then answers null if there is no window, so
    // the caller's first ASSERT_NE stops it.
    void show(PeerLibraryController::RequestBook requestBook,
              nlohmann::ordered_json stock = books(10000))
    {
        // Taken now because the list is moved into the request below; counting it afterwards would
        // not give the number of books stored.
        const int count = int(stock.size());
        // The library is away: its stored copy is what the page shows.
        StandInLibrary away([](std::optional<int>, httplib::Response& res) { res.status = 503; });
        const QString url = away.url();
        // The same name and address go to the saved peer and to the page's arguments. The name
        // carries tags so that a title drawn as rich text would be noticed.
        const auto peer = savePeerAt(url, QStringLiteral("<b>Bold</b> Books"));
        const HttpResponse stored =
            awaitTask(server.post(QStringLiteral("/api/peers/%1/cache_books").arg(peer),
                                  nlohmann::ordered_json{{"books", std::move(stock)}}));
        ASSERT_EQ(stored.statusCode, 200);
        makePage({.peerId = peer, .name = QStringLiteral("<b>Bold</b> Books"), .url = url},
                 [&](PeerLibraryController::Deps& deps) { deps.requestBook = requestBook; });
        scene = std::make_unique<ViewScene>(*settings);
        RoutePage::Contents contents;
        contents.screen = QStringLiteral("PeerBookListScreen");
        routePage = std::make_unique<RoutePage>(contents);
        // Ownership leaves the fixture here, so page is null from now on. Helpers of the base
        // class that read page, such as rowOf() or shownTitles(), must not be called after show().
        routePage->setController(page.release());
        QString error;
        window = scene->showPage("PeerBookListScreen", routePage.get(),
                                 QUrl::fromLocalFile(path("Scene.qml")), error);
        ASSERT_TRUE(window) << error.toStdString();
        // Waits for the full number of books, not just a first batch, so a test can count on every
        // row being in the model.
        ASSERT_TRUE(waitFor([&] { return controller()->books()->count() == count; }, 20000));
        // A filled model does not mean its items are drawn yet; this gives the event loop time to
        // make them.
        QTest::qWait(150);
    }
    // Ids start at 1 while titles follow the index: entry 0 is the title with tags, and entry 999
    // has id 1000, title "Book 999" and ISBN 9780000000999. Each book has an ISBN, which the
    // borrow test relies on when it reads one without checking.
    static nlohmann::ordered_json books(int count)
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"id", i + 1},
                            {"title", i == 0 ? "<i>Marked</i> up" : "Book " + std::to_string(i)},
                            {"author", "Author " + std::to_string(i % 97)},
                            {"isbn", std::to_string(9780000000000LL + i)}});
        return list;
    }
    // Twelve books a month old but one being read for five days and one added two days ago.
    nlohmann::ordered_json stripBooks() const
    {
        // Dates are counted from clockStart, the base of the page's clock, and not from the
        // machine's time.
        const auto iso = [this](int daysAgo) {
            return clockStart.addDays(-daysAgo).toString(Qt::ISODate).toStdString();
        };
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int i = 0; i < 12; ++i)
            list.push_back({{"id", i + 1},
                            {"title", "Shelved " + std::to_string(i)},
                            {"isbn", std::to_string(9781000000000LL + i)},
                            {"added_at", iso(30 + i)}});
        // Entry 4 keeps its added date of 34 days ago, so only its reading state can bring it to
        // the front. Its id is 5, which is the number in the cover path.
        list[4]["title"] = "Being read";
        list[4]["reading_status"] = "reading";
        list[4]["started_reading_at"] = iso(5);
        list[4]["cover_url"] = "/api/books/5/cover";
        list[7]["title"] = "Fresh";
        list[7]["added_at"] = iso(2);
        return list;
    }
    PeerLibraryController* controller() const
    {
        return qobject_cast<PeerLibraryController*>(routePage->controller());
    }
    // Searches only below the window's content item, and gives null when show() did not get as far
    // as a window. What is inside a sheet is searched from the sheet's own content instead.
    QQuickItem* shown(const char* name) const
    {
        return window ? ViewScene::findShown(window->contentItem(), name) : nullptr;
    }
    QObject* popup(const char* name) const
    {
        // Several objects may carry the name, and a closed sheet can still exist, so only one
        // whose opened property is true counts. Null therefore means that no such sheet is open.
        for (QObject* o : window->findChildren<QObject*>(QString::fromLatin1(name)))
            if (o->property("opened").toBool())
                return o;
        return nullptr;
    }

    std::unique_ptr<ViewScene> scene;
    std::unique_ptr<RoutePage> routePage;
    std::unique_ptr<QQuickWindow> window;
};

// Runs each scene test once, with the parameter true.
INSTANTIATE_TEST_SUITE_P(Bridge, PeerLibraryScene, ::testing::Values(true));

} // namespace

TEST_P(PeerLibraryScene, EachViewShowsTheBooksAndOutsideTextStaysPlain)
{
    show({});
    ASSERT_NE(shown("peerLibraryScreen"), nullptr);
    ASSERT_NE(shown("peerStalenessBar"), nullptr);
    EXPECT_EQ(shown("peerLibraryTitle")->property("text").toString(), "<b>Bold</b> Books");
    // The text property gives back the tags whichever way the item draws them, so only the format
    // shows that they appear as written.
    EXPECT_EQ(shown("peerLibraryTitle")->property("textFormat").toInt(), Qt::PlainText);
    struct Case
    {
        const char* mode;
        const char* view;
        const char* item;
    };
    for (const Case c : {Case{"coverGrid", "bookCoverGrid", "bookTile"},
                         Case{"shelf", "bookshelfRows", "bookshelfRows"},
                         Case{"list", "peerBookRows", "peerBookRow"}}) {
        SCOPED_TRACE(c.mode);
        // Steps through the views until the wanted one comes up. A mode name that cycleView() does
        // not reach would keep this loop running for good.
        while (controller()->viewMode() != QLatin1String(c.mode))
            controller()->cycleView();
        QTest::qWait(150);
        QQuickItem* view = shown(c.view);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(ViewScene::findShown(view, c.item), nullptr);
        // Only what is on screen is made.
        if (const QVariant count = view->property("count"); count.isValid()) {
            // Checked just for views that have a count property; for the others the item found
            // above is the proof that something is drawn.
            EXPECT_GT(count.toInt(), 0);
        }
    }
    // Relies on the list being the last case above, so that its rows are still on screen. The
    // first of them is entry 0 of books(), the one with tags in its title.
    QQuickItem* firstTitle = shown("peerBookRowTitle");
    ASSERT_NE(firstTitle, nullptr);
    EXPECT_EQ(firstTitle->property("text").toString(), "<i>Marked</i> up");
    EXPECT_EQ(firstTitle->property("textFormat").toInt(), Qt::PlainText);
}

TEST_P(PeerLibraryScene, TypedSearchNarrowsTheListAndTheSheetAsksToBorrow)
{
    QStringList asked;
    // Stands in for the borrow request: it notes the ISBN and title it was given and answers at
    // once. The list it writes to is declared before the page is shown and lasts for the whole
    // test.
    show([&](QString, QString isbn, QString title) -> QCoro::Task<ApiResponse> {
        asked << isbn + " " + title;
        co_return ApiResponse::withData(200, {}, {{"status", "pending"}});
    });
    QMetaObject::invokeMethod(shown("peerLibrarySearchToggle"), "clicked");
    QTest::qWait(50);
    QQuickItem* field = shown("peerLibrarySearchField");
    ASSERT_NE(field, nullptr);
    // Setting the property does not count as typing, so textEdited, which announces a user's edit,
    // has to be raised by hand.
    field->setProperty("text", QStringLiteral("Book 999"));
    QMetaObject::invokeMethod(field, "textEdited");
    ASSERT_TRUE(waitFor([&] { return controller()->books()->count() == 11; }))
        << controller()->books()->count(); // Book 999 and Book 9990 … 9999

    const QString first =
        controller()->books()->index(0).data(PeerBookListModel::TitleRole).toString();
    // Row 0 of the narrowed list is not position 0 of the whole catalogue; positionAt() leads from
    // the one to the other. Reading title and ISBN here avoids assuming which of the eleven
    // matches comes first.
    const QString firstIsbn =
        *controller()->session().books().book(controller()->books()->positionAt(0))->isbn();
    controller()->openBook(0);
    ASSERT_TRUE(waitFor([&] { return popup("peerBookSheet") != nullptr; }));
    QObject* sheet = popup("peerBookSheet");
    QQuickItem* content =
        qobject_cast<QQuickItem*>(sheet->property("contentItem").value<QObject*>());
    QQuickItem* title = ViewScene::findShown(content, "peerBookSheetTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), first);
    QQuickItem* borrow = ViewScene::findShown(content, "peerBookSheetBorrow");
    ASSERT_NE(borrow, nullptr);
    EXPECT_TRUE(borrow->property("enabled").toBool());
    QMetaObject::invokeMethod(borrow, "clicked");
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, QStringList{firstIsbn + " " + first});
    // A request that went through closes the sheet; the message is read after that.
    EXPECT_TRUE(waitFor([&] { return popup("peerBookSheet") == nullptr; }));
    EXPECT_EQ(snacks.last(), "success: borrow_request_sent");
}

TEST_P(PeerLibraryScene, TheStripLeadsWithThePeersReadingBookAndKeepsToItsOwnFlags)
{
    show({}, stripBooks());
    ASSERT_TRUE(waitFor([&] { return shown("recentlyAddedCarousel") != nullptr; }));
    RecentlyAddedCarouselController* strip = controller()->carousel();
    QStringList titles;
    for (const QVariant& cover : strip->covers())
        titles << cover.toMap().value("title").toString();
    ASSERT_EQ(titles.size(), 12);
    // The book being read comes first although it was added 34 days ago, then the one added 2 days
    // ago, then the newest of the rest at 30 days.
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"Being read", "Fresh", "Shelved 0"}));
    // A book without a cover gets its own generated one, not the same hue as every other.
    QSet<double> seeds;
    for (const QVariant& cover : strip->covers())
        seeds.insert(cover.toMap().value("seed").toDouble());
    EXPECT_GT(seeds.size(), 1);
    // The peer's own cover path goes through the proxy, as the tiles below fetch it.
    EXPECT_TRUE(strip->covers()[0]
                    .toMap()
                    .value("coverUrl")
                    .toString()
                    .startsWith("/api/peers/cover-proxy?peer_url="))
        << strip->covers()[0].toMap().value("coverUrl").toString().toStdString();
    // The search narrows the list below, not the strip.
    controller()->toggleSearch();
    controller()->editSearch(QStringLiteral("Shelved 1"));
    // Three titles contain the typed text: Shelved 1, 10 and 11. The strip still has to hold all
    // twelve.
    ASSERT_TRUE(waitFor([&] { return controller()->books()->count() < 12; }));
    EXPECT_EQ(strip->count(), 12);

    // A tap opens that book's sheet, as the page's own tiles do.
    strip->openCover(0);
    // "Being read" does not match the search still in force, yet its sheet opens, so a cover does
    // not depend on the rows left below.
    ASSERT_TRUE(waitFor([&] { return popup("peerBookSheet") != nullptr; }));
    QQuickItem* content = qobject_cast<QQuickItem*>(
        popup("peerBookSheet")->property("contentItem").value<QObject*>());
    QQuickItem* title = ViewScene::findShown(content, "peerBookSheetTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), "Being read");
    QMetaObject::invokeMethod(popup("peerBookSheet"), "close");
    ASSERT_TRUE(waitFor([&] { return popup("peerBookSheet") == nullptr; }));

    // The own library's strip, over books of its own.
    RecentlyAddedCarouselController own(RecentlyAddedCarouselController::Scope::OwnLib,
                                        {.settings = *settings,
                                         .snackBars = snackBars,
                                         .translate = [](const QString& k) { return k; }});
    QList<Book> ownBooks;
    for (const auto& item : stripBooks())
        ownBooks.append(Book::fromJson(item));
    // The choice is made for the moment clockStart, the same base the dates of these books were
    // counted from.
    own.setBooks(ownBooks, CarouselSelection::select(ownBooks, clockStart));
    ASSERT_TRUE(own.shown());

    // Folding here leaves the own library's strip open.
    QMetaObject::invokeMethod(shown("carouselCollapse"), "clicked");
    ASSERT_TRUE(waitFor([&] { return shown("collapsed") != nullptr; }));
    // Both strips were given the same settings object, so this pair of checks tells whether each
    // scope keeps a flag of its own.
    EXPECT_TRUE(strip->collapsed());
    EXPECT_FALSE(own.collapsed());

    // A long press hides it here only, with an undo that brings it back.
    strip->dismiss();
    ASSERT_TRUE(waitFor([&] { return shown("recentlyAddedCarousel") == nullptr; }));
    EXPECT_EQ(snacks.last(), "info: carousel_hidden_snackbar");
    EXPECT_TRUE(own.shown());
    // Runs the action of the message just shown, which is the undo.
    snackBars.runAction();
    EXPECT_TRUE(waitFor([&] { return shown("recentlyAddedCarousel") != nullptr; }));
}
