#pragma once

// Another library for the pictures of /peers/<id>/books: a vellumora-core process on 127.0.0.2
// holding a small catalogue with painted covers (served from loopback), connected to this library
// and accepting it, as after a connection on the local network. "/peers/sample/books" opens its
// page. Test tooling only.

#include "app/support/core_program.h"

#include "models/network/library_relation.h"
#include "services/api/api_service.h"
#include "services/http/http_client.h"
#include "ui/frame/state/app_state.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace vellumora::screens {

inline constexpr const char* kSamplePeerRoute = "/peers/sample/books";
// The details of the same library, with a caption of ours.
inline constexpr const char* kSamplePeerDetailsRoute = "/peers/sample/details";

// Serves painted covers at /c/<n>.jpg.
class SampleCoverServer
{
public:
    explicit SampleCoverServer(std::map<int, QByteArray> covers) : covers_(std::move(covers))
    {
        server_.Get(R"(/c/(\d+)\.jpg)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        const auto it = covers_.find(std::stoi(req.matches[1]));
                        if (it == covers_.end()) {
                            res.status = 404;
                            return;
                        }
                        res.set_content(it->second.toStdString(), "image/jpeg");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~SampleCoverServer()
    {
        server_.stop();
        thread_.join();
    }
    QString coverUrl(int n) const
    {
        return QStringLiteral("http://127.0.0.1:%1/c/%2.jpg").arg(port_).arg(n);
    }

private:
    std::map<int, QByteArray> covers_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

struct SamplePeerLibrary
{
    QTemporaryDir dir;
    std::unique_ptr<testing::CoreProgram> core;
    std::unique_ptr<SampleCoverServer> covers;
    QString url;
    std::int64_t peerId = 0;
};

inline bool wantsSamplePeer(const QStringList& routes)
{
    return std::any_of(routes.begin(), routes.end(), [](const QString& r) {
        // The network search looks through the same library.
        return r.startsWith(QLatin1String(kSamplePeerRoute)) ||
               r.startsWith(QLatin1String(kSamplePeerDetailsRoute)) ||
               r.startsWith(QLatin1String("/network-search"));
    });
}

struct SamplePeerBook
{
    const char* title;
    const char* author;
    const char* isbn;
    const char* publisher;
    int year;
    int copies; // free copies (-1: one copy, lent out)
};
inline std::vector<SamplePeerBook> samplePeerBooks()
{
    return {
        {"Station Eleven", "Emily St. John Mandel", "9780385353304", "Knopf", 2014, 1},
        {"The Overstory", "Richard Powers", "9780393635522", "W. W. Norton", 2018, 2},
        {"Piranesi", "Susanna Clarke", "9781635575637", "Bloomsbury", 2020, 1},
        {"Homegoing", "Yaa Gyasi", "9781101947135", "Knopf", 2016, -1},
        {"La Vérité sur l'affaire Harry Quebert", "Joël Dicker", "9782877068161", "De Fallois",
         2012, 1},
        {"Never Let Me Go", "Kazuo Ishiguro", "9781400078776", "Faber", 2005, 1},
        {"The Shadow of the Wind", "Carlos Ruiz Zafón", "9780143034902", "Planeta", 2001, 1},
        {"Americanah", "Chimamanda Ngozi Adichie", "9780307455925", "Knopf", 2013, 1},
        {"The Book Thief", "Markus Zusak", "9780375842207", "Picador", 2005, -1},
        {"Pachinko", "Min Jin Lee", "9781455563920", "Grand Central", 2017, 1},
        {"Die Vermessung der Welt", "Daniel Kehlmann", "9783498035280", "Rowohlt", 2005, 1},
        {"Cien años de soledad", "Gabriel García Márquez", "9780307474728", "Sudamericana", 1967,
         1},
        {"The Goldfinch", "Donna Tartt", "9780316055437", "Little, Brown", 2013, 1},
        {"Klara and the Sun", "Kazuo Ishiguro", "9780593318171", "Faber", 2021, 1},
        {"A Gentleman in Moscow", "Amor Towles", "9780670026197", "Viking", 2016, 2},
        {"Beloved", "Toni Morrison", "9781400033416", "Knopf", 1987, 1},
        {"The Remains of the Day", "Kazuo Ishiguro", "9780679731726", "Faber", 1989, 1},
        {"Circe", "Madeline Miller", "9780316556347", "Little, Brown", 2018, 1},
    };
}

// Request bodies, made outside the coroutine below (GCC 12 mis-compiles literals there).
inline nlohmann::ordered_json samplePeerBody(const char* key, const char* value)
{
    return nlohmann::ordered_json{{key, value}};
}
inline QStringList samplePeerArguments()
{
    return {QStringLiteral("--library-uuid"), QStringLiteral("sample-peer-uuid")};
}
inline nlohmann::ordered_json samplePeerListener()
{
    return nlohmann::ordered_json{{"address", "127.0.0.2"}, {"port", 0}};
}
inline nlohmann::ordered_json samplePeerBookBody(const SamplePeerBook& s, int n,
                                                 const QString& cover)
{
    // Most books of a lending library carry no reading status of their owner.
    const char* status = n % 4 == 2 ? "read" : n % 5 == 4 ? "reading" : "";
    return nlohmann::ordered_json{
        {"reading_status", status},
        {"title", s.title},
        {"author", s.author},
        {"isbn", s.isbn},
        {"publisher", s.publisher},
        {"publication_year", s.year},
        {"cover_url", cover.toStdString()},
        {"summary", "A copy from the shelves of the Atelier, kept in good condition and ready to "
                    "lend."},
        {"owned", true}};
}
inline nlohmann::ordered_json samplePeerCopy(std::int64_t book, bool lent)
{
    return nlohmann::ordered_json{{"book_id", book}, {"status", lent ? "lent" : "available"}};
}

// Where the other library's cover files are numbered from: a multiple of the 8 grounds.
constexpr int kPeerCoverIndexes = 800;

// With the root made: the other library, its books and the connection both ways. `paint` paints
// a cover into a file and answers its path.
inline QCoro::Task<void>
addSamplePeerLibrary(SamplePeerLibrary& peer, AppState& state,
                     std::function<QString(int, const QString&, const QString&)> paint)
{
    const std::vector<SamplePeerBook> books = samplePeerBooks();
    try {
        std::map<int, QByteArray> painted;
        int n = 0;
        for (const SamplePeerBook& s : books) {
            // Files of their own (this library's books own "sample-0" and up): the same
            // grounds as the indexes 3 and up, which would overwrite this library's covers.
            QFile file(paint(kPeerCoverIndexes + n + 3, QString::fromUtf8(s.title),
                             QString::fromUtf8(s.author)));
            if (file.open(QIODevice::ReadOnly))
                painted[n] = file.readAll();
            ++n;
        }
        peer.covers = std::make_unique<SampleCoverServer>(std::move(painted));
        peer.core = std::make_unique<testing::CoreProgram>(
            peer.dir.filePath(QStringLiteral("other.db")), samplePeerArguments());
        HttpClient other(QStringLiteral("http://127.0.0.1:%1").arg(peer.core->port()));
        const nlohmann::ordered_json setup = samplePeerBody("library_name", "Atelier des livres");
        co_await other.post(QStringLiteral("/api/setup"), setup);
        const nlohmann::ordered_json where = samplePeerListener();
        const HttpResponse listener =
            co_await other.post(QStringLiteral("/api/devices/listener"), where);
        peer.url = QStringLiteral("http://127.0.0.2:%1").arg(listener.data["port"].get<int>());
        n = 0;
        for (const SamplePeerBook& s : books) {
            const nlohmann::ordered_json body = samplePeerBookBody(s, n, peer.covers->coverUrl(n));
            ++n;
            const HttpResponse created = co_await other.post(QStringLiteral("/api/books"), body);
            const auto id = created.data.contains("id")
                                ? created.data["id"].get<std::int64_t>()
                                : created.data["book"]["id"].get<std::int64_t>();
            for (int c = 0; c < std::max(1, s.copies); ++c) {
                const nlohmann::ordered_json copy = samplePeerCopy(id, s.copies < 0);
                co_await other.post(QStringLiteral("/api/copies"), copy);
            }
        }
        // Most books have been on the shelves for a while.
        {
            sqlite3* db = nullptr;
            const QByteArray file = peer.dir.filePath(QStringLiteral("other.db")).toUtf8();
            if (sqlite3_open(file.constData(), &db) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 2000);
                sqlite3_exec(db, "UPDATE books SET added_at = '2025-09-14T10:00:00Z' WHERE id > 2",
                             nullptr, nullptr, nullptr);
            }
            sqlite3_close(db);
        }
        // The handshake tells the other library where this one listens.
        co_await state.api().startPeerListener(0);
        ApiService::PeerConnection connection;
        connection.name = QStringLiteral("Atelier des livres");
        connection.url = peer.url;
        const ApiResponse connected = co_await state.api().connectPeer(connection);
        peer.peerId = connected.data.value("id", std::int64_t(0));
        const HttpResponse theirs = co_await other.get(QStringLiteral("/api/peers"));
        const nlohmann::ordered_json active = samplePeerBody("status", "active");
        for (const auto& p : theirs.data["data"])
            co_await other.put(QStringLiteral("/api/peers/%1/status").arg(p["id"].get<int>()),
                               active);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample peer library: %s\n", e.what());
    }
}

// The page of the sample library as a card of the network list opens it (no directory entry:
// the pictures have no hub).
inline QVariant samplePeerExtra(const SamplePeerLibrary& peer)
{
    return QVariantMap{{QStringLiteral("id"), qint64(peer.peerId)},
                       {QStringLiteral("name"), QStringLiteral("Atelier des livres")},
                       {QStringLiteral("url"), peer.url},
                       {QStringLiteral("hasRelayCredentials"), false},
                       {QStringLiteral("caption"), QStringLiteral("Rue des Carmes, Tuesdays")}};
}

// The sample library as the network list knows it: its saved record as the core lists it, by
// its library UUID.
inline QVariant samplePeerRelationIn(const nlohmann::ordered_json& body, std::int64_t peerId)
{
    if (!body.is_object() || !body.contains("data") || !body["data"].is_array())
        return {};
    for (const auto& record : body["data"]) {
        if (record.value("id", std::int64_t(0)) != peerId)
            continue;
        const NetworkMember member = NetworkMember::fromPeer(record);
        LibraryRelation relation(
            {.nodeId = member.libraryUuid().value_or(QString()), .member = member});
        return QVariant::fromValue(relation);
    }
    return {};
}
inline QString samplePeerCaption()
{
    return QStringLiteral("Rue des Carmes, Tuesdays");
}

// The details page's extra, the library given a caption of ours first.
inline QCoro::Task<QVariant> samplePeerRelation(const SamplePeerLibrary& peer, AppState& state)
{
    QVariant relation;
    try {
        const QString caption = samplePeerCaption();
        co_await state.api().updatePeerDisplayName(peer.peerId, caption);
        const ApiResponse peers = co_await state.api().getPeers();
        relation = samplePeerRelationIn(peers.data, peer.peerId);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample peer relation: %s\n", e.what());
    }
    co_return relation;
}

} // namespace vellumora::screens
