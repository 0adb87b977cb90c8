#pragma once

// The sample library of the pictures: books with painted covers, shelves, online search answers,
// city files, notifications, notes, a local account and a rollback point, written through the
// core or straight into the library file as the core would keep them. Test tooling only.

#include "app/support/build_paths.h"
#include "data/repositories/book_repository.h"
#include "services/api/api_service.h"
#include "services/catalogue/search_cache.h"
#include "ui/frame/state/app_state.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QQuickItem>
#include <QStandardPaths>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace vellumora::screens {
// The shown item with this object name.
inline QQuickItem* findShown(QQuickItem* item, const QString& name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findShown(child, name))
            return found;
    }
    return nullptr;
}

// A shown item that says its page is still loading (its object name ends in "Loading").
inline QQuickItem* findShownLoading(QQuickItem* item)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName().endsWith(QLatin1String("Loading")))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findShownLoading(child))
            return found;
    }
    return nullptr;
}

// Scrolls the view holding the shown item of this name so that the item starts near its top.
inline bool reveal(QQuickItem* root, const QString& name)
{
    QQuickItem* item = findShown(root, name);
    for (QQuickItem* view = item ? item->parentItem() : nullptr; view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        auto* content = view->property("contentItem").value<QQuickItem*>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y() - 72;
        const qreal most =
            std::max<qreal>(0, view->property("contentHeight").toReal() - view->height());
        view->setProperty("contentY", std::clamp<qreal>(top, 0, most));
        return true;
    }
    return false;
}

inline QCoro::Task<void> sleepMs(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

// Cover art for some of the sample books, painted into the covers folder as a photographed
// cover would be: a coloured ground, a band, the title and the author.
inline QString paintSampleCover(int index, const QString& title, const QString& author)
{
    static const QColor grounds[] = {QColor(0x1B, 0x3A, 0x4B), QColor(0x8C, 0x2F, 0x39),
                                     QColor(0xE9, 0xC4, 0x6A), QColor(0x2A, 0x9D, 0x8F),
                                     QColor(0x26, 0x46, 0x53), QColor(0xF4, 0xA2, 0x61),
                                     QColor(0x6D, 0x59, 0x7A), QColor(0x35, 0x50, 0x70)};
    const QColor ground = grounds[index % 8];
    QImage image(400, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 400, 600);
    fill.setColorAt(0, ground.lighter(115));
    fill.setColorAt(1, ground.darker(140));
    p.fillRect(image.rect(), fill);
    const bool light = ground.lightness() > 150;
    const QColor ink = light ? QColor(0x22, 0x22, 0x22) : QColor(0xFA, 0xF7, 0xF0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(ink.red(), ink.green(), ink.blue(), 40));
    p.drawEllipse(QPointF(index % 2 ? 320 : 80, 430), 150, 150);
    p.fillRect(QRectF(0, 90, 400, 6), QColor(ink.red(), ink.green(), ink.blue(), 120));
    p.setPen(ink);
    QFont titleFont(QStringLiteral("DejaVu Serif"), 34, QFont::Bold);
    p.setFont(titleFont);
    p.drawText(QRectF(30, 120, 340, 260), Qt::AlignLeft | Qt::TextWordWrap, title);
    QFont authorFont(QStringLiteral("DejaVu Sans"), 18);
    authorFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(authorFont);
    p.drawText(QRectF(30, 30, 340, 50), Qt::AlignLeft | Qt::AlignVCenter, author.toUpper());
    p.end();
    const QString folder = CoverSource::coversFolder();
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/sample-%1.jpg").arg(index);
    image.save(file, "JPG", 90);
    return file;
}

// `everyCover`: every book gets its cover art (a master memory deal needs 15 distinct covers).
inline QCoro::Task<void> addSampleBooks(bool everyCover)
{
    struct Sample
    {
        const char* title;
        const char* author;
        const char* status;
        const char* publisher;
        const char* shelf;
        bool cover;
        int daysAgo;
    };
    const Sample books[] = {
        {"The Left Hand of Darkness", "Ursula K. Le Guin", "read", "Ace Books", "SF", true, 40},
        {"Middlemarch", "George Eliot", "reading", "Blackwood", "Classics", true, 3},
        {"Beloved", "Toni Morrison", "to_read", "Knopf", "Fiction", false, 60},
        {"The Name of the Rose", "Umberto Eco", "read", "Bompiani", "Fiction", true, 90},
        {"Pedro Páramo", "Juan Rulfo", "", "Fondo de Cultura", "Classics", false, 2},
        {"Dune", "Frank Herbert", "reading", "Chilton", "SF", true, 120},
        {"Solaris", "Stanisław Lem", "to_read", "MON", "SF", false, 5},
        {"Mrs Dalloway", "Virginia Woolf", "read", "Hogarth Press", "Classics", true, 200},
        {"One Hundred Years of Solitude", "Gabriel García Márquez", "read", "Sudamericana",
         "Fiction", false, 300},
        {"The Master and Margarita", "Mikhail Bulgakov", "to_read", "YMCA Press", "Fiction", true,
         15},
        {"Kindred", "Octavia E. Butler", "", "Doubleday", "SF", false, 1},
        {"Things Fall Apart", "Chinua Achebe", "read", "Heinemann", "Classics", true, 400},
        {"The Remains of the Day", "Kazuo Ishiguro", "reading", "Faber", "Fiction", false, 30},
        {"Invisible Cities", "Italo Calvino", "to_read", "Einaudi", "Fiction", true, 12},
        {"The Dispossessed", "Ursula K. Le Guin", "wanting", "Harper & Row", "SF", false, 8},
        {"Madame Bovary", "Gustave Flaubert", "read", "Michel Lévy", "Classics", false, 500},
        {"Ficciones", "Jorge Luis Borges", "", "Sur", "Fiction", true, 25},
        {"The Tale of Genji", "Murasaki Shikibu", "to_read", "Tuttle", "Classics", false, 45},
        {"Neuromancer", "William Gibson", "read", "Ace Books", "SF", false, 70},
        {"Jane Eyre", "Charlotte Brontë", "read", "Smith, Elder", "Classics", true, 800},
        {"Orlando", "Virginia Woolf", "", "Hogarth Press", "Classics", false, 4},
        {"Austerlitz", "W. G. Sebald", "to_read", "Hanser", "Fiction", false, 55},
    };
    int index = 0;
    for (const Sample& s : books) {
        protocol::CoreBook book{};
        book.title = s.title;
        book.author = std::string(s.author);
        // Catalogued ISBNs: the add form's warning ("/books/add?isbn=9780441478125") and the
        // batch scan's queue of known books.
        if (index == 0)
            book.isbn = std::string("9780441478125");
        else if (index == 1)
            book.isbn = std::string("9780141439549");
        else if (index == 5)
            book.isbn = std::string("9780441172719");
        book.owned = true;
        book.publisher = std::string(s.publisher);
        // "" is "no status", as the status picker stores it; a book stored without any status
        // reads as "to_read".
        book.readingStatus = std::string(s.status);
        book.subjects = "[\"" + std::string(s.shelf) + "\"]";
        book.addedAt =
            QDateTime::currentDateTimeUtc().addDays(-s.daysAgo).toString(Qt::ISODate).toStdString();
        if (s.cover || everyCover)
            book.coverUrl =
                paintSampleCover(index, QString::fromUtf8(s.title), QString::fromUtf8(s.author))
                    .toStdString();
        ++index;
        co_await FfiService::instance().createBook(book);
    }
}

// Shelves for the shelves tab and the shelf manager: the sample books' shelves, one of them
// nested two deep, and a few more at the top. Each entry: name, then the index of its parent
// in this list (-1 for none). Shelf names are the user's own and are shown as typed in every
// language, so none of them reads like a label of the application. Kept out of the coroutine:
// GCC 12 mis-compiles literals there.
inline QList<QPair<QString, int>> sampleShelves()
{
    return {{"Fiction", -1}, {"Classics", 0}, {"19th century", 1},      {"SF", 0},
            {"Poetry", -1},  {"Travel", -1},  {"Kitchen & Garden", -1}, {"Oulipo", -1}};
}

inline QCoro::Task<void> addSampleShelves()
{
    FfiService& core = FfiService::instance();
    QList<std::int64_t> ids;
    for (const auto& [name, parent] : sampleShelves()) {
        const std::optional<std::int64_t> parentId =
            parent < 0 ? std::nullopt : std::optional(ids[parent]);
        const Tag made = co_await core.createTag(name, parentId);
        ids << made.id();
    }
}

// What the online search answered for "Dune" a moment ago: the title completion shows it at
// once, and three of the results are editions of one work.
inline void addSampleSearchResults()
{
    const std::string cover =
        (CoverSource::coversFolder() + QStringLiteral("/sample-5.jpg")).toStdString();
    SearchCache::instance().set(
        QStringLiteral("Dune"),
        nlohmann::ordered_json::array({{{"title", "Dune"},
                                        {"author", "Frank Herbert"},
                                        {"publisher", "Chilton Books"},
                                        {"publication_year", 1965},
                                        {"language", "eng"},
                                        {"source", "OpenLibrary"},
                                        {"isbn", "9780801950773"},
                                        {"cover_url", cover}},
                                       {{"title", "Dune"},
                                        {"author", "Herbert, Frank"},
                                        {"publisher", "Robert Laffont"},
                                        {"publication_year", 1970},
                                        {"language", "fre"},
                                        {"source", "BnF"}},
                                       {{"title", "Dune Messiah"},
                                        {"author", "Frank Herbert"},
                                        {"publisher", "Putnam"},
                                        {"publication_year", 1969},
                                        {"language", "en"},
                                        {"source", "Inventaire"}},
                                       {{"title", "Dune"},
                                        {"author", "Frank Herbert"},
                                        {"publisher", "Ace"},
                                        {"publication_year", 1990},
                                        {"language", "en"},
                                        {"source", "Google Books"},
                                        {"isbn", "9780441172719"}},
                                       {{"title", "The Road to Dune"},
                                        {"author", "Frank Herbert, Brian Herbert"},
                                        {"language", "eng"},
                                        {"source", "OpenLibrary"}}}));
}

inline void copySampleCities()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                          QStringLiteral("/cities");
    QDir().mkpath(cache);
    const QDir samples(vellumora::testing::sourcePath("tests/fixtures/cities"));
    for (const QString& file : samples.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(samples.filePath(file), cache + QLatin1Char('/') + file);
}

// The library file of the profile, opened beside the core for sample rows it cannot make;
// null (and a line naming `what`) when it does not open.
inline sqlite3* openLibraryFile(const char* what)
{
    const QString file = PlatformInitializer::standardFolders().support + QStringLiteral("/") +
                         QString::fromLatin1(PlatformInitializer::kDatabaseFileName);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// The time `minutesAgo` minutes before now, as the core writes times (ISO 8601, UTC).
inline std::string minutesAgoUtc(int minutesAgo)
{
    return QDateTime::currentDateTimeUtc()
        .addSecs(-60LL * minutesAgo)
        .toString(Qt::ISODate)
        .toStdString();
}

// A few notifications of every kind in the library file, for the notification centre's picture
// (the core only makes them on real events). The due-date reminders are the core's own, made in
// the interface language from the sample loans.
inline void addSampleNotifications()
{
    sqlite3* db = openLibraryFile("sample notifications");
    if (!db)
        return;
    const struct
    {
        const char* type;
        const char* category;
        const char* title;
        const char* body;
        int minutesAgo;
    } samples[] = {
        {"connection_request", "connections", "Bibliothèque des Tilleuls", nullptr, 2},
        {"borrow_request", "loans", "The Left Hand of Darkness", "Maison du Livre", 38},
        {"wishlist_match", "discoveries", "Middlemarch", "Rue des Livres", 185},
        {"borrow_accepted", "loans", "Beloved", "Atelier Lumière", 60 * 26},
        {"book_returned", "loans", "The Name of the Rose", "Les Amis de la Lecture", 60 * 74},
        {"new_follower", "connections", "Librairie du Port", nullptr, 60 * 24 * 9},
    };
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO notifications (event_type, category, title, body, "
                       "entity_type, entity_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (const auto& n : samples) {
        const QByteArray created = QDateTime::currentDateTimeUtc()
                                       .addSecs(-60LL * n.minutesAgo)
                                       .toString(Qt::ISODateWithMs)
                                       .toUtf8();
        sqlite3_bind_text(insert, 1, n.type, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, n.category, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, n.title, -1, SQLITE_TRANSIENT);
        if (n.body)
            sqlite3_bind_text(insert, 4, n.body, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 4);
        sqlite3_bind_null(insert, 5);
        sqlite3_bind_null(insert, 6);
        sqlite3_bind_text(insert, 7, created.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// What the book details page hands to the routes it opens: the Book for "/books/:id/edit", the
// title for "/books/:id/copies"; nothing for other routes or a book that cannot be read.
inline QCoro::Task<QVariant> bookExtra(AppState& state, QString route)
{
    static const QRegularExpression bookRoute(QStringLiteral("^/books/(\\d+)/(edit|copies)$"));
    const QRegularExpressionMatch match = bookRoute.match(route);
    if (!match.hasMatch())
        co_return QVariant();
    try {
        const Book book = co_await state.books().getBook(match.captured(1).toLongLong());
        if (match.captured(2) == QLatin1String("edit"))
            co_return QVariant::fromValue(book);
        co_return QVariantMap{{QStringLiteral("bookTitle"), book.title()}};
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(route), e.what());
    }
    co_return QVariant();
}

// Six notes on the first sample book, written over the last weeks, for its page and its notes
// screen (the core stamps new notes with the present time, so the file is given older ones).
inline QCoro::Task<void> addSampleNotes()
{
    const struct
    {
        const char* content;
        int page;
        int minutesAgo;
    } samples[] = {
        {"Gethen counts every year as Year One; the others are counted back or forward from it.",
         12, 60 * 24 * 41},
        {"Estraven's first dinner with Genly reads completely differently the second time. "
         "Everything he says is a warning.",
         14, 60 * 24 * 20},
        {"The Handdara teach ignorance as a discipline: to learn which questions are "
         "unanswerable, and not to answer them.",
         71, 60 * 24 * 6},
        {"Shifgrethor: prestige, face, the shadow a person casts. The book never translates it, "
         "and is right not to.",
         0, 60 * 26},
        {"The crossing of the Gobrin Ice is the best eighty pages I have read this year.", 220,
         60 * 3},
        {"Lend my copy to Amara once she is done with the Sebald.", 0, 12},
    };
    std::vector<std::pair<std::int64_t, int>> made;
    for (const auto& n : samples) {
        const std::optional<std::int64_t> page =
            n.page > 0 ? std::optional<std::int64_t>(n.page) : std::nullopt;
        const protocol::CoreBookNote note =
            co_await FfiService::instance().createBookNote(1, QString::fromUtf8(n.content), page);
        made.emplace_back(note.id, n.minutesAgo);
    }
    sqlite3* db = openLibraryFile("sample notes");
    if (!db)
        co_return;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE book_notes SET created_at = ?1, updated_at = ?1 WHERE id = ?2",
                       -1, &update, nullptr);
    for (const auto& [id, minutesAgo] : made) {
        const QByteArray created = QDateTime::currentDateTimeUtc()
                                       .addSecs(-60LL * minutesAgo)
                                       .toString(Qt::ISODate)
                                       .toUtf8();
        sqlite3_bind_text(update, 1, created.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, id);
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}

// A local account in the core's database (the two-factor set-up needs one; only a log-in would
// read its verifier).
inline void addSampleLocalAccount(const QString& databasePath)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(databasePath.toUtf8().constData(), &db) == SQLITE_OK)
        sqlite3_exec(db,
                     "INSERT OR REPLACE INTO settings (key, value) VALUES "
                     "('local_account_username', 'claire'), "
                     "('local_account_password_hash', '$argon2id$placeholder')",
                     nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A rollback point of the live database, named as the core names them, made 90 minutes ago.
inline void addSampleRollbackPoint(const QString& databasePath)
{
    const QString stamp = QDateTime::currentDateTimeUtc().addSecs(-90 * 60).toString(
        QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QFile::copy(databasePath, databasePath + QStringLiteral(".rollback-") + stamp);
}
} // namespace vellumora::screens
