/*
 * Holds the table that turns a location into a screen name with arguments, and fills it with the
 * frame's routes. A lookup splits the path into segments, takes the first pattern that fits and
 * packs the location, the extra object and the raw path parameters into a request. The router then
 * runs the route's guard on that request and, if the guard lets it stay, the builder. Builders
 * read their arguments from the extra, the query or the path, and report a missing record through
 * buildError. Because the first match wins, fixed patterns must be registered before parameter
 * patterns of the same length.
 */
#include "ui/frame/route_table.h"

#include "models/books/book.h"
#include "models/contacts/contact.h"
#include "models/network/library_relation.h"
#include "providers/network/invite_link.h"
#include "providers/theme_provider.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

namespace vellumora {

// A parameter that is present but empty gives an empty string, not none: "?tab=" and a location
// without "tab" are told apart. With a repeated name the first value counts.
std::optional<QString> RouteRequest::query(const QString& name) const
{
    const QUrlQuery q(url);
    if (!q.hasQueryItem(name))
        return std::nullopt;
    return q.queryItemValue(name, QUrl::FullyDecoded);
}

// The whole text has to be a number that fits: "12" gives 12, while "12a", an empty text and a
// number beyond 64 bits give 0. A caller cannot tell these from a real 0.
qint64 RouteRequest::integerOf(const std::optional<QString>& text)
{
    if (!text)
        return 0;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? value : 0;
}

std::optional<QVariantMap> RouteRequest::extraMap() const
{
    // The type has to be exactly a variant map; other types are not converted, so a Book or
    // Contact extra gives none here.
    if (extra.typeId() == QMetaType::QVariantMap)
        return extra.toMap();
    return std::nullopt;
}

void RouteTable::add(RouteDefinition route)
{
    routes_.push_back(std::move(route));
}

// The returned match points into routes_, so a later add() may leave it dangling. Empty segments
// are dropped, which makes "/books/" match "/books".
std::optional<RouteTable::Match> RouteTable::match(const QUrl& url, const QVariant& extra) const
{
    // The path is split while still encoded, so an escaped slash stays inside its segment:
    // "/directory/a%2Fb" has two segments, not three.
    const QString path = url.path(QUrl::FullyEncoded);
    const QStringList segments = path.split('/', Qt::SkipEmptyParts);
    if (!path.startsWith('/'))
        return std::nullopt;
    for (const RouteDefinition& route : routes_) {
        const QStringList parts = route.pattern.split('/', Qt::SkipEmptyParts);
        if (parts.size() != segments.size())
            continue;
        QMap<QString, QString> params;
        bool matches = true;
        // For "/books/:id/edit" and "/books/7/edit" this compares "books", stores "7" under "id"
        // and compares "edit". The first fixed segment that differs ends the loop, and the
        // parameters gathered so far are thrown away with it.
        for (qsizetype i = 0; i < parts.size() && matches; ++i) {
            if (parts[i].startsWith(':'))
                params.insert(parts[i].mid(1), segments[i]);
            else
                matches = parts[i] == segments[i];
        }
        if (matches)
            return Match{&route, RouteRequest{url, extra, params}};
    }
    return std::nullopt;
}

namespace {

RouteScreen screen(QString name, QVariantMap args = {})
{
    return RouteScreen{std::move(name), std::move(args), {}, false};
}

// A message that is not empty makes the router show its error screen and skip the screen's
// controller.
RouteScreen failed(QString name, QString message)
{
    return RouteScreen{std::move(name), {}, std::move(message), false};
}

// Books, shelves and collections are one LibraryScreen opened on tab 0, 1 or 2, shown without a
// transition. The tab is inserted last, so it replaces an "initialTab" already in `more`.
RouteScreen libraryTab(int tab, QVariantMap more = {})
{
    more.insert(QStringLiteral("initialTab"), tab);
    RouteScreen s = screen(QStringLiteral("LibraryScreen"), std::move(more));
    s.noTransition = true;
    return s;
}

RouteScreen networkTab(int tab)
{
    return screen(QStringLiteral("NetworkScreen"), {{QStringLiteral("initialTab"), tab}});
}

// Absent text becomes an invalid variant rather than an empty string, so a screen can still tell
// "not given" from "given empty".
QVariant optionalText(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// The book of a details or edit route: a Book extra, or a map read as a book record.
std::optional<Book> bookFromExtra(const QVariant& extra)
{
    // The cast is sound only because the stored type was just compared; the book is returned as a
    // copy.
    if (extra.metaType() == QMetaType::fromType<Book>())
        return *static_cast<const Book*>(extra.constData());
    if (extra.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // The map goes through JSON text because Book::fromJson takes nlohmann's type, not Qt's. An
    // exception from the parser leaves the builder, and the router turns it into a build error.
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(extra.toMap())).toJson();
    return Book::fromJson(nlohmann::ordered_json::parse(json.toStdString()));
}

// The value under `key` of the extra map when present and not null, else the query parameter.
QVariant fromExtraOrQuery(const RouteRequest& r, const QString& key)
{
    // A key that is in the map but null falls through to the query, so {"isbn": null} with
    // "?isbn=123" gives "123".
    if (const auto map = r.extraMap()) {
        const QVariant value = map->value(key);
        if (value.isValid() && !value.isNull())
            return value;
    }
    return optionalText(r.query(key));
}

// Gives screens text whatever type the caller put in the map: a number 7 becomes "7". Null stays
// an invalid variant, because toString() would turn it into an empty string.
QVariant valueAsText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

// A map passed as the extra is taken as the payload already decoded. Otherwise "d" is decoded, and
// a failure is logged and treated like a missing payload.
std::optional<QVariantMap> invitePayload(const RouteRequest& r)
{
    if (const auto map = r.extraMap())
        return map;
    const auto d = r.query(QStringLiteral("d"));
    if (!d)
        return std::nullopt;
    try {
        return InviteLink::decodePayload(*d);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Invite query param decode error: " +
                                  QString::fromStdString(e.what());
        return std::nullopt;
    }
}

// A missing parameter reads as empty text and so gives 0, as does a segment that is no number:
// "/books/abc" yields id 0.
qint64 pathInteger(const RouteRequest& r, const QString& name)
{
    return RouteRequest::integerOf(r.params.value(name));
}

} // namespace

// The builders and guards stored in the table outlive this call, so they capture the settings
// pointer by value. Only the local helpers, which end with the call, hold a reference to the table
// itself.
void registerFrameRoutes(RouteTable& t, const ThemeProvider& settings)
{
    const ThemeProvider* s = &settings;
    auto top = [&t](QString pattern, std::function<RouteScreen(const RouteRequest&)> build) {
        t.add({std::move(pattern), false, nullptr, std::move(build)});
    };
    auto shell = [&t](QString pattern, std::function<RouteScreen(const RouteRequest&)> build,
                      std::function<std::optional<QString>(const RouteRequest&)> guard = nullptr) {
        t.add({std::move(pattern), true, std::move(guard), std::move(build)});
    };
    auto plain = [](const char* name) {
        return [n = QString::fromLatin1(name)](const RouteRequest&) { return screen(n); };
    };
    // The condition is evaluated at each navigation, so a setting changed while running takes
    // effect without a new table. Guards can chain: with both the memory game and the games
    // switched off, "/memory-game" goes to "/games" and from there to "/dashboard".
    auto unless = [](std::function<bool()> enabled, const char* target) {
        return [enabled = std::move(enabled), target = QString::fromLatin1(target)](
                   const RouteRequest&) -> std::optional<QString> {
            if (enabled())
                return std::nullopt;
            return target;
        };
    };
    // Compares the path without its query. "/contacts/" matches the "/contacts" pattern but is not
    // equal to it, so it is not redirected and the route's own builder answers.
    auto exactly = [](const char* path, const char* target) {
        return [path = QString::fromLatin1(path), target = QString::fromLatin1(target)](
                   const RouteRequest& r) -> std::optional<QString> {
            if (r.path() == path)
                return target;
            return std::nullopt;
        };
    };

    // Outside the shell.
    top("/onboarding", plain("OnboardingTourScreen"));
    top("/login", plain("LoginScreen"));
    top("/shelves-management", plain("ShelfManagementScreen"));
    top("/invite", [](const RouteRequest& r) {
        // Without a usable payload the link still opens something: the library's first tab instead
        // of an error.
        if (const auto payload = invitePayload(r))
            return screen(QStringLiteral("InviteAcceptanceScreen"),
                          {{QStringLiteral("payload"), *payload}});
        return libraryTab(0);
    });

    // Inside the shell.
    shell("/dashboard", [](const RouteRequest& r) {
        return screen(QStringLiteral("DashboardScreen"),
                      {{QStringLiteral("tab"), RouteRequest::integerOf(r.query("tab"))}});
    });
    shell("/games", plain("GamesHubScreen"),
          unless([s] { return s->gamesEnabled(); }, "/dashboard"));
    shell("/memory-game", plain("MemoryGameScreen"),
          unless([s] { return s->memoryGameEnabled(); }, "/games"));
    shell("/sliding-puzzle", plain("SlidingPuzzleScreen"),
          unless([s] { return s->slidingPuzzleEnabled(); }, "/games"));
    shell("/hangman", plain("HangmanScreen"),
          unless([s] { return s->hangmanEnabled(); }, "/games"));
    shell("/operation-log", plain("OperationLogScreen"),
          unless([s] { return s->operationLogViewerEnabled(); }, "/settings"));
    shell("/device-pairing", plain("DevicePairingScreen"));
    shell("/sync-review", plain("SyncReviewScreen"));
    shell("/books", [](const RouteRequest&) { return libraryTab(0); });
    // Has to stay ahead of "/books/:id", which has the same number of segments and would take
    // "add" as an id.
    shell("/books/add", [](const RouteRequest& r) {
        QVariantMap args;
        // Each key is put into the arguments even when neither source has it; the screen then
        // finds an invalid variant.
        for (const char* key : {"isbn", "collectionId", "collectionName", "shelfId", "shelfName"})
            args.insert(key, valueAsText(fromExtraOrQuery(r, key)));
        return screen(QStringLiteral("AddBookScreen"), args);
    });
    shell("/books/:id", [](const RouteRequest& r) {
        // The book is optional here: a typed "/books/7" carries no extra, so the screen gets an
        // invalid book and the id 7.
        const auto book = bookFromExtra(r.extra);
        return screen(QStringLiteral("BookDetailsScreen"),
                      {{QStringLiteral("book"), book ? QVariant::fromValue(*book) : QVariant()},
                       {QStringLiteral("id"), pathInteger(r, "id")}});
    });
    shell("/books/:id/edit", [](const RouteRequest& r) {
        const auto book = bookFromExtra(r.extra);
        if (!book)
            return failed(QStringLiteral("EditBookScreen"),
                          QStringLiteral("Direct navigation to edit not fully supported without "
                                         "object properly passed yet. Please go via details."));
        return screen(QStringLiteral("EditBookScreen"),
                      {{QStringLiteral("book"), QVariant::fromValue(*book)}});
    });
    shell("/books/:id/notes", [](const RouteRequest& r) {
        return screen(QStringLiteral("BookNotesScreen"),
                      {{QStringLiteral("bookId"), pathInteger(r, "id")}});
    });
    shell("/books/:id/copies", [](const RouteRequest& r) {
        const auto map = r.extraMap();
        const QVariant title = map ? map->value("bookTitle") : QVariant();
        return screen(QStringLiteral("BookCopiesScreen"),
                      {{QStringLiteral("bookId"), pathInteger(r, "id")},
                       {QStringLiteral("bookTitle"),
                        title.isValid() && !title.isNull() ? title.toString() : QString()}});
    });
    shell("/search/external", plain("ExternalSearchScreen"));
    shell(
        "/network",
        [](const RouteRequest& r) {
            // Any tab other than "discover", including none, opens the first one.
            return networkTab(r.query("tab") == QStringLiteral("discover") ? 1 : 0);
        },
        [](const RouteRequest& r) -> std::optional<QString> {
            // Only these two fixed words reach the new location, so the text can be appended
            // without encoding.
            const auto tab = r.query("tab");
            if (tab == QStringLiteral("lent") || tab == QStringLiteral("borrowed"))
                return "/requests?tab=" + *tab;
            return std::nullopt;
        });
    // Serves both contact patterns. The record must come as a Contact extra; the id in the path is
    // not read, so a typed address lands on the network's first tab.
    auto contactDetails = [](const RouteRequest& r) {
        if (r.extra.metaType() == QMetaType::fromType<Contact>())
            return screen(QStringLiteral("ContactDetailsScreen"),
                          {{QStringLiteral("contact"), r.extra}});
        return networkTab(0);
    };
    shell("/network/contact/:id", contactDetails);
    shell(
        "/contacts", [](const RouteRequest&) { return networkTab(0); },
        exactly("/contacts", "/network"));
    shell("/contacts/add", plain("AddContactScreen"));
    shell("/contacts/:id", contactDetails);
    shell("/scan", [](const RouteRequest& r) {
        const auto map = r.extraMap();
        QVariantMap args;
        for (const char* key : {"shelfId", "shelfName", "collectionName"})
            args.insert(key, valueAsText(fromExtraOrQuery(r, key)));
        // Unlike the keys above, a "collectionId" in the map wins even when it is null:
        // {"collectionId": null} with "?collectionId=5" gives an invalid value, not "5".
        if (map && map->contains("collectionId"))
            args.insert("collectionId", valueAsText(map->value("collectionId")));
        else
            args.insert("collectionId", optionalText(r.query("collectionId")));
        // In the map only a real boolean true switches this on; the text "true" does not. In the
        // query it is the exact word "true" that counts, so "batch=1" is off.
        if (map && map->contains("batch")) {
            const QVariant batch = map->value("batch");
            args.insert("batch", batch.typeId() == QMetaType::Bool && batch.toBool());
        } else {
            args.insert("batch", r.query("batch") == QStringLiteral("true"));
        }
        return screen(QStringLiteral("ScanScreen"), args);
    });
    shell("/scan-qr", plain("ScanQrScreen"));
    shell(
        "/p2p", [](const RouteRequest&) { return networkTab(0); },
        [](const RouteRequest&) -> std::optional<QString> { return QStringLiteral("/network"); });
    shell("/requests", [](const RouteRequest& r) {
        return screen(QStringLiteral("LoansScreen"),
                      {{QStringLiteral("tab"), optionalText(r.query("tab"))},
                       {QStringLiteral("status"), optionalText(r.query("status"))}});
    });
    shell("/profile", plain("ProfileScreen"));
    shell("/profile/link-device", plain("LinkDeviceScreen"));
    shell("/peers", [](const RouteRequest&) { return networkTab(0); });
    shell("/peers/search", plain("SearchPeerScreen"));
    shell("/peers/:id/books", [](const RouteRequest& r) {
        // The peer's data is read from the map, not from the path's id. Missing entries fall back
        // to 0, empty text or false, and the optional texts in the loop below to an invalid
        // variant.
        const auto map = r.extraMap();
        if (!map)
            return failed(QStringLiteral("PeerBookListScreen"),
                          QStringLiteral("The peer's library needs its peer record."));
        QVariantMap args;
        args.insert("id", map->value("id").toLongLong());
        args.insert("name", map->value("name").toString());
        args.insert("url", map->value("url").toString());
        args.insert("hasRelayCredentials", map->value("hasRelayCredentials").toBool());
        for (const char* key : {"nodeId", "caption", "initialSearch"})
            args.insert(key, valueAsText(map->value(key)));
        return screen(QStringLiteral("PeerBookListScreen"), args);
    });
    shell("/peers/:id/details", [](const RouteRequest& r) {
        if (r.extra.metaType() != QMetaType::fromType<LibraryRelation>())
            return failed(QStringLiteral("PeerDetailScreen"),
                          QStringLiteral("The peer details need the library relation."));
        return screen(QStringLiteral("PeerDetailScreen"), {{QStringLiteral("relation"), r.extra}});
    });
    shell("/statistics", plain("StatisticsScreen"));
    shell("/settings", plain("SettingsScreen"));
    shell("/settings/migration-wizard", plain("MigrationWizardScreen"));
    // The guard's target resolves to the same tab as the builder, so "/directory/", which the
    // exact comparison misses, still shows the right page.
    shell(
        "/directory", [](const RouteRequest&) { return networkTab(1); },
        exactly("/directory", "/network?tab=discover"));
    shell("/directory/:nodeId", [](const RouteRequest& r) {
        return screen(QStringLiteral("LibraryCatalogScreen"),
                      {{QStringLiteral("nodeId"),
                        QUrl::fromPercentEncoding(r.params.value("nodeId").toUtf8())}});
    });
    shell("/notifications", plain("NotificationsScreen"));
    shell("/help", [](const RouteRequest& r) {
        return screen(QStringLiteral("HelpScreen"),
                      {{QStringLiteral("topic"), optionalText(r.query("topic"))}});
    });
    shell("/animations-test", plain("AnimationsTestScreen"));
    shell("/network-search", plain("NetworkSearchScreen"));
    shell("/shelves", [](const RouteRequest& r) {
        return libraryTab(1, {{QStringLiteral("tag"), optionalText(r.query("tag"))}});
    });
    shell("/feedback", plain("FeedbackScreen"));
    shell("/collections", [](const RouteRequest&) { return libraryTab(2); });
    // "/collections/:id" is the collections area's (it reads the collections).
}

} // namespace vellumora
