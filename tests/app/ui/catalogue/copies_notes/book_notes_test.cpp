// A book's notes through the real core: created first in the list, edited in place, deleted,
// the composer's trimming and page reading, the relative dates of the tiles, and dictation.

#include "app/support/recorded_microphone.h"
#include "app/ui/catalogue/forms/add_book_fixture.h"

#include "platform/speech/pocketsphinx_recognizer.h"
#include "platform/speech/speech_decoder.h"
#include "platform/speech/speech_recognizer.h"
#include "services/bridge/ffi_service.h"
#include "ui/catalogue/copies_notes/book_notes_page.h"
#include "ui/catalogue/copies_notes/book_notes_provider.h"
#include "ui/catalogue/copies_notes/book_notes_speech.h"

#include <QCoro/QCoroTimer>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

using BookNotes = AddBookTest;

TEST_P(BookNotes, CreatesEditsAndDeletesThroughTheCore)
{
    const auto id = *awaitTask(books->createBook({{"title", "Dune"}})).id();
    BookNoteProvider notes(FfiService::instance());
    // The provider learns its book from loadNotes, so a note added before that has nowhere to go
    // and is refused.
    EXPECT_FALSE(awaitTask(notes.addNote("before any load", ""))); // no book yet
    awaitTask(notes.loadNotes(id));
    EXPECT_FALSE(notes.isLoading());
    EXPECT_TRUE(notes.notes().isEmpty());

    // A text of blanks is refused even when the page is good.
    EXPECT_FALSE(awaitTask(notes.addNote("   ", "3")));
    // Both fields are trimmed: the text is stored as "first" and " 12 " reads as page 12.
    ASSERT_TRUE(awaitTask(notes.addNote("  first  ", " 12 ")));
    // A page that does not read does not hold the note back: "p12" saves it without a page.
    ASSERT_TRUE(awaitTask(notes.addNote("second", "p12")));
    ASSERT_EQ(notes.notes().size(), 2);
    // The newest note comes first, so "first" has moved to index 1.
    EXPECT_EQ(notes.notes().first().content(), "second");
    EXPECT_FALSE(notes.notes().first().page().has_value());
    EXPECT_EQ(notes.notes().at(1).content(), "first");
    EXPECT_EQ(notes.notes().at(1).page().value_or(0), 12);

    const std::int64_t firstId = notes.notes().at(1).id();
    EXPECT_FALSE(awaitTask(notes.editNote(firstId, "  ", "1"))); // emptied: unchanged
    // An empty page field clears the stored page, here 12, instead of leaving it alone.
    ASSERT_TRUE(awaitTask(notes.editNote(firstId, "first, revised", "")));
    EXPECT_EQ(notes.notes().at(1).content(), "first, revised");
    EXPECT_FALSE(notes.notes().at(1).page().has_value());

    ASSERT_TRUE(awaitTask(notes.deleteNote(notes.notes().first().id())));
    // Loading again shows that the deletion and the edit reached the core and not just the list in
    // memory.
    awaitTask(notes.loadNotes(id));
    ASSERT_EQ(notes.notes().size(), 1);
    EXPECT_EQ(notes.notes().first().content(), "first, revised");
}

// Two pages on the one shared list (a book's page, and another book's page opened above it):
// each shows only its own book's notes, and a note written on the page below goes to its book.
TEST_P(BookNotes, APageShowsAndWritesOnlyItsOwnBooksNotes)
{
    const auto dune = *awaitTask(books->createBook({{"title", "Dune"}})).id();
    const auto emma = *awaitTask(books->createBook({{"title", "Emma"}})).id();
    BookNoteProvider notes(FfiService::instance());
    SnackBarHost snacks;
    // Both pages get the same provider and differ only in their book id.
    const auto pageOf = [&](std::int64_t id) {
        return std::make_unique<BookNotesPage>(
            notes, id, false,
            new SpeechNoteButton(UnavailableSpeechRecognizer::instance(), snacks, [] {
                return AppLocale{"en", ""};
            }));
    };
    const auto below = pageOf(dune);
    const auto above = pageOf(emma);
    awaitTask(notes.loadNotes(dune));
    ASSERT_TRUE(awaitTask(below->addNote("on Dune", "")));
    EXPECT_EQ(below->count(), 1);

    // The shared list now holds Emma's notes, so the Dune page falls from one note to none until
    // the list is Dune's again.
    awaitTask(notes.loadNotes(emma));
    EXPECT_EQ(above->count(), 0);
    EXPECT_EQ(below->count(), 0) << "another book's notes are not shown as this book's";
    EXPECT_TRUE(below->sectionRows().isEmpty());

    // Written while the list still belongs to Emma. The core is asked for both books, since the
    // list alone could not show where the note went; the count of 2 shows that the write also gave
    // the list back to Dune.
    ASSERT_TRUE(awaitTask(below->addNote("more on Dune", "")));
    EXPECT_TRUE(awaitTask(FfiService::instance().getBookNotes(emma)).empty());
    EXPECT_EQ(awaitTask(FfiService::instance().getBookNotes(dune)).size(), 2u);
    EXPECT_EQ(below->count(), 2);

    // Coming back on top gives the list back to the page's book.
    awaitTask(notes.loadNotes(emma));
    below->resume();
    // resume() hands back nothing to wait for, so the count is polled for at most 200 times 10 ms,
    // or 2 s. The sleep is a coroutine, which keeps the event loop running so that the load can
    // finish.
    for (int i = 0; i < 200 && below->count() != 2; ++i)
        awaitTask([]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        }());
    EXPECT_EQ(below->count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, BookNotes, kBothModes, modeName);

TEST(BookNoteDates, RelativeTimesAndTheDateAfterThirtyDays)
{
    // A fixed time keeps the expected texts independent of the clock.
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0));
    const struct
    {
        // Negative means a time still to come, which also reads "now".
        qint64 secondsAgo;
        // The values sit on both sides of each change of unit, and units are rounded down: 3599 s
        // is 59 full minutes, 86399 s is 23 full hours, and an hour short of 30 days is still
        // "29d".
        const char* text;
    } cases[] = {{-30, "now"}, {59, "now"},    {60, "1min"},  {3599, "59min"},
                 {3600, "1h"}, {86399, "23h"}, {86400, "1d"}, {30 * 86400 - 3600, "29d"}};
    for (const auto& c : cases)
        EXPECT_EQ(BookNoteProvider::relativeDate(now.addSecs(-c.secondsAgo), now), c.text)
            << c.secondsAgo;
    // At exactly 30 days the text turns into a date with the day first: 17 December less 30 days
    // is 17 November.
    EXPECT_EQ(BookNoteProvider::relativeDate(now.addDays(-30), now), "17/11/2026");
    EXPECT_EQ(BookNoteProvider::relativeDate(std::nullopt, now), "");
    // The field is trimmed and must read as a number in full, so "12a" gives nothing. There is no
    // lower bound: -3 is accepted.
    EXPECT_EQ(BookNoteProvider::pageFrom(" -3 ").value_or(0), -3);
    EXPECT_FALSE(BookNoteProvider::pageFrom("12a").has_value());
}

} // namespace

namespace {

// A recogniser that answers what the test says and reports the phrases it is given.
class FakeRecognizer : public SpeechRecognizer
{
public:
    // Keeps the error callback so that the test can raise an error itself, and counts the calls to
    // show how often the button sets the engine up. The second callback is ignored.
    QCoro::Task<bool> initialize(std::function<void(QString)> onError,
                                 std::function<void(QString)>) override
    {
        ++initializations;
        error = std::move(onError);
        const bool answer = available;
        co_return answer;
    }
    // Hears nothing by itself: the test plays the engine by calling result with a final flag and
    // the words.
    void listen(QString localeId, std::function<void(bool, QString)> onResult) override
    {
        locales << localeId;
        result = std::move(onResult);
        active = true;
    }
    // Leaves the callbacks in place and delivers no last phrase.
    QCoro::Task<void> stop() override
    {
        active = false;
        co_return;
    }
    bool isListening() const override { return active; }

    bool available = true;
    bool active = false;
    int initializations = 0;
    QStringList locales;
    std::function<void(bool, QString)> result;
    std::function<void(QString)> error;
};

TEST(SpeechNote, FinalPhrasesAreJoinedAndTheLocaleIdFollowsTheSettings)
{
    // The id is language and country joined by an underscore. Without a country the language is
    // repeated in capitals, so plain "en" gives "en_EN" and not "en_US".
    const struct
    {
        AppLocale locale;
        const char* id;
    } ids[] = {{{"en", ""}, "en_EN"},
               {{"pt", "BR"}, "pt_BR"},
               {{"en", "US"}, "en_US"},
               {{"bg", ""}, "bg_BG"}};
    for (const auto& c : ids)
        EXPECT_EQ(SpeechNoteButton::localeId(c.locale), c.id);

    FakeRecognizer service;
    SnackBarHost snacks;
    AppLocale locale{"fr", ""};
    SpeechNoteButton button(service, snacks, [&] { return locale; });
    QStringList phrases;
    QObject::connect(&button, &SpeechNoteButton::recognised,
                     [&](const QString& words) { phrases << words; });
    awaitTask(button.toggleListening());
    EXPECT_TRUE(button.listening());
    EXPECT_EQ(service.locales, QStringList({"fr_FR"}));
    // Only the last of these three gets through: the first is not final and the second is final
    // but empty.
    service.result(false, "partial");
    service.result(true, "");
    service.result(true, "bonjour");
    EXPECT_EQ(phrases, QStringList({"bonjour"}));
    // A space is put in only where one is needed: not after an empty note, nor after one that
    // already ends in a space.
    EXPECT_EQ(SpeechNoteButton::joined("", "a"), "a");
    EXPECT_EQ(SpeechNoteButton::joined("x", "a"), "x a");
    EXPECT_EQ(SpeechNoteButton::joined("x ", "a"), "x a");

    // An error ends the listening state without a press, so the next press starts again and the
    // one after it stops.
    service.error("no match");
    EXPECT_FALSE(button.listening());
    awaitTask(button.toggleListening());
    awaitTask(button.toggleListening());
    EXPECT_FALSE(button.listening());
    // Three presses, but the engine was set up by the first one only.
    EXPECT_EQ(service.initializations, 1);
}

TEST(SpeechNote, WithoutAnEngineTheFirstPressDisablesTheButton)
{
    SnackBarHost snacks;
    SpeechNoteButton button(UnavailableSpeechRecognizer::instance(), snacks, [] {
        return AppLocale{"en", ""};
    });
    // The engine is first asked when the button is pressed, so until then the button cannot report
    // it missing.
    EXPECT_FALSE(button.unavailable()); // before the first press
    awaitTask(button.toggleListening());
    EXPECT_TRUE(button.unavailable());
    const QString text = TranslationService::translate(AppLocale{"en", ""}, "speech_not_available");
    EXPECT_EQ(snacks.message(), text);
    EXPECT_EQ(button.tooltip(), text);
}

} // namespace

namespace {

// The button over the real English recogniser, a recording standing in for the microphone.
TEST(SpeechNote, DictationAppendsTheRecordedWordsToTheNote)
{
    // Takes the language from a callback, the sound from a recording and the model from the
    // default folder, so the test needs no microphone.
    PocketSphinxRecognizer recognizer([] { return QStringLiteral("en"); },
                                      RecordedMicrophone::factory(VELLUMORA_SPEECH_SAMPLE),
                                      SpeechDecoder::defaultModelDir());
    SnackBarHost snacks;
    // Before the button: a button still listening when it goes stops the recogniser, which may
    // hand over a last phrase.
    QString note = QStringLiteral("Chapter 3:");
    SpeechNoteButton button(recognizer, snacks, [] { return AppLocale{"en", ""}; });
    QObject::connect(&button, &SpeechNoteButton::recognised,
                     [&](const QString& words) { note = SpeechNoteButton::joined(note, words); });

    awaitTask(button.toggleListening());
    EXPECT_FALSE(button.unavailable());
    EXPECT_TRUE(button.listening());
    // Decoding takes time, so this runs the event loop for up to 20 s and goes on as soon as a
    // phrase has changed the note.
    ASSERT_TRUE(QTest::qWaitFor([&] { return note != "Chapter 3:"; }, 20000));
    // The note ends in a colon, so joined() adds the space before the recorded words.
    EXPECT_EQ(note, "Chapter 3: go forward ten meters");
    awaitTask(button.toggleListening());
    EXPECT_FALSE(button.listening());
    EXPECT_FALSE(snacks.showing());
}

} // namespace
