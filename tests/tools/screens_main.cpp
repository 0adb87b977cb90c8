// Renders routes of the application offscreen to PNG files, for reviewing the interface: the real
// root over a fresh profile and a core holding a small sample library. Test tooling only.
//
//   vellumora_screens <output folder> [route…]     (no route: every route)
//
// A route may be followed by "+name" parts: the buttons with those object names are clicked in
// turn before the picture is taken ("/onboarding+onboardingNextButton" shows the second slide).
// "--flashes" shows the banners a new user meets once a book was added; "--peers" adds four
// libraries asking to connect; "--camera" puts a still picture in place of a camera (the cover
// photo buttons show).
// "+page:Name" pushes the page of that screen name, "+sheet:invite" opens the invite sheet,
// "+sheet:camera" the camera's viewfinder (without a camera it waits for one),
// "--lang=fr" shows the interface in that language (<route>-fr.png);
// "--commerce" turns the commerce module on (the sell button and the sale page); the sample
// library has three contacts ("/contacts/1" to "/contacts/3"). "--network" fills /network: saved
// libraries of every kind, follows both ways through a hub process and installations nearby.
// "+tick:name" ticks the tickbox of that object name; the sample library has two collections
// ("/collections/1", filled, and "/collections/2", empty).
// library has three contacts ("/contacts/1" to "/contacts/3"). "/requests" routes get loans,
// borrowed copies and requests of connected libraries; "--no-loans" leaves the library without
// any loan (the empty loans pages), "--loans-off" switches lending, borrowing and connection
// requests off (the loans page without tabs).
// "--rollback-point" leaves a copy of the database as a restore 90 minutes ago would (the
// settings' rollback tile).
// "+wait:ms" waits that long before the next part (a page that loads for seconds);
// "+reveal:name" scrolls the page to the item of that object name; "+clip:text" puts the text on
// the clipboard ("\n" for a line break); "+sheet:fileshare" opens the share sheet of a list file.
// "+type:name=text" gives the text field with that object name the text as if typed (a form
// field's `edited`, else its text); the online search has sample answers for "Dune" (the add
// form's title completion).
// "+play:name@ms" puts a celebration overlay over the page and holds it `ms` into its timeline
// (default 600): pop, plusone, goal, levelup, badge, book, toast; "+play:streak=N" asks the
// streak celebration for a streak of N days on a fresh day (the toast or the milestone sheet).
// Elements whose host page does not exist yet have pages of their own here, reached with
// "+page:": GamificationCardPreview (the progress card over a sample status),
// AvatarCustomizerPreview and MascotAvatarPreview (the avatar editor); NetworkLoadingPreview
// shows the my-network tab before its first load.
// "/peers/sample/books" is the page of another library on the local network (a second core with
// a small catalogue, connected both ways); "/peers/sample/details" its details.
// "--goal=reached" makes the statistics' sample goal the books read this year (the gold card),
// "--goal=N" sets it to N books. "--height=N" makes the window N high (a long page whole).
// "--devices" gives /device-pairing a synced device and one waiting for its check code, two
// installations on the local network, and /sync-review operations received for review.
// "--backups" writes sample archives: "+restore:auto" and "+restore:passphrase" open the restore
// wizard on them, "+sheet:autobackup" opens the automatic backups' sheet; "--hold-restore" keeps a
// restore on its progress step (sample_backups.h).
// "--reminder" makes the last acknowledged version 0.0.1: /dashboard shows the backup reminder.
// "--audio=<state>" shows the first sample book's audiobook block in that state: "searching",
// "player", "card", "error" or "browser" (sample_audiobooks.h).
// "--collections" turns the collections module on (the library's third tab, the books grouped
// by collection) with the sample collections; "--collections=empty" without any collection.
// "+tap:name" taps the press-feedback tile of that object name ("collectionStack_0", the first
// stack of the grouped books, opens its sheet).
// "+hangman:<what>" plays hangman on the sample library (sample_games.h): "books" or "classic"
// chooses the drawing, "play" makes a game halfway through, "won" and "lost" end it; the library
// has earlier games and a network board for the leaderboard sheet ("+hangmanLeaderboardButton").
// "+memory:play" and "+memory:won", "+puzzle:play" and "+puzzle:won" do the same for the memory
// game and the sliding puzzle; "+memory:master" plays a little of a master deal (30 cards).
// "+peersearch:sample" answers the library search on /peers/search with sample libraries of each
// state (sample_network.h).

#include "app/support/build_paths.h"
#include "app/support/fake_connectivity.h"
#include "app/support/manual_frame_clock.h"
#include "app/support/own_address.h"
#include "app/support/still_camera.h"
#include "app/ui/gamification/gamification_status_samples.h"
#include "data/repositories/book_repository.h"
#include "providers/flash_message_provider.h"
#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "services/catalogue/search_cache.h"
#include "services/preference_store.h"
#include "services/quotes/quote_service.h"
#include "services/translation_service.h"
#include "services/wizard_service.h"
#include "ui/backup/backup_screens.h"
#include "ui/catalogue/covers/camera_viewfinder.h"
#include "ui/catalogue/view_prompts.h"
#include "ui/devices/recovery/recovery_code_sheets.h"
#include "ui/elements/sheets/file_share_sheet_controller.h"
#include "ui/elements/sheets/sheet_host.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"
#include "ui/frame/startup/app_startup.h"
#include "ui/frame/startup/platform_initializer.h"
#include "ui/frame/state/app_state.h"
#include "ui/gamification/avatar/avatar_customizer_controller.h"
#include "ui/gamification/avatar/avatar_options.h"
#include "ui/gamification/celebrations/celebration_service.h"
#include "ui/gamification/celebrations/overlay_host.h"
#include "ui/gamification/celebrations/streak_celebration.h"
#include "ui/gamification/progress/gamification_tables.h"
#include "ui/gamification/progress/summary_card_controller.h"
#include "ui/network/connections/my_network_controller.h"
#include "ui/network/connections/search_peer_controller.h"
#include "ui/network/invites/invite_share_sheet.h"
#include "ui/network/network_screens.h"
#include "ui/settings/account/account_settings_controller.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_source.h"

#include "sample_audiobooks.h"
#include "sample_backups.h"
#include "sample_book_details.h"
#include "sample_catalogues.h"
#include "sample_collections.h"
#include "sample_contacts.h"
#include "sample_devices.h"
#include "sample_games.h"
#include "sample_loans.h"
#include "sample_network.h"
#include "sample_peer_library.h"
#include "sample_standings.h"
#include "sample_statistics.h"

#include <QApplication>
#include <QCameraDevice>
#include <QClipboard>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>

#include <sqlite3.h>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

using namespace vellumora;

namespace {

constexpr int kHeight = 800;
constexpr int kWidths[] = {1280, 400};

// Every route of the table, with sample values for its parameters.
QStringList everyRoute(const ThemeProvider& settings)
{
    RouteTable table;
    registerFrameRoutes(table, settings);
    QStringList routes;
    for (const RouteDefinition& route : table.routes()) {
        QString path = route.pattern;
        path.replace(":nodeId", "sample-node").replace(":id", "1");
        routes << path;
    }
    return routes;
}

QString fileNameOf(const QString& route)
{
    QString name = route.mid(1);
    name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
    name.truncate(80); // a long query would make too long a file name
    return name.isEmpty() ? QStringLiteral("root") : name;
}

// The shown item with this object name.
QQuickItem* findShown(QQuickItem* item, const QString& name)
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

// Scrolls the view holding the shown item of this name so that the item starts near its top.
bool reveal(QQuickItem* root, const QString& name)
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

QCoro::Task<void> sleepMs(int ms)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

// Cover art for some of the sample books, painted into the covers folder as a photographed
// cover would be: a coloured ground, a band, the title and the author.
QString paintSampleCover(int index, const QString& title, const QString& author)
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
QCoro::Task<void> addSampleBooks(bool everyCover)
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
// in this list (-1 for none). Kept out of the coroutine: GCC 12 mis-compiles literals there.
QList<QPair<QString, int>> sampleShelves()
{
    return {{"Fiction", -1}, {"Classics", 0}, {"19th century", 1},      {"SF", 0},
            {"Poetry", -1},  {"Travel", -1},  {"Kitchen & Garden", -1}, {"To sort", -1}};
}

QCoro::Task<void> addSampleShelves()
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
void addSampleSearchResults()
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

void copySampleCities()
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
sqlite3* openLibraryFile(const char* what)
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

// A few notifications of every kind in the library file, for the notification centre's picture
// (the core only makes them on real events).
void addSampleNotifications()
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
        {"loan_due_today", "loans", "Loan due today", "\"Pedro Páramo\" is due back today",
         60 * 24 * 12},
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
QCoro::Task<QVariant> bookExtra(AppState& state, QString route)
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
QCoro::Task<void> addSampleNotes()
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
void addSampleLocalAccount(const QString& databasePath)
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
void addSampleRollbackPoint(const QString& databasePath)
{
    const QString stamp = QDateTime::currentDateTimeUtc().addSecs(-90 * 60).toString(
        QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QFile::copy(databasePath, databasePath + QStringLiteral(".rollback-") + stamp);
}

// The pages of the elements whose host is still to come, named as "+page:" opens them.
void registerPreviewScreens(ScreenRegistry& screens, AppState& state)
{
    const auto view = [](const char* file) {
        return QUrl::fromLocalFile(
            vellumora::testing::sourcePath(QStringLiteral("tests/tools/") + QLatin1String(file)));
    };
    AppState* s = &state;
    screens.add(QStringLiteral("GamificationCardPreview"), view("GamificationCardPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    auto* card = new SummaryCardController(s->settings());
                    card->setStatus(vellumora::testing::sampleCardStatus());
                    return card;
                });
    screens.add(QStringLiteral("AvatarCustomizerPreview"), view("AvatarCustomizerPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    return new AvatarCustomizerController(
                        s->settings(), *AvatarOptions::preset("man", "vellumora"), nullptr);
                });
    screens.add(QStringLiteral("NetworkLoadingPreview"), view("NetworkLoadingPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    // Never started: the tab as it is before its first load ends.
                    return makeMyNetworkController(*s, AppRouter::active());
                });
    screens.add(QStringLiteral("TwoFactorPreview"), view("TwoFactorPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    addSampleLocalAccount(s->restoreService().liveDatabasePath());
                    // The core's own local API, as an installation in HTTP mode reaches it.
                    static ApiService http(
                        AuthService(),
                        QStringLiteral("http://127.0.0.1:%1").arg(ApiService::httpPort()), false);
                    return new AccountSettingsController(AccountSettingsController::Services{
                        .directory = s->hubDirectory(),
                        .sheets = s->sheets(),
                        .snackBars = s->snackBars(),
                        .prompts = s->windowPrompts(),
                        .translate =
                            [s](const QString& key) {
                                return TranslationService::translate(s->settings().locale(), key);
                            },
                        .httpMode = true,
                        .api = &http,
                    });
                });
    screens.add(QStringLiteral("MascotAvatarPreview"), view("AvatarCustomizerPreview.qml"),
                [s](const RoutePage::Contents&) -> QObject* {
                    return new AvatarCustomizerController(
                        s->settings(),
                        AvatarConfig(AvatarConfig::Fields{.style = QStringLiteral("zorbel"),
                                                          .seed = QStringLiteral("vellumora")}),
                        nullptr);
                });
}

// Takes every celebration overlay away at once.
void clearCelebrations(AppState& state)
{
    CelebrationService& c = state.celebrations();
    for (OverlayHost* layer : {&c.rootLayer(), &c.pageLayer(), &c.shellLayer()})
        layer->clear();
}

// Plays one celebration over the shown page, held `ms` into it on the overlays' own clock.
bool playCelebration(AppState& state, testing::ManualFrameClock& clock, const QString& request)
{
    const QString what = request.section(QLatin1Char('@'), 0, 0);
    const double at =
        request.contains(QLatin1Char('@')) ? request.section(QLatin1Char('@'), 1).toDouble() : 600;
    CelebrationService& c = state.celebrations();
    const auto nav = CelebrationService::Navigator::Shell;
    auto tr = [&state](const char* key) {
        return TranslationService::translate(state.settings().locale(), QLatin1String(key));
    };
    if (what == QLatin1String("pop")) {
        c.showAchievementPop(nav, tr("achievement_first_book"), QStringLiteral("auto_stories"));
    } else if (what == QLatin1String("plusone")) {
        c.showPlusOne(nav);
    } else if (what == QLatin1String("goal")) {
        c.showGoalReached(nav, 25, tr("yearly_goal_reached"));
    } else if (what == QLatin1String("levelup")) {
        const QStringList tiers = gamification::trackTierNames([&state](const QString& key) {
            return TranslationService::translate(state.settings().locale(), key);
        });
        c.showLevelUp(gamification::trackLevelLabel(3, tiers), 3, QColor("#C17A3F"),
                      QStringLiteral("menu_book"), tr("track_reader"));
    } else if (what == QLatin1String("badge")) {
        c.showBadgeUnlock(tr("level_bibliophile"), tr("new_badge_unlocked"));
    } else if (what == QLatin1String("book")) {
        c.showBookComplete(nav, QStringLiteral("The Great Gatsby"), 50,
                           tr("book_complete_celebration"));
    } else if (what == QLatin1String("toast")) {
        c.showStreakToast(nav, 12);
    } else if (what.startsWith(QLatin1String("streak="))) {
        state.prefs().remove(QLatin1String(StreakCelebration::kLastShownKey));
        state.prefs().remove(QLatin1String(StreakCelebration::kLastMilestoneKey));
        StreakCelebration streaks(
            {state.prefs(), c, state.sheets(), [] { return QDate::currentDate(); }});
        streaks.showIfNeeded(what.mid(7).toInt(), nav);
    } else {
        return false;
    }
    clock.advance(at);
    return true;
}

// What the pictures show besides the routes (the command line's options).
struct RenderOptions
{
    QString theme; // empty: the stored (default) theme; otherwise pictures named with it
    QString language;
    bool flashes = false;
    bool peers = false;
    bool camera = false;
    bool commerce = false;
    bool network = false;
    // Sample archives (sample_backups.h); every restore held on its progress step.
    bool backups = false;
    bool holdRestore = false;
    bool noLoans = false;
    bool loansOff = false;
    bool devices = false;
    QString audioState;
    QString collections; // "": the module as stored; "filled" or "empty": on, with or without
    // The sample's yearly reading goal: "reached", a number, or empty for the default.
    QString goal;
    // The window's height: a tall window shows a long page whole.
    int height = kHeight;
    // A copy of the database as a restore 90 minutes ago left it (the settings' rollback tile).
    bool rollbackPoint = false;
    // The last acknowledged version far behind the running one: the dashboard's backup reminder.
    bool reminder = false;
};

QCoro::Task<int> render(QString outDir, QStringList routes, RenderOptions pictures)
{
    const QString& theme = pictures.theme;
    const QString& language = pictures.language;
    const bool flashes = pictures.flashes;
    const bool peers = pictures.peers;
    const bool camera = pictures.camera;
    const bool commerce = pictures.commerce;
    const bool network = pictures.network;
    const bool noLoans = pictures.noLoans;
    const bool loansOff = pictures.loansOff;
    std::unique_ptr<screens::SampleAudiobooks> audiobooks;
    if (!pictures.audioState.isEmpty())
        audiobooks = std::make_unique<screens::SampleAudiobooks>(pictures.audioState);
    static screens::SampleNetwork sampleNetwork;
    const bool samplePeer = screens::wantsSamplePeer(routes);
    std::unique_ptr<screens::SamplePeerLibrary> samplePeerLibrary;
    if (samplePeer) {
        qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
        // The picture machine has no Wi-Fi of its own; the other library is on "the same Wi-Fi".
        Connectivity::replaceInstanceForTests(std::make_unique<testing::FakeConnectivity>());
        // This library tells the other one its loopback address, where it listens.
        PeerNetwork::replaceInstanceForTests(std::make_unique<testing::OwnAddress>());
    }
    if (network)
        screens::prepareSampleNetwork(sampleNetwork);
    else if (pictures.devices)
        screens::prepareSampleDevices();
    // The online search finds its records here instead of on the internet.
    static screens::SampleCatalogues catalogues;
    PreferenceStore& prefs = PreferenceStore::instance();
    AppStartup startup(prefs, {});
    StartupResult result = co_await startup.run();
    if (!theme.isEmpty())
        co_await result.settings->setThemeStyle(theme);
    if (!language.isEmpty())
        co_await result.settings->setLocale(AppLocale{language, {}});
    if (commerce)
        co_await result.settings->setCommerceEnabled(true);
    if (!pictures.collections.isEmpty())
        co_await result.settings->setCollectionsEnabled(true);
    if (network && sampleNetwork.hub && result.platformReady)
        co_await native::setHubUrlFfi(sampleNetwork.hub->url().toStdString());
    if (result.platformReady) {
        try {
            co_await addSampleBooks(std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.contains(QLatin1String("+memory:master"));
            }));
            if (!noLoans)
                co_await screens::addSampleBookDetails();
            co_await screens::addSampleContacts();
            co_await addSampleShelves();
            const bool collectionPages =
                std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                    return r.startsWith(QLatin1String("/collections/"));
                });
            if (pictures.collections == QLatin1String("filled") || collectionPages)
                co_await screens::addSampleCollections();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sample library: %s\n", e.what());
        }
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/statistics")) ||
                       r.startsWith(QLatin1String("/dashboard"));
            })) {
            co_await screens::addSampleStatistics(*result.settings, pictures.goal);
            // The quote of the day as a fresh cache entry: the pictures never wait for the wiki.
            const QString quoteLanguage = QuoteService::normalizeLocale(
                language.isEmpty() ? result.settings->locale().languageCode : language);
            const Quote quote(Quote::Fields{
                .text = QStringLiteral("Reading maketh a full man; conference a ready man; and "
                                       "writing an exact man. Some books are to be tasted, "
                                       "others to be swallowed, and some few to be chewed and "
                                       "digested."),
                .author = QStringLiteral("Francis Bacon"),
                .source = QStringLiteral("Wikiquote"),
                .locale = quoteLanguage,
                .cachedAt = QDateTime::currentDateTime()});
            prefs.setString(QuoteService::cacheKey(quoteLanguage),
                            QString::fromStdString(quote.toJson().dump()));
        }
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/notifications"));
            }))
            addSampleNotifications();
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/hangman")) ||
                       r.startsWith(QLatin1String("/games")) ||
                       r.startsWith(QLatin1String("/memory-game")) ||
                       r.startsWith(QLatin1String("/sliding-puzzle"));
            })) {
            sqlite3* db = openLibraryFile("sample games");
            screens::addSampleGames(db);
            sqlite3_close(db);
        }
        if (std::any_of(routes.begin(), routes.end(),
                        [](const QString& r) { return r.startsWith(QLatin1String("/profile")); })) {
            sqlite3* db = openLibraryFile("sample standings");
            screens::addSampleStandings(db);
            sqlite3_close(db);
        }
        if (!noLoans && std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/requests"));
            })) {
            co_await screens::addSampleLendingAndBorrowing(paintSampleCover);
            screens::addSampleRequests();
            co_await result.settings->setConnectionValidationEnabled(true);
        }
        if (pictures.devices)
            screens::addSampleDevices();
        if (std::any_of(routes.begin(), routes.end(), [](const QString& r) {
                return r.startsWith(QLatin1String("/operation-log"));
            }))
            co_await result.settings->setOperationLogViewerEnabled(true);
        if (loansOff) {
            co_await result.settings->setCanLendBooks(false);
            co_await result.settings->setCanBorrowBooks(false);
            co_await result.settings->setConnectionValidationEnabled(false);
        }
        if (std::any_of(routes.begin(), routes.end(),
                        [](const QString& r) { return r.startsWith(QLatin1String("/books/1")); })) {
            try {
                co_await addSampleNotes();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "sample notes: %s\n", e.what());
            }
        }
    }
    addSampleSearchResults();
    // The sample library is in France, with the sample city files already in the city cache.
    co_await result.settings->setCountry(QStringLiteral("FR"));
    copySampleCities();
    // The pages themselves, not the tour that the first visit of the library would show.
    co_await WizardService::markOnboardingTourSeen(prefs);
    if (pictures.reminder)
        prefs.setString(QStringLiteral("last_app_version"), QStringLiteral("0.0.1"));
    if (routes.isEmpty())
        routes = everyRoute(*result.settings);

    AppLifecycle lifecycle;
    AppRoot::Options options;
    options.lifecycle = &lifecycle;
    options.extraScreens = registerPreviewScreens;
    AppRoot root(std::move(result), prefs, options);
    // Celebrations stand still at the moment a route asks for.
    auto frames = std::make_unique<testing::ManualFrameClock>();
    testing::ManualFrameClock* overlayClock = frames.get();
    root.state().celebrations().replaceClock(std::move(frames));
    if (camera) {
        QImage still(600, 800, QImage::Format_RGB32);
        still.fill(QColor(0x7a, 0x5c, 0x3e));
        const QString picture = QDir(outDir).filePath(QStringLiteral("camera-still.jpg"));
        QDir().mkpath(outDir);
        still.save(picture);
        root.state().replaceCamera(std::make_unique<testing::StillCamera>(picture));
    }
    if (audiobooks)
        co_await audiobooks->apply(root.state());
    root.loadScene();
    co_await root.start();
    if (network && root.state().platformReady())
        co_await screens::addSampleNetwork(sampleNetwork, root.state());
    if (samplePeer && root.state().platformReady()) {
        samplePeerLibrary = std::make_unique<screens::SamplePeerLibrary>();
        co_await screens::addSamplePeerLibrary(*samplePeerLibrary, root.state(), paintSampleCover);
    }
    // A restore or a rollback would end the tool.
    root.state().replaceExit([](int) {});
    if (pictures.backups && root.state().platformReady())
        co_await screens::addSampleBackups(root.state());
    if (pictures.holdRestore)
        screens::holdRestores(root.state());
    if (pictures.rollbackPoint && root.state().platformReady())
        addSampleRollbackPoint(root.state().restoreService().liveDatabasePath());
    QQuickWindow* window = root.window();
    co_await sleepMs(100); // the first frame registers the banners
    if (flashes)
        root.state().flashMessages().markHasBooks();
    if (peers) {
        const char* names[] = {"Maple Street Readers", "Atelier des livres", "Casa del Libro Ana",
                               "Northside Book Club"};
        for (int i = 0; i < 4; ++i) {
            EphemeralPeerFlash flash;
            flash.peerId = i + 1;
            flash.name = QString::fromUtf8(names[i]);
            flash.isPending = true;
            root.state().flashMessages().addEphemeralPeer(flash);
        }
    }
    if (!window) {
        std::fprintf(stderr, "the scene did not load\n");
        co_return 1;
    }
    QDir().mkpath(outDir);
    int failures = 0;
    for (const QString& route : routes) {
        const QStringList parts = route.split('+');
        // A sheet the previous route opened is gone before this picture, not fading out in it.
        if (root.state().sheets().showing()) {
            root.state().sheets().dismiss();
            co_await sleepMs(400);
        }
        // Nor are the window's dialogs.
        const QList<ViewPrompts::Open> prompts = root.state().windowPrompts().open();
        for (const ViewPrompts::Open& question : prompts)
            root.state().windowPrompts().dismiss(question.serial);
        if (!prompts.isEmpty())
            co_await sleepMs(400);
        // Neither are the previous route's celebrations.
        clearCelebrations(root.state());
        QVariant extra = co_await bookExtra(root.state(), parts.first());
        if (!extra.isValid())
            extra = co_await screens::contactExtra(root.state(), parts.first());
        QString location = co_await screens::collectionRoute(root.state(), parts.first());
        if (samplePeerLibrary && parts.first() == QLatin1String(screens::kSamplePeerRoute)) {
            location = QStringLiteral("/peers/%1/books").arg(samplePeerLibrary->peerId);
            extra = screens::samplePeerExtra(*samplePeerLibrary);
        }
        if (samplePeerLibrary && parts.first() == QLatin1String(screens::kSamplePeerDetailsRoute)) {
            location = QStringLiteral("/peers/%1/details").arg(samplePeerLibrary->peerId);
            extra = co_await screens::samplePeerRelation(*samplePeerLibrary, root.state());
        }
        co_await root.router().go(location, extra);
        // The statistics' buttons show once the figures are in, the settings page's rows and the
        // dashboard's strips once their load is in (at most 5 s each).
        co_await sleepMs(50);
        for (int i = 0; i < 100 && findShown(window->contentItem(), "statisticsLoading"); ++i)
            co_await sleepMs(100);
        for (int i = 0; i < 50 && findShown(window->contentItem(), "settingsLoading"); ++i)
            co_await sleepMs(100);
        for (int i = 0; i < 50 && findShown(window->contentItem(), "dashboardLoading"); ++i)
            co_await sleepMs(100);
        QStringList reveals;
        // Overlays that place themselves by the layer's size when shown: played again at each
        // width (the streak's sheet follows its width by itself).
        QStringList replays;
        for (const QString& name : parts.mid(1)) {
            co_await sleepMs(150);
            if (name.startsWith(QLatin1String("wait:"))) {
                co_await sleepMs(name.mid(5).toInt());
                continue;
            }
            if (name.startsWith(QLatin1String("reveal:"))) {
                reveals << name.mid(7);
                continue;
            }
            if (name == QLatin1String("sheet:autobackup")) {
                AppRouter* router = &root.router();
                AutoBackupSheetController::open(
                    autoBackupSheetDeps(root.state(), [router](QString archive) {
                        runDetached(
                            router->pushFullPage(QStringLiteral("BackupRestoreWizardScreen"),
                                                 {{QStringLiteral("archivePath"), archive}}));
                    }));
                continue;
            }
            if (name.startsWith(QLatin1String("restore:"))) {
                const QString archive = screens::sampleArchive(name.mid(8), root.state());
                runDetached(root.router().pushFullPage(QStringLiteral("BackupRestoreWizardScreen"),
                                                       {{QStringLiteral("archivePath"), archive}}));
                continue;
            }
            if (name.startsWith(QLatin1String("page:"))) {
                runDetached(root.router().pushPage(name.mid(5)));
                continue;
            }
            if (name.startsWith(QLatin1String("type:"))) {
                // "type:field=text" types the text into the shown input named "field".
                const QString field = name.mid(5).section(QLatin1Char('='), 0, 0);
                const QString text = name.section(QLatin1Char('='), 1);
                QQuickItem* item = findShown(window->contentItem(), field);
                // A plain text field also hears that the user edited it.
                const bool typed =
                    item && (QMetaObject::invokeMethod(item, "edited", Q_ARG(QString, text)) ||
                             (item->setProperty("text", text) &&
                              (QMetaObject::invokeMethod(item, "textEdited"), true)));
                if (!typed) {
                    std::fprintf(stderr, "%s: no text field named %s\n", qPrintable(route),
                                 qPrintable(field));
                    ++failures;
                }
                continue;
            }
            if (name.startsWith(QLatin1String("memory:")) ||
                name.startsWith(QLatin1String("puzzle:"))) {
                // Both prefixes are seven characters long.
                QCoro::Task<bool> playing = name.startsWith(QLatin1String("memory:"))
                                                ? screens::playMemory(root.state(), name.mid(7))
                                                : screens::playPuzzle(root.state(), name.mid(7));
                const bool played = co_await std::move(playing);
                if (!played) {
                    std::fprintf(stderr, "%s: no game step %s\n", qPrintable(route),
                                 qPrintable(name));
                    ++failures;
                }
                continue;
            }
            if (name.startsWith(QLatin1String("hangman:"))) {
                const bool played = co_await screens::playHangman(root.state(), name.mid(8));
                if (!played) {
                    std::fprintf(stderr, "%s: no hangman step %s\n", qPrintable(route),
                                 qPrintable(name.mid(8)));
                    ++failures;
                }
                continue;
            }
            if (name == QLatin1String("peersearch:sample")) {
                QQuickItem* page = findShown(window->contentItem(), "searchPeerScreen");
                auto* search = page ? qobject_cast<SearchPeerController*>(
                                          page->property("controller").value<QObject*>())
                                    : nullptr;
                if (!search) {
                    std::fprintf(stderr, "%s: no library search shown\n", qPrintable(route));
                    ++failures;
                    continue;
                }
                search->setSearchForTests(screens::sampleHubLibraries);
                if (QQuickItem* field = findShown(page, "peerSearchField"))
                    field->setProperty("text", QStringLiteral("Lyon"));
                search->search(QStringLiteral("Lyon"));
                continue;
            }
            if (name.startsWith(QLatin1String("clip:"))) {
                // "clip:text" puts the text on the clipboard, "\n" standing for line breaks.
                QGuiApplication::clipboard()->setText(
                    name.mid(5).replace(QLatin1String("\\n"), QLatin1String("\n")));
                continue;
            }
            if (name == QLatin1String("sheet:fileshare")) {
                runDetached(FileShareSheetController::ask(
                    root.state().sheets(), QStringLiteral("ete-polars-co.vellumora.yml"),
                    QStringLiteral("Vellumora: Été")));
                continue;
            }
            if (name.startsWith(QLatin1String("play:"))) {
                if (!playCelebration(root.state(), *overlayClock, name.mid(5))) {
                    std::fprintf(stderr, "%s: no celebration named %s\n", qPrintable(route),
                                 qPrintable(name.mid(5)));
                    ++failures;
                } else if (!name.startsWith(QLatin1String("play:streak="))) {
                    replays << name.mid(5);
                }
                continue;
            }
            if (name == QLatin1String("sheet:camera")) {
                showCameraViewfinder(root.state().sheets(),
                                     new CameraShot(QCameraDevice(), {300, 450}, 85, outDir));
                continue;
            }
            if (name == QLatin1String("sheet:recoverycode")) {
                root.state().sheets().show(
                    QUrl(QStringLiteral(
                        "qrc:/Vellumora/Ui/ui/devices/recovery/RecoveryCodeDisplaySheet.qml")),
                    new RecoveryCodeDisplayController(
                        QStringLiteral("k7mq4ztp9wxa"), {}, root.state().snackBars(),
                        [&root](const QString& key) {
                            return TranslationService::translate(root.state().settings().locale(),
                                                                 key);
                        }));
                continue;
            }
            if (name == QLatin1String("sheet:recoveryinput")) {
                RecoveryCodeInputController::Deps deps;
                deps.translate = [&root](const QString& key) {
                    return TranslationService::translate(root.state().settings().locale(), key);
                };
                runDetached(RecoveryCodeInputController::ask(root.state().sheets(), deps));
                continue;
            }
            if (name == QLatin1String("sheet:invite")) {
                // Other libraries reach this one on its peer listener.
                co_await root.state().api().startPeerListener(0);
                showInviteShareSheet(root.state());
                continue;
            }
            if (name.startsWith(QLatin1String("submit:"))) {
                // "submit:field" submits the shown text field as the Enter key does.
                QQuickItem* field = findShown(window->contentItem(), name.mid(7));
                if (!field || !QMetaObject::invokeMethod(field, "accepted")) {
                    std::fprintf(stderr, "%s: no text field named %s\n", qPrintable(route),
                                 qPrintable(name.mid(7)));
                    ++failures;
                }
                continue;
            }
            if (name.startsWith(QLatin1String("tap:"))) {
                QQuickItem* tile = findShown(window->contentItem(), name.mid(4));
                if (!tile || !QMetaObject::invokeMethod(tile, "tapped")) {
                    std::fprintf(stderr, "%s: no tile named %s\n", qPrintable(route),
                                 qPrintable(name.mid(4)));
                    ++failures;
                }
                continue;
            }
            if (name.startsWith(QLatin1String("tick:"))) {
                // "tick:name" ticks the box with that object name as a user would.
                QQuickItem* box = findShown(window->contentItem(), name.mid(5));
                if (!box || !QMetaObject::invokeMethod(box, "toggle") ||
                    !QMetaObject::invokeMethod(box, "toggled")) {
                    std::fprintf(stderr, "%s: no tickbox named %s\n", qPrintable(route),
                                 qPrintable(name.mid(5)));
                    ++failures;
                }
                continue;
            }
            QQuickItem* button = findShown(window->contentItem(), name);
            if (!button || !QMetaObject::invokeMethod(button, "clicked")) {
                std::fprintf(stderr, "%s: no button named %s\n", qPrintable(route),
                             qPrintable(name));
                ++failures;
            }
        }
        if (parts.size() > 1)
            co_await sleepMs(900); // the page's own animations
        if (audiobooks) {
            co_await sleepMs(600); // the search on the stand-in, then the player's load
            audiobooks->advance();
        }
        // A book list shows its books once its load is in (at most 5 s); the library page builds
        // its books tab over several frames, so the list may not stand yet.
        for (int i = 0; i < 30 && findShown(window->contentItem(), "libraryScreen") &&
                        !findShown(window->contentItem(), "booksTabList");
             ++i)
            co_await sleepMs(100);
        for (int i = 0; i < 50 && findShown(window->contentItem(), "bookListLoading"); ++i)
            co_await sleepMs(100);
        // The online search shows its results once the catalogues answered.
        for (int i = 0; i < 50 && findShown(window->contentItem(), "externalSearchLoading"); ++i)
            co_await sleepMs(100);
        // The statistics show their figures once applied (at most 10 s), then fade them in.
        for (int i = 0; i < 100 && findShown(window->contentItem(), "statisticsLoading"); ++i)
            co_await sleepMs(100);
        for (int i = 0; i < 30; ++i) {
            QQuickItem* body = findShown(window->contentItem(), "statisticsBody");
            if (!body || body->opacity() >= 1)
                break;
            co_await sleepMs(100);
        }
        // The loans page shows its lists once its first fetch is in.
        for (int i = 0; i < 50 && findShown(window->contentItem(), "loansLoading"); ++i)
            co_await sleepMs(100);
        // The device pages show their lists once loaded, the code entry its installations once
        // the discovery's wait is over.
        for (const char* loading :
             {"devicesLoading", "syncReviewLoading", "pairingPeersLoading", "generating"})
            for (int i = 0; i < 60 && findShown(window->contentItem(), loading); ++i)
                co_await sleepMs(100);
        if (findShown(window->contentItem(), "libraryScreen") ||
            findShown(window->contentItem(), "loansScreen"))
            co_await sleepMs(400); // covers decode and fade in
        for (int i = 0; i < 80 && findShown(window->contentItem(), "networkSearchLoading"); ++i)
            co_await sleepMs(100);
        // Another library's page shows its books once the library answered, then their covers.
        for (int i = 0; i < 300 && findShown(window->contentItem(), "peerLibraryLoading"); ++i)
            co_await sleepMs(100);
        if (findShown(window->contentItem(), "peerLibraryScreen"))
            co_await sleepMs(1500);
        if (findShown(window->contentItem(), "myNetworkList"))
            co_await sleepMs(1500); // the hub answers, then the probes
        if (findShown(window->contentItem(), "externalSearchScreen"))
            co_await sleepMs(900); // covers come over the network, then fade in
        for (const int width : kWidths) {
            window->resize(width, pictures.height);
            // Charts draw their new size a few events after the layout has settled.
            co_await sleepMs(findShown(window->contentItem(), "statisticsBody") ? 600 : 150);
            if (!replays.isEmpty()) {
                clearCelebrations(root.state());
                for (const QString& play : replays)
                    playCelebration(root.state(), *overlayClock, play);
                co_await sleepMs(600); // the views load and their effects draw
            }
            for (const QString& name : reveals) {
                if (!reveal(window->contentItem(), name)) {
                    std::fprintf(stderr, "%s: nothing to scroll to named %s\n", qPrintable(route),
                                 qPrintable(name));
                    ++failures;
                }
            }
            if (!reveals.isEmpty())
                co_await sleepMs(150);
            const QImage image = window->grabWindow();
            const QString file =
                QStringLiteral("%1/%2%3%4.png")
                    .arg(outDir, fileNameOf(route),
                         (theme.isEmpty() ? QString() : "-" + theme) +
                             (language.isEmpty() ? QString() : "-" + language) +
                             (pictures.goal.isEmpty() ? QString() : "-goal-" + pictures.goal),
                         width == kWidths[0] ? QString() : "-" + QString::number(width));
            if (image.isNull() || !image.save(file)) {
                std::fprintf(stderr, "could not render %s\n", qPrintable(route));
                ++failures;
            } else {
                std::printf("%s -> %s\n", qPrintable(root.router().location()), qPrintable(file));
            }
        }
    }
    co_return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv); // the charts draw through Graphics View
    QGuiApplication::setApplicationName("Vellumora");
    QGuiApplication::setOrganizationName("Vellumora");
    QGuiApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vellumora_screens <output folder> [--theme=<id>] "
                             "[--lang=<tag>] [route…]\n");
        return 2;
    }
    QStringList routes = args.mid(2);
    RenderOptions options;
    for (auto it = routes.begin(); it != routes.end();) {
        if (*it == QLatin1String("--flashes") || *it == QLatin1String("--peers") ||
            *it == QLatin1String("--camera")) {
            (*it == QLatin1String("--flashes") ? options.flashes
             : *it == QLatin1String("--peers") ? options.peers
                                               : options.camera) = true;
            it = routes.erase(it);
        } else if (*it == QLatin1String("--commerce")) {
            options.commerce = true;
            it = routes.erase(it);
        } else if (*it == QLatin1String("--network")) {
            options.network = true;
            it = routes.erase(it);
        } else if (*it == QLatin1String("--collections") ||
                   it->startsWith(QLatin1String("--collections="))) {
            options.collections = it->contains(QLatin1Char('=')) ? it->section(QLatin1Char('='), 1)
                                                                 : QStringLiteral("filled");
            it = routes.erase(it);
        } else if (*it == QLatin1String("--backups") || *it == QLatin1String("--hold-restore")) {
            (*it == QLatin1String("--backups") ? options.backups : options.holdRestore) = true;
            it = routes.erase(it);
        } else if (it->startsWith(QLatin1String("--audio="))) {
            options.audioState = it->mid(8);
            it = routes.erase(it);
        } else if (it->startsWith(QLatin1String("--height="))) {
            options.height = std::max(200, it->mid(9).toInt());
            it = routes.erase(it);
        } else if (it->startsWith(QLatin1String("--goal="))) {
            options.goal = it->mid(7);
            it = routes.erase(it);
        } else if (*it == QLatin1String("--rollback-point")) {
            options.rollbackPoint = true;
            it = routes.erase(it);
        } else if (*it == QLatin1String("--reminder")) {
            options.reminder = true;
            it = routes.erase(it);
        } else if (*it == QLatin1String("--no-loans")) {
            options.noLoans = true;
            it = routes.erase(it);
        } else if (*it == QLatin1String("--devices")) {
            options.devices = true;
            it = routes.erase(it);
        } else if (*it == QLatin1String("--loans-off")) {
            options.loansOff = true;
            it = routes.erase(it);
        } else if (it->startsWith(QLatin1String("--theme="))) {
            options.theme = it->mid(8);
            it = routes.erase(it);
        } else if (it->startsWith(QLatin1String("--lang="))) {
            options.language = it->mid(7);
            it = routes.erase(it);
        } else {
            ++it;
        }
    }
    int code = 1;
    runDetached(
        [](QString out, QStringList routes, RenderOptions o, int& result) -> QCoro::Task<void> {
            result = co_await render(std::move(out), std::move(routes), std::move(o));
            QCoreApplication::exit(0);
        }(args[1], routes, options, code));
    QGuiApplication::exec();
    return code;
}
