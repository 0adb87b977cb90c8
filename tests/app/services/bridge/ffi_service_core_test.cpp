// The facade through the real core and its C ABI, on a fresh database per test.

#include "ffi_service_fixture.h"
#include "protocol/calls/book_calls.h"
#include "services/catalogue/catalogue_thread.h"
#include "src/native/api/core_system.h"
#include "src/native/call_each.h"

#include <QThread>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;
using protocol::CoreBook;

namespace {

// `subjects` is the JSON array as text, the form the core stores, for example ["Fiction >
// Fantasy"]. Fields not set here keep the record's defaults, so a test that reads them back sees
// what creation made of them.
CoreBook newBook(const std::string& title, std::optional<std::string> subjects = std::nullopt)
{
    CoreBook b;
    b.title = title;
    b.owned = true;
    b.subjects = std::move(subjects);
    return b;
}

// Keeps the list order, which the ordering tests rely on.
QStringList titles(const QList<Book>& books)
{
    QStringList out;
    for (const Book& b : books)
        out.append(b.title());
    return out;
}

} // namespace

TEST_F(FfiCoreTest, BookCreateReadUpdateDelete)
{
    CoreBook draft = newBook("Dune");
    draft.author = "Frank Herbert";
    draft.digitalFormats = std::vector<std::string>{"epub"};
    const CoreBook created = awaitTask(ffi.createBook(draft));
    // Must stop the test here, as the id is dereferenced below.
    ASSERT_TRUE(created.id.has_value());
    EXPECT_EQ(created.title, "Dune");
    const std::int64_t id = *created.id;

    Book read = awaitTask(ffi.getBook(id));
    EXPECT_EQ(read.id(), id);
    EXPECT_EQ(read.author(), "Frank Herbert");
    // The draft set no reading status; this is the value a new book ends up with.
    EXPECT_EQ(read.readingStatus(), "to_read");
    EXPECT_EQ(read.digitalFormats(), QStringList{"epub"});
    EXPECT_EQ(awaitTask(ffi.countBooks()), 1);

    // A whole-record replace: the id travels as the argument and inside the record.
    CoreBook changed = created;
    changed.title = "Dune (revised)";
    changed.readingStatus = "reading";
    // In a whole-record replace an absent field clears the stored one. It does not mean "leave
    // unchanged", which the read below confirms by finding no author.
    changed.author.reset();
    const CoreBook stored = awaitTask(ffi.updateBook(id, changed));
    EXPECT_EQ(stored.id, created.id);
    EXPECT_EQ(stored.title, "Dune (revised)");
    read = awaitTask(ffi.getBook(id));
    EXPECT_EQ(read.title(), "Dune (revised)");
    EXPECT_EQ(read.readingStatus(), "reading");
    EXPECT_EQ(read.author(), std::nullopt);

    awaitTask(ffi.deleteBook(id));
    EXPECT_EQ(awaitTask(ffi.countBooks()), 0);
    EXPECT_TRUE(awaitTask(ffi.getBooks()).isEmpty()); // an empty catalogue is no failure
    // This check gives the count above its weight: countBooks falls back to 0 on failure, the same
    // number as an emptied catalogue, and only the log line would tell the two apart.
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(FfiCoreTest, UnknownBookIdReachesTheCallerAsTheCoresOwnText)
{
    try {
        awaitTask(ffi.getBook(999));
        FAIL() << "an unknown id gave a book";
    } catch (const native::CoreErrorReply& e) {
        EXPECT_STREQ(e.what(), "Book 999 not found");
    }
    // Compared before the calls below, because a failing deleteBook writes an "FFI" line of its
    // own.
    EXPECT_EQ(log.startingWith("FFI "), QStringList{"FFI getBook error: Book 999 not found"});
    EXPECT_THROW(awaitTask(ffi.deleteBook(999)), native::CoreErrorReply);
    EXPECT_THROW(awaitTask(ffi.updateBook(999, newBook("Ghost"))), native::CoreErrorReply);
}

TEST_F(FfiCoreTest, AnIdTooWideForTheWireFailsInsteadOfHittingAnotherBook)
{
    const std::int64_t id = *awaitTask(ffi.createBook(newBook("Emma"))).id;
    // With id 1 this is 4294967297, whose low 32 bits are 1 again. A silent cut would therefore
    // delete Emma.
    const std::int64_t wide = (std::int64_t{1} << 32) + id; // would be cut to `id` on the wire
    EXPECT_THROW(awaitTask(ffi.deleteBook(wide)), std::out_of_range);
    EXPECT_EQ(log.startingWith("FFI deleteBook error: ").size(), 1);
    // The book is still there, so the failed delete did not reach it through a shortened id.
    EXPECT_EQ(awaitTask(ffi.getBook(id)).title(), "Emma");
    // A fall-back method answers its fallback for the same reason.
    EXPECT_TRUE(awaitTask(ffi.getBookNotes(wide)).empty());
}

TEST_F(FfiCoreTest, BookListFiltersByExactTitleAndByShelfName)
{
    // The shelves exist before the books, and the child is tied to its parent by id, while the
    // books name their shelf by text, as a path from the top.
    const Tag fiction = awaitTask(ffi.createTag("Fiction"));
    const Tag fantasy = awaitTask(ffi.createTag("Fantasy", fiction.id()));
    awaitTask(ffi.createBook(newBook("Dune", R"(["Fiction"])")));
    awaitTask(ffi.createBook(newBook("Dune Messiah")));
    awaitTask(ffi.createBook(newBook("The Hobbit", R"(["Fiction > Fantasy"])")));

    EXPECT_EQ(titles(awaitTask(ffi.getBooks())).size(), 3);
    EXPECT_EQ(titles(awaitTask(ffi.getBooks(std::nullopt, "Dune"))), QStringList{"Dune"});
    // A prefix is not enough, which is also why "Dune" above does not bring in "Dune Messiah".
    EXPECT_TRUE(awaitTask(ffi.getBooks(std::nullopt, "Dun")).isEmpty());
    // The filter takes the shelf's own name and still finds the book filed under the full path
    // "Fiction > Fantasy".
    EXPECT_EQ(titles(awaitTask(ffi.getBooks("Fantasy"))), QStringList{"The Hobbit"});
    // Both filters apply together.
    const QList<Book> hobbit = awaitTask(ffi.getBooks("Fantasy", "The Hobbit"));
    ASSERT_EQ(hobbit.size(), 1);
    EXPECT_EQ(hobbit[0].subjects(), QStringList{"Fiction > Fantasy"});
    EXPECT_TRUE(hobbit[0].id().has_value());

    // Counts are per shelf itself; the tree comes back through the parent ids only.
    const QList<Tag> tags = awaitTask(ffi.getTags());
    ASSERT_EQ(tags.size(), 2);
    for (const Tag& t : tags) {
        EXPECT_EQ(t.path(), "");
        if (t.id() == fantasy.id()) {
            EXPECT_EQ(t.parentId(), fiction.id());
            EXPECT_EQ(t.count(), 1);
        } else {
            EXPECT_EQ(t.parentId(), std::nullopt);
        }
    }
}

TEST_F(FfiCoreTest, ReorderKeepsTheManualOrder)
{
    const auto a = *awaitTask(ffi.createBook(newBook("A"))).id;
    const auto b = *awaitTask(ffi.createBook(newBook("B"))).id;
    const auto c = *awaitTask(ffi.createBook(newBook("C"))).id;
    // The expected order C, A, B differs from creation order, title order and the reverse of both,
    // so only the stored manual order can produce it.
    awaitTask(ffi.reorderBooks({c, a, b}));
    EXPECT_EQ(titles(awaitTask(ffi.getBooks())), (QStringList{"C", "A", "B"}));
}

// A list reply goes from the core straight to the thread that reads it: reading never waits for
// the event loop, which may be busy building a page just then.
TEST_F(FfiCoreTest, AListReplyIsReadWhileTheEventLoopIsBusy)
{
    for (const char* title : {"A", "B", "C"})
        awaitTask(ffi.createBook(newBook(title)));
    // Atomic because the callback changes them on the catalogue thread while this thread polls.
    std::atomic<int> read{0};
    std::atomic<bool> offTheLoop{true};
    const QThread* loop = QThread::currentThread();
    // The task is kept and awaited at the end of the test, since its callback holds references to
    // the locals above. The first callback receives a number this test does not need.
    QCoro::Task<void> reading = native::callCoreEach<protocol::GetAllBooks>(
        catalogueThread(), [](std::size_t) {},
        [&](const CoreBook&) {
            // Starts true and is and-ed for each book, so a single book read on the loop's thread
            // leaves it false for good.
            offTheLoop = offTheLoop && QThread::currentThread() != loop;
            ++read;
        },
        protocol::Unset{}, std::nullopt, std::nullopt);
    // The event loop does not run meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeping is deliberate. Awaiting here would run the event loop, and a reply that depended on
    // the loop would pass unnoticed. The deadline turns a hang into a failed count.
    while (read < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(read, 3);
    EXPECT_TRUE(offTheLoop);
    // The loop runs again only now, letting the coroutine finish before the locals it refers to go
    // out of scope.
    awaitTask(std::move(reading));
}

TEST_F(FfiCoreTest, TheWholeCatalogueIsSeenOnceDecodedBeforeTheEventLoopRuns)
{
    // An empty catalogue is seen too (as empty), then three books in list order.
    for (const QStringList& expected : {QStringList(), QStringList{"C", "A", "B"}}) {
        // Both passes share one database, so the empty pass has to come first; the books are added
        // only in the second.
        if (!expected.isEmpty()) {
            const auto a = *awaitTask(ffi.createBook(newBook("A"))).id;
            const auto b = *awaitTask(ffi.createBook(newBook("B"))).id;
            const auto c = *awaitTask(ffi.createBook(newBook("C"))).id;
            awaitTask(ffi.reorderBooks({c, a, b}));
        }
        // Guards the three plain variables below, which the callback writes on another thread.
        std::mutex mutex;
        QStringList seen;
        int calls = 0;
        bool offTheLoop = false;
        const QThread* loop = QThread::currentThread();
        QCoro::Task<BookCatalogue> reading = ffi.getLibraryCatalogue([&](const QList<Book>& books) {
            const std::lock_guard lock(mutex);
            ++calls;
            seen = titles(books);
            offTheLoop = QThread::currentThread() != loop;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Takes the lock for each look and releases it before the sleep, so the callback is not
        // held up.
        auto called = [&] {
            const std::lock_guard lock(mutex);
            return calls > 0;
        };
        while (!called() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The first point at which the event loop runs. The lock is taken after it, because a
        // callback arriving during the wait would block on a mutex held here.
        const BookCatalogue catalogue = awaitTask(std::move(reading));
        const std::lock_guard lock(mutex);
        // The callback gets the whole list in one call, not one call per book, and an empty
        // catalogue still counts as one call.
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(offTheLoop);
        EXPECT_EQ(seen, expected);
        // The task's result and the list given to the callback must agree, in content and in
        // order.
        EXPECT_EQ(titles(catalogue.books), expected);
    }
}

TEST_F(FfiCoreTest, NoteCreateReadUpdateDelete)
{
    const std::int64_t bookId = *awaitTask(ffi.createBook(newBook("Emma"))).id;
    const auto note = awaitTask(ffi.createBookNote(bookId, "Chapter one is slow", std::nullopt));
    EXPECT_GT(note.id, 0);
    EXPECT_EQ(note.bookId, bookId);
    EXPECT_EQ(note.content, "Chapter one is slow");
    EXPECT_EQ(note.page, std::nullopt);
    EXPECT_FALSE(note.createdAt.empty()); // shown without a reload

    // The facade takes the content first; the note id goes first on the wire.
    const auto updated = awaitTask(ffi.updateBookNote("Chapter one is fine", note.id, 12));
    EXPECT_EQ(updated.id, note.id);
    EXPECT_EQ(updated.content, "Chapter one is fine");
    EXPECT_EQ(updated.page, 12);
    // An edit keeps the creation time.
    EXPECT_EQ(updated.createdAt, note.createdAt);

    const auto notes = awaitTask(ffi.getBookNotes(bookId));
    ASSERT_EQ(notes.size(), 1u);
    // Compares whole records, so the list must return exactly what the update answered.
    EXPECT_EQ(notes[0], updated);

    awaitTask(ffi.deleteBookNote(note.id));
    EXPECT_TRUE(awaitTask(ffi.getBookNotes(bookId)).empty());
    // The wording of the core's message is left open here; what is pinned is that the log line
    // repeats the text the caller receives.
    try {
        awaitTask(ffi.deleteBookNote(note.id));
        FAIL() << "deleting a deleted note succeeded";
    } catch (const native::CoreErrorReply& e) {
        EXPECT_EQ(log.startingWith("FFI "),
                  QStringList{QStringLiteral("FFI deleteBookNote error: ") + e.what()});
    }
}

TEST_F(FfiCoreTest, ShelfCreateRenameMoveDelete)
{
    const Tag top = awaitTask(ffi.createTag("Fiction"));
    const Tag child = awaitTask(ffi.createTag("Fantasy", top.id()));
    EXPECT_EQ(child.parentId(), top.id());
    EXPECT_EQ(child.count(), 0);

    // Renamed and moved to the top level (no parent).
    const Tag moved = awaitTask(ffi.updateTag(child.id(), "High fantasy", std::nullopt));
    EXPECT_EQ(moved.id(), child.id());
    EXPECT_EQ(moved.name(), "High fantasy");
    EXPECT_EQ(moved.parentId(), std::nullopt);

    awaitTask(ffi.deleteTag(moved.id()));
    const QList<Tag> left = awaitTask(ffi.getTags());
    // Deleting the moved shelf leaves its former parent in place.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].name(), "Fiction");
    EXPECT_THROW(awaitTask(ffi.deleteTag(moved.id())), native::CoreErrorReply);
    EXPECT_THROW(awaitTask(ffi.updateTag(moved.id(), "x", std::nullopt)), native::CoreErrorReply);
}

TEST_F(FfiCoreTest, SystemAndIdentityMethods)
{
    awaitTask(ffi.updateLibraryName("Home library"));
    const auto settings = awaitTask(ffi.getSearchSettings());
    EXPECT_TRUE(settings.enabledSources.contains("openlibrary"));

    const auto stats = awaitTask(ffi.getLibraryViewStats());
    EXPECT_TRUE(stats.is_object());
    // The fallback of getLibraryViewStats is also an object with total_peer, so these two checks
    // alone would pass on a failure. The log check at the end of the test rules that out.
    EXPECT_TRUE(stats.contains("total_peer"));

    // Sealing for this library's own key and opening it again.
    awaitTask(
        native::initIdentityFfi(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()));
    const auto key = awaitTask(ffi.getLocalX25519PublicKey());
    ASSERT_TRUE(key.has_value());
    // getPublicKeys answers JSON text; its x25519 entry must be the same key that the single-key
    // call returns.
    const auto keys = nlohmann::json::parse(awaitTask(ffi.getPublicKeys()).value().toStdString());
    EXPECT_EQ(keys["x25519"], key->toStdString());
    const QString sealed = awaitTask(ffi.sealBlob(*key, "Ana, 1 rue Haute"));
    EXPECT_NE(sealed, "Ana, 1 rue Haute");
    EXPECT_EQ(awaitTask(ffi.openBlob(sealed)), "Ana, 1 rue Haute");

    // No handler: the core's failure reaches the caller without a facade log line.
    EXPECT_THROW(awaitTask(ffi.openBlob("not sealed")), native::CoreErrorReply);
    EXPECT_TRUE(log.startingWith("FFI ").isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(FfiCoreTest, StartServerAnswersTheBoundPortAndLogsIt)
{
    const auto port = awaitTask(ffi.startServer(0)); // any free loopback port
    // A failed start answers no value instead of throwing, so the port has to be checked before it
    // is used.
    ASSERT_TRUE(port.has_value());
    EXPECT_GT(*port, 0);
    // The port in the log comes from the answer, not from the request, which was 0.
    EXPECT_EQ(log.startingWith("🚀 ").join('\n').toStdString(),
              "🚀 FfiService: HTTP Server started on port " + std::to_string(*port));
    EXPECT_TRUE(log.startingWith("❌ ").isEmpty());
    // A second start while it runs answers the running port.
    EXPECT_EQ(awaitTask(ffi.startServer(*port)), port);
}
