// The notes views offscreen over the real core: the details page's section with its newest
// notes and the way to all of them, the notes screen's tiles that ask before a note goes, and
// the dictation button of a machine without a speech engine.

#include "app/support/wait_until.h"
#include "app/ui/catalogue/details/book_details_fixture.h"
#include "app/ui/support/view_scene.h"

#include "platform/speech/speech_recognizer.h"
#include "services/bridge/ffi_service.h"
#include "services/translation_service.h"
#include "ui/catalogue/copies_notes/book_notes_page.h"
#include "ui/frame/routing/route_page.h"

#include <QCoro/QCoroTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Shows a real screen in a window and lets a test look at it from three sides: the items drawn,
// the shared provider notes_ and the notes stored in the core. A test may also change notes_
// directly, as another screen on the same list would.
class BookNotesView : public BookDetailsTest
{
protected:
    void SetUp() override
    {
        BookDetailsTest::SetUp();
        // The scene needs the settings that the base SetUp makes, and the provider needs its core.
        scene_ = std::make_unique<ViewScene>(*settings);
        notes_ = std::make_unique<BookNoteProvider>(FfiService::instance());
    }
    void TearDown() override
    {
        // The order follows who uses whom: the window runs on the scene's engine and shows the
        // route page, whose controller works on notes_. Each goes before what it relies on, and
        // the base fixture's core goes last.
        window_.reset();
        scene_.reset();
        routePage_.reset();
        notes_.reset();
        BookDetailsTest::TearDown();
    }

    // A book with `count` notes, "note 1" written first.
    std::int64_t bookWithNotes(const QString& title, int count)
    {
        const auto id = *awaitTask(books->createBook({{"title", title.toStdString()}})).id();
        // Written straight to the core, so notes_ knows nothing of them until a page loads the
        // book. The page is ten times the number: "note 1" is on page 10.
        for (int i = 1; i <= count; ++i)
            awaitTask(FfiService::instance().createBookNote(id, QStringLiteral("note %1").arg(i),
                                                            std::optional<std::int64_t>(i * 10)));
        return id;
    }
    // The page comes back as a plain pointer for the caller to hand on, to show() or to a details
    // controller. Its navigation is logged in opened as the location, a space and the book's
    // title.
    BookNotesPage* notesPage(std::int64_t bookId)
    {
        auto* speech = new SpeechNoteButton(UnavailableSpeechRecognizer::instance(), *snackBars,
                                            [this] { return settings->locale(); });
        return new BookNotesPage(
            *notes_, bookId, true, speech, [this](QString location, QVariant extra) {
                opened.append(location + " " + extra.toMap().value("bookTitle").toString());
            });
    }

    // The screen in a window of its own, its controller owned by its page as the router does.
    void show(const QString& screen, QObject* controller)
    {
        RoutePage::Contents contents;
        contents.screen = screen;
        routePage_ = std::make_unique<RoutePage>(contents);
        routePage_->setController(controller);
        // The page belongs to routePage_, so the QML engine must never delete it as well.
        QQmlEngine::setObjectOwnership(routePage_.get(), QQmlEngine::CppOwnership);
        QQmlComponent component(scene_->engine());
        // The screen's name takes the place of %1 and so has to be a type that the imports
        // provide.
        component.setData(QStringLiteral(R"(
            import QtQuick
            import QtQuick.Controls
            import Vellumora.Ui
            ApplicationWindow {
                width: 800; height: 1400; visible: true
                property RoutePage routePage
                %1 { anchors.fill: parent; page: routePage }
            }
        )")
                              .arg(screen)
                              .toUtf8(),
                          QUrl::fromLocalFile(path("Scene.qml")));
        // The cast gives null both when the scene fails to build and when its root is not a
        // window; the error string then tells what went wrong.
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window_) << component.errorString().toStdString();
        // As the page stack does: the view first, then its page.
        window_->setProperty("routePage", QVariant::fromValue(routePage_.get()));
    }
    static void settle(int ms = 100) { vellumora::testing::pauseFor(ms); }
    // Checks before each pause and once more at the end, so it returns as soon as the condition
    // holds and gives up after 50 times 100 ms, about 5 s.
    bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 50 && !done(); ++i)
            settle();
        return done();
    }
    static void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& match,
                        QList<QQuickItem*>& out)
    {
        // A hidden item ends the search in its whole branch, so an item inside a closed view does
        // not count as shown.
        if (!item || !item->isVisible())
            return;
        if (match(item))
            out.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child, match, out);
    }
    // The shown items with this name, in the page or over it.
    QList<QQuickItem*> shownAll(const QString& name) const
    {
        QList<QQuickItem*> out;
        // Starts at the window's root item, which also carries the overlay, so open dialogs are
        // found as well.
        collect(
            window_->contentItem(), [&](QQuickItem* item) { return item->objectName() == name; },
            out);
        return out;
    }
    QQuickItem* shown(const QString& name) const
    {
        const QList<QQuickItem*> all = shownAll(name);
        // Null means that nothing visible has the name, which the tests use to wait for a dialog
        // or a button to go.
        return all.isEmpty() ? nullptr : all.first();
    }
    // The texts of the shown note tiles, top to bottom.
    QStringList tileTexts() const
    {
        QList<QQuickItem*> tiles;
        collect(
            window_->contentItem(),
            [](QQuickItem* item) { return item->objectName().startsWith("noteTile_"); }, tiles);
        // The order of child items need not match their place on the screen, so the tiles are
        // sorted by their height in the scene.
        std::sort(tiles.begin(), tiles.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList texts;
        for (QQuickItem* tile : tiles)
            texts << tile->property("note").toMap().value("content").toString();
        return texts;
    }
    static void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        // Raises the item's clicked signal by name instead of sending a mouse event. It works for
        // tiles and buttons alike, but does not show that a user could reach the item.
        QMetaObject::invokeMethod(item, "clicked");
    }
    // A swipe of the tile towards the start, as far as it goes.
    static void swipeAway(QQuickItem* tile)
    {
        // The helper returns an error text, which is empty when the swipe worked.
        const QString error = ViewScene::swipeTowardsStart(tile);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // Asks the core and not notes_, to tell what is stored from what is merely shown.
    QStringList storedNotes(std::int64_t bookId)
    {
        QStringList texts;
        for (const auto& note : awaitTask(FfiService::instance().getBookNotes(bookId)))
            texts << QString::fromStdString(note.content);
        return texts;
    }

    std::unique_ptr<BookNoteProvider> notes_;
    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<RoutePage> routePage_;
    std::unique_ptr<QQuickWindow> window_;
    QStringList opened;
};

TEST_P(BookNotesView, TheDetailsPageShowsTheFiveNewestNotesAndTheWayToAll)
{
    // One note more than the section shows, so "note 1" is left out and the button to all notes
    // appears.
    const auto id = bookWithNotes("Kindred", 6);
    page = std::make_unique<BookDetailsController>(deps(), id, std::nullopt);
    page->setNotes(notesPage(id));
    // The route page takes the controller over, so page has to let go of it or it would be deleted
    // twice.
    show("BookDetailsScreen", page.release());

    ASSERT_TRUE(waitFor([&] { return tileTexts().size() == 5; }))
        << tileTexts().join(", ").toStdString();
    EXPECT_EQ(tileTexts(), QStringList({"note 6", "note 5", "note 4", "note 3", "note 2"}));
    click(shown("viewAllNotesButton"));
    EXPECT_EQ(opened, QStringList({QStringLiteral("/books/%1/notes Kindred").arg(id)}));

    // A note written here goes on top at once and the composer empties.
    QQuickItem* field = shown("noteField");
    ASSERT_NE(field, nullptr);
    field->setProperty("text", "  read the epilogue again ");
    // Not a number, so the note is saved without a page, and the field is emptied all the same.
    shown("notePageField")->setProperty("text", "x");
    click(shown("sendNoteButton"));
    ASSERT_TRUE(waitFor([&] { return tileTexts().value(0) == "read the epilogue again"; }));
    EXPECT_EQ(field->property("text").toString(), QString());
    EXPECT_EQ(shown("notePageField")->property("text").toString(), QString());
    // The section stays at five: the new note on top pushes "note 2" out of view.
    EXPECT_EQ(tileTexts().size(), 5);

    // Changes made elsewhere (the notes screen shares the list) show here; with exactly five
    // notes there is nothing more to view.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(awaitTask(notes_->deleteNote(notes_->notes().constLast().id())));
    // There were seven notes, and the last in the list is the oldest, so the loop removed "note 1"
    // and "note 2". That leaves five, which all fit in the section.
    ASSERT_TRUE(waitFor([&] { return !shown("viewAllNotesButton"); }));
    EXPECT_EQ(tileTexts(),
              QStringList({"read the epilogue again", "note 6", "note 5", "note 4", "note 3"}));
}

TEST_P(BookNotesView, ASwipedNoteGoesOnlyWhenTheUserConfirms)
{
    const auto id = bookWithNotes("Solaris", 2);
    show("BookNotesScreen", notesPage(id));
    ASSERT_TRUE(waitFor([&] { return tileTexts().size() == 2; }));

    swipeAway(shown(QStringLiteral("noteTile_%1").arg(notes_->notes().first().id())));
    ASSERT_TRUE(waitFor([&] { return shown("dialogConfirm") != nullptr; }))
        << "a completed swipe must ask first";
    // While the question is open nothing has been deleted yet.
    EXPECT_EQ(storedNotes(id).size(), 2);
    click(shown("dialogCancel"));
    ASSERT_TRUE(waitFor([&] { return !shown("dialogConfirm"); }));
    // The dialog being gone does not mean that the tile is back, so it gets time to slide home
    // before its position is read.
    settle(300);
    QQuickItem* first = shown(QStringLiteral("noteTile_%1").arg(notes_->notes().first().id()));
    EXPECT_EQ(ViewScene::swipePosition(first), 0) << "a declined swipe puts the tile back";
    EXPECT_EQ(storedNotes(id), QStringList({"note 2", "note 1"}));
    EXPECT_EQ(tileTexts(), QStringList({"note 2", "note 1"}));

    // The same note is swiped again, which shows that a declined swipe leaves the tile usable.
    swipeAway(shown(QStringLiteral("noteTile_%1").arg(notes_->notes().first().id())));
    ASSERT_TRUE(waitFor([&] { return shown("dialogConfirm") != nullptr; }));
    click(shown("dialogConfirm"));
    // The newest note, "note 2", was the one swiped, so "note 1" is left on the screen and in the
    // core.
    ASSERT_TRUE(waitFor([&] { return tileTexts() == QStringList({"note 1"}); }))
        << tileTexts().join(", ").toStdString();
    EXPECT_EQ(storedNotes(id), QStringList({"note 1"}));

    // A tap edits: the dialog starts from the note, an emptied page is sent as none.
    click(shown(QStringLiteral("noteTile_%1").arg(notes_->notes().first().id())));
    ASSERT_TRUE(waitFor([&] { return shown("editNoteText") != nullptr; }));
    EXPECT_EQ(shown("editNoteText")->property("text").toString(), QString("note 1"));
    // Page 10 is what bookWithNotes gave the first note.
    EXPECT_EQ(shown("editNotePage")->property("text").toString(), QString("10"));
    shown("editNoteText")->setProperty("text", " note one ");
    shown("editNotePage")->setProperty("text", "");
    click(shown("editNoteSave"));
    ASSERT_TRUE(waitFor([&] { return tileTexts() == QStringList({"note one"}); }));
    // An emptied page field removes the page and does not keep the old 10; the text loses its
    // outer blanks on the way.
    EXPECT_FALSE(notes_->notes().first().page().has_value());
    EXPECT_EQ(storedNotes(id), QStringList({"note one"}));
}

TEST_P(BookNotesView, WithoutASpeechEngineTheDictationButtonTurnsDisabledAfterTheFirstPress)
{
    // A book without notes is enough, as the composer with its button is shown for an empty list
    // too.
    const auto id = bookWithNotes("Orlando", 0);
    show("BookNotesScreen", notesPage(id));
    ASSERT_TRUE(waitFor([&] { return shown("dictateButton") != nullptr; }));
    QQuickItem* button = shown("dictateButton");
    EXPECT_TRUE(button->isEnabled()) << "never unavailable before the first press";

    click(button);
    // The press is handled in a task of its own, so the button may still be enabled right after
    // the click.
    ASSERT_TRUE(waitFor([&] { return !button->isEnabled(); }));
    const QString text = TranslationService::translate(settings->locale(), "speech_not_available");
    // Comparing the whole list also shows that the message came once and that nothing else was
    // reported.
    EXPECT_EQ(messages, QStringList({"info: " + text}));
    // The tool tip's text, which the button's accessible name repeats.
    QQmlExpression tooltip(qmlContext(button), button, "Accessible.name");
    EXPECT_EQ(tooltip.evaluate().toString(), text);
}

// The views run in one client mode only, unlike the notes and copies tests, which run in both.
INSTANTIATE_TEST_SUITE_P(Core, BookNotesView, ::testing::Values(true), modeName);

} // namespace
