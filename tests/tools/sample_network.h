/*
 * Works in two stages that share one SampleNetwork. prepareSampleNetwork starts the hub process
 * and puts the discovery fakes in place before the root exists; addSampleNetwork then fills them:
 * saved peers through the core's HTTP port, corrected by SQL in the library file, next the hub's
 * directory, last the announcements of nearby installations. A hub that fails to start, or an
 * error while saving peers, is printed to stderr and the later steps still run. sampleHubLibraries
 * stands apart: it answers fixed data and touches none of this state.
 */
#pragma once

// A network for the pictures of /network: saved libraries of every kind (reached directly, through
// a relay, with a stale token, asking to connect), libraries of a hub process this library follows
// or that ask to follow it, and installations found on the local network through the scripted
// discovery platform. Test tooling only.

#include "app/services/fake_discovery_platform.h"
#include "app/support/hub_program.h"

#include "providers/hub_directory_provider.h"
#include "providers/pending_peers_provider.h"
#include "services/api/api_response.h"
#include "services/env_config.h"
#include "services/http/http_client.h"
#include "services/peers/mdns_service.h"
#include "src/native/api/core_system.h"
#include "ui/frame/state/app_state.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QStandardPaths>

#include <httplib.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <thread>

namespace vellumora::screens {

// A library that answers on loopback, so that its card shows it reachable.
class AnsweringLibrary
{
public:
    // The route is set and the port bound before the thread starts, so url() is usable as soon as
    // the constructor returns. Both lambdas hold `this`, so the object has to stay where it was
    // built.
    AnsweringLibrary()
    {
        server_.Get("/api/books", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"books": []})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~AnsweringLibrary()
    {
        // stop() makes listen_after_bind() return, which lets join() finish. Destroying a thread
        // that is still joinable would end the program.
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// Owns what has to live as long as the pictures are taken: dropping it stops the answering
// library. Both unique pointers can be null, `hub` when its process did not start and `answering`
// until addSampleNetwork runs.
struct SampleNetwork
{
    std::unique_ptr<testing::HubProgram> hub;
    std::unique_ptr<AnsweringLibrary> answering;
    // Shared with the FakeDnsSd handed to MdnsService, so that announce() can raise events after
    // the service has taken over the backend.
    std::shared_ptr<testing::FakeDnsSd::Shared> discovery =
        std::make_shared<testing::FakeDnsSd::Shared>();
};

// Before the root: the hub the core and the links use, and the discovery platform.
inline void prepareSampleNetwork(SampleNetwork& network)
{
    qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
    try {
        network.hub = std::make_unique<testing::HubProgram>();
    } catch (const std::exception& e) {
        // The hub stays null here, and addSampleNetwork then leaves out its directory part.
        std::fprintf(stderr, "sample network: %s\n", e.what());
    }
    MdnsService::setBackend(std::make_unique<testing::FakeDnsSd>(network.discovery));
    MdnsService::setNetworkInfo(std::make_unique<testing::FakeNetworkInfo>());
    MdnsService::setHostResolver(std::make_unique<testing::FakeHostResolver>());
}

namespace sample_network_detail {

// Registers a library of another installation on the hub from a loopback network of its own
// (the hub limits creations per network); answers its write token.
inline std::string registerOther(const QString& hubUrl, const std::string& nodeId,
                                 const std::string& name, bool requiresApproval, int network,
                                 const nlohmann::json& extra = nlohmann::json::object())
{
    httplib::Client client(hubUrl.toStdString());
    client.set_interface("127.0." + std::to_string(40 + network) + ".1");
    nlohmann::json body{{"node_id", nodeId},
                        {"display_name", name},
                        {"book_count", 120},
                        {"is_listed", true},
                        {"requires_approval", requiresApproval},
                        {"accept_from", "everyone"},
                        {"allow_borrowing", true}};
    // Keys of `extra` are added to the body and replace those of the same name, so a caller can
    // also override a default above.
    body.update(extra);
    const auto answer = client.Post("/api/directory/nodes", body.dump(), "application/json");
    // `answer` is false when no response came at all, so it is tested before the status is read.
    // Anything but 201 Created gives an empty token.
    if (!answer || answer->status != 201) {
        std::fprintf(stderr, "sample network: %s not registered\n", name.c_str());
        return {};
    }
    return nlohmann::json::parse(answer->body).value("write_token", std::string());
}

// Makes the library `nodeId` follow `followed`, authorised by the write token registerOther
// answered for the follower, not for the library followed. The hub's response is not read.
inline void followFrom(const QString& hubUrl, const std::string& nodeId, const std::string& token,
                       const std::string& followed, int network)
{
    httplib::Client client(hubUrl.toStdString());
    client.set_interface("127.0." + std::to_string(40 + network) + ".1");
    client.Post("/api/directory/nodes/" + nodeId + "/following",
                httplib::Headers{{"Authorization", "Bearer " + token}},
                nlohmann::json{{"node_id", followed}}.dump(), "application/json");
}

// A published catalogue for one of the other libraries: a few books added this week, the rest
// earlier, one without a title.
inline void publishCatalogue(const QString& hubUrl, const std::string& nodeId,
                             const std::string& token, int network)
{
    httplib::Client client(hubUrl.toStdString());
    client.set_interface("127.0." + std::to_string(40 + network) + ".1");
    // UTC with milliseconds gives the same shape as the fixed date used below for the older books,
    // ending in Z.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const struct
    {
        const char* isbn;
        const char* title;
        const char* author;
        bool recent;
    } books[] = {
        {"9782070360024", "L'Étranger", "Albert Camus", true},
        {"9780441172719", "Dune", "Frank Herbert", true},
        {"9789722036221", "Ensaio sobre a Cegueira", "José Saramago", false},
        {"9780140449136", "Crime and Punishment", "Fyodor Dostoevsky", false},
        {"9780307474728", "Cien años de soledad", "Gabriel García Márquez", false},
        {"9789722520348", "Os Maias", "Eça de Queirós", false},
        {"9780141439518", "Pride and Prejudice", "Jane Austen", false},
        {"9780743273565", "The Great Gatsby", "F. Scott Fitzgerald", false},
        {"9789897770432", "", "Fernando Pessoa", false},
    };
    // Starts as an explicit array, so that the entries would be sent as [] and not null if the
    // table were empty.
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& book : books)
        entries.push_back(
            {{"isbn", book.isbn},
             {"title", book.title},
             {"author", book.author},
             {"cover_url", nullptr},
             {"added_at", book.recent ? now.toStdString() : "2026-01-10T10:00:00.000Z"}});
    // The whole list goes in one PUT under the library's own token, so `nodeId` and `token` must
    // come from the same registration.
    client.Put("/api/directory/nodes/" + nodeId + "/catalog",
               httplib::Headers{{"Authorization", "Bearer " + token}},
               nlohmann::json{{"entries", entries}}.dump(), "application/json");
}

// Runs one or more statements, separated by semicolons, straight on the library file. sqlite3_exec
// stops at the first that fails, and those before it stay applied.
inline void updatePeers(const char* sql)
{
    const QString db = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                       QStringLiteral("/vellumora.db");
    sqlite3* handle = nullptr;
    if (sqlite3_open(db.toUtf8().constData(), &handle) == SQLITE_OK) {
        // Another connection may hold the file locked; this waits up to two seconds for it instead
        // of giving up at once.
        sqlite3_busy_timeout(handle, 2000);
        sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
    }
    // Also reached after a failed open, since SQLite usually hands out a handle even then; closing
    // a null one does nothing.
    sqlite3_close(handle);
}

inline void announce(SampleNetwork& network, const char* name, const char* ip, qint64 port,
                     const char* libraryId, const char* hostname = nullptr)
{
    // Without a callback the event is dropped, so discovery has to be started before anything is
    // announced.
    if (!network.discovery->onEvent)
        return;
    QList<QPair<QString, QByteArray>> attributes{
        {QStringLiteral("ip"), QByteArray(ip)},
        {QStringLiteral("library_id"), QByteArray(libraryId)}};
    // Left out altogether when null, so that one installation can be shown with a host name and
    // another without.
    if (hostname)
        attributes.append({QStringLiteral("hostname"), QByteArray(hostname)});
    network.discovery->onEvent(
        {DnsSdEventKind::Found, DnsSdService{QString::fromUtf8(name), MdnsService::kServiceType,
                                             std::nullopt, port, attributes}});
}

} // namespace sample_network_detail

// With the root made: the saved peers, the follows both ways and the installations nearby.
inline QCoro::Task<void> addSampleNetwork(SampleNetwork& network, AppState& state)
{
    using namespace sample_network_detail;
    HttpClient local(QStringLiteral("http://127.0.0.1:%1").arg(ApiService::httpPort()));
    // Has to exist before the table below, which copies its address into the first row.
    network.answering = std::make_unique<AnsweringLibrary>();
    const struct
    {
        const char* name;
        const char* uuid;
        QString url;
        bool relay;
    } peers[] = {
        {"Atelier des livres", "atelier-uuid", network.answering->url(), false},
        {"Maple Street Readers", "maple-uuid", QString(), true},
        {"Casa del Libro Ana", "casa-uuid", QStringLiteral("http://192.0.2.10:8000"), false},
        {"Northside Book Club", "northside-uuid", QString(), true},
        {"Les Amis du Livre", "amis-uuid", QString(), true},
    };
    try {
        // Gives the five rows keys of 64 times 'a' to 'e', each readable as 32 bytes in hex. The
        // letters stay hex digits for six rows; a seventh would get 'g'.
        char keyDigit = 'a';
        for (const auto& peer : peers) {
            // Each library holds a key of its own: a key names one library.
            const QString key(64, QLatin1Char(keyDigit++));
            nlohmann::ordered_json body{{"name", peer.name},
                                        {"url", peer.url.toStdString()},
                                        {"library_uuid", peer.uuid},
                                        {"ed25519_public_key", key.toStdString()},
                                        {"x25519_public_key", key.toStdString()}};
            // Relay rows have an empty url, so these three fields are the only way given to reach
            // them. The mailbox is derived from the UUID, as in "mbx-maple-uuid", and so differs
            // for each library.
            if (peer.relay) {
                body["relay_url"] = "https://relay.vellumora.example";
                body["mailbox_id"] = std::string("mbx-") + peer.uuid;
                body["relay_write_token"] = "sample-token";
            }
            co_await local.post(QStringLiteral("/api/peers/connect"), body);
        }
        // Finds the rows by the UUIDs posted above, so it must follow the loop. It gives Maple
        // Street a stale relay token, Northside a caption and Les Amis a pending connection.
        updatePeers("UPDATE peers SET relay_write_token_invalid_at = '2026-12-01T10:00:00Z' "
                    "WHERE library_uuid = 'maple-uuid';"
                    "UPDATE peers SET display_name = 'Thursday evenings' "
                    "WHERE library_uuid = 'northside-uuid';"
                    "UPDATE peers SET connection_status = 'pending' "
                    "WHERE library_uuid = 'amis-uuid'");
        // Comes after the SQL, which bypasses the provider: loaded earlier, it would miss the
        // request of Les Amis du Livre.
        co_await state.pendingPeers().refresh();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample network peers: %s\n", e.what());
    }

    if (network.hub) {
        const QString hub = network.hub->url();
        // Uses the UUID of a saved peer as its node id, so the same library is known both directly
        // and through the hub.
        const auto northside =
            registerOther(hub, "northside-uuid", "Northside Book Club", false, 1);
        // The one library here that approves its followers, so that following it below differs
        // from following the two open ones.
        const auto parc = registerOther(hub, "parc-node", "Bibliothèque du Parc", true, 2);
        const auto lisboa =
            registerOther(hub, "lisboa-node", "Livros de Lisboa", false, 3,
                          {{"location_country", "PT"},
                           {"website", "livros-lisboa.example.pt"},
                           {"description", "Uma pequena biblioteca de bairro em Alfama."}});
        // The network numbers repeat those of the registrations, so each library keeps calling
        // from its own address.
        publishCatalogue(hub, "lisboa-node", lisboa, 3);
        publishCatalogue(hub, "parc-node", parc, 2);
        const auto ankara = registerOther(hub, "ankara-node", "Ankara Kitap Kulübü", false, 4);
        const auto burgas = registerOther(hub, "burgas-node", "Читалище Бургас", false, 5);
        HubDirectoryProvider& directory = state.hubDirectory();
        // Listed, with follow requests to approve.
        bool registered = co_await directory.enableAndPublish(state.settings().libraryName());
        if (registered && directory.config()) {
            // A copy of our node id, taken before registering again, for the two libraries that
            // follow us further down.
            const std::string own = directory.config()->nodeId().toStdString();
            // The silent registration of the start took follows without approval.
            HubRegistration approval;
            approval.acceptFrom = QStringLiteral("everyone");
            approval.displayName = state.settings().libraryName();
            approval.isListed = true;
            approval.nodeId = directory.config()->nodeId();
            approval.requiresApproval = true;
            // Registers again under the same node id, now with approval required. This has to come
            // before the two follows from outside, or they would be accepted without a request to
            // show.
            registered = co_await directory.registerLibrary(approval);
            for (const char* followed : {"northside-uuid", "parc-node", "lisboa-node"})
                co_await directory.follow(QString::fromLatin1(followed));
            followFrom(hub, "ankara-node", ankara, own, 4);
            followFrom(hub, "burgas-node", burgas, own, 5);
            // Read last, once Ankara and Burgas have asked; loaded sooner, the list would lack
            // them.
            co_await directory.loadPendingRequests();
        }
        // Northside neither publishes nor follows, so its token has no further use.
        Q_UNUSED(northside);
    }

    MdnsService::setClock({});
    co_await MdnsService::startDiscovery();
    announce(network, "Books at home", "192.168.1.31", 8000, "home-uuid");
    // Here the service name is just an address, and the host name is what gives the installation a
    // readable label.
    announce(network, "192.168.1.44:8000", "192.168.1.44", 8000, "desk-uuid", "reading-desk");
    // Suspends the coroutine without blocking the thread, so the event loop can deal with the
    // announcements before the caller goes on.
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
}

// The core's answer to the library search of /peers/search: one library of each state, with a
// long name and a long address, and one known only from the hub directory.
inline QCoro::Task<ApiResponse> sampleHubLibraries(QString)
{
    using nlohmann::ordered_json;
    // The search text is ignored, so any query gets these five rows. The third has neither id nor
    // status, and the last has an empty url and is identified by its node_id alone.
    co_return ApiResponse::withData(
        200, QStringLiteral("/api/peers/search"),
        ordered_json{
            {"data",
             ordered_json::array(
                 {{{"id", 2},
                   {"name", "Bibliothèque des Pentes"},
                   {"url", "http://192.168.1.20:8000"},
                   {"status", "active"}},
                  {{"id", 5},
                   {"name", "La Maison des Livres de la Croix-Rousse et des Traboules"},
                   {"url", "https://livres-croix-rousse.example.org:8443/bibliotheque/partage"},
                   {"status", "pending"}},
                  {{"name", "Lecteurs du Vieux Lyon"}, {"url", "http://192.168.1.31:8000"}},
                  {{"name", "Atelier Lumière"},
                   {"url", "relay://hub.example/box-9"},
                   {"status", "none"}},
                  {{"name", "Les Lecteurs de Fourvière"},
                   {"url", ""},
                   {"status", "none"},
                   {"node_id", "fourviere-uuid"},
                   {"book_count", 412}}})}});
}

} // namespace vellumora::screens
