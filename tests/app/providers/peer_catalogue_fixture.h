#pragma once

// A library's catalogue page session over real installations: A is the application (its core
// through the bridge), B a vellumora-core process with its peer listener on 127.0.0.2, and a
// vellumora-hub process carries the relay mailboxes. Libraries that misbehave are loopback
// stand-ins; timers are the test's own, and so is the clock they share.

#include "app/services/peers/two_libraries_fixture.h"
#include "app/support/fake_timers.h"
#include "app/support/log_capture.h"
#include "app/support/wait_until.h"

#include "providers/network/peer_catalogue_session.h"
#include "services/peers/peer_catalog_cache.h"
#include "services/preference_store.h"

#include <httplib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace vellumora::testing {

// A library's listener that answers its catalogue as the test says: each request for
// /api/books goes to `answer` with the page asked for (none for the whole catalogue).
class StandInLibrary
{
public:
    using Answer = std::function<void(std::optional<int> page, httplib::Response& res)>;
    static constexpr int kWhole = -1;
    static constexpr int kProbe = -2;

    explicit StandInLibrary(Answer answer, const char* address = "127.0.0.1")
        : answer_(std::move(answer))
    {
        server_.Get("/api/books", [this](const httplib::Request& req, httplib::Response& res) {
            // The reachability check asks for one book.
            if (!req.has_param("page") && req.has_param("limit")) {
                std::lock_guard lock(mutex_);
                requests_.push_back(kProbe);
                res.set_content(R"({"books": []})", "application/json");
                return;
            }
            std::optional<int> page;
            if (req.has_param("page"))
                page = std::stoi(req.get_param_value("page"));
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(page.value_or(kWhole));
            }
            answer_(page, res);
        });
        server_.Get("/api/config", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"library_uuid": null})", "application/json");
        });
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++hits_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port(address);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        url_ = QStringLiteral("http://%1:%2").arg(QLatin1String(address)).arg(port_);
    }
    ~StandInLibrary()
    {
        server_.stop();
        thread_.join();
    }

    const QString& url() const { return url_; }
    int port() const { return port_; }
    // Every request that reached it.
    int hits() const { return hits_; }
    // The pages asked for, in order (kWhole: the whole catalogue, kProbe: the reachability check).
    std::vector<int> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int pageRequests(int page) const
    {
        std::lock_guard lock(mutex_);
        return int(std::count(requests_.begin(), requests_.end(), page));
    }

    static std::string books(int from, int count, const char* prefix = "Book")
    {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int i = from; i < from + count; ++i)
            list.push_back(
                {{"id", i + 1}, {"title", std::string(prefix) + " " + std::to_string(i)}});
        return list.dump();
    }

private:
    Answer answer_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    QString url_;
    mutable std::mutex mutex_;
    std::vector<int> requests_;
    std::atomic<int> hits_{0};
};

class PeerCatalogueTest : public TwoLibraries
{
protected:
    void TearDown() override
    {
        session.reset();
        TwoLibraries::TearDown();
    }

    // The session as the page makes it, with the test's timers and clock; not started.
    PeerCatalogueSession&
    makeSession(PeerCatalogueSession::Args args,
                const std::function<void(PeerCatalogueSession::Deps&)>& adjust = {},
                ApiService* client = nullptr)
    {
        PeerCatalogueSession::Deps deps{
            .api = client ? *client : *api,
            .prefs = prefs(),
            .timers = timers,
            .offlineCaching = [this] { return caching; },
            .clock = [this] { return clockStart.addMSecs(timers.now()); },
            .discovered = [this] { return discovered; },
            .connectionKinds = []() -> QCoro::Task<QList<ConnectionKind>> {
                co_return QList<ConnectionKind>{ConnectionKind::wifi};
            },
            .hubCatalog =
                [this](QString node) -> QCoro::Task<std::vector<protocol::CoreCatalogEntry>> {
                hubAsked.append(node);
                std::vector<protocol::CoreCatalogEntry> entries = hubEntries;
                co_return entries;
            },
        };
        if (adjust)
            adjust(deps);
        session = std::make_unique<PeerCatalogueSession>(std::move(args), std::move(deps));
        PeerCatalogueSession* made = session.get();
        QObject::connect(made, &PeerCatalogueSession::booksReplaced,
                         [this, made] { shownSizes.push_back(int(made->books().size())); });
        QObject::connect(made, &PeerCatalogueSession::booksAppended, [this, made](int first) {
            appendedAt.push_back(first);
            shownSizes.push_back(int(made->books().size()));
        });
        QObject::connect(session.get(), &PeerCatalogueSession::message,
                         [this](const QString& kind, const QString& key, const QString&) {
                             messages.append(kind + ": " + key);
                         });
        QObject::connect(session.get(), &PeerCatalogueSession::firstLoadFinished,
                         [this] { ++firstLoads; });
        return *session;
    }

    // Starts the session and waits for its first load.
    void startAndLoad()
    {
        const int before = firstLoads;
        session->start();
        ASSERT_TRUE(waitFor([&] { return firstLoads > before; }, 20000)) << "no first load";
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 15000)
    {
        waitUntil(done, ms);
        return done();
    }

    // Moves the test's clock and fires the timers due, letting what they start run a little.
    void advance(qint64 ms)
    {
        timers.advance(ms);
        pauseFor(30);
    }

    // A library saved in A at `url` (active), answering its id.
    std::int64_t savePeerAt(const QString& url, const QString& name = QStringLiteral("Stand-in"))
    {
        const HttpResponse saved = awaitTask(
            server.post("/api/peers/connect", nlohmann::ordered_json{{"name", name.toStdString()},
                                                                     {"url", url.toStdString()}}));
        return saved.data["id"].get<std::int64_t>();
    }
    // B saved in A at its listener through the handshake, and A accepted on B.
    std::int64_t saveBOnLan()
    {
        const std::int64_t id = TwoLibraries::saveBOnLan();
        const nlohmann::ordered_json theirs = awaitTask(onB.get("/api/peers")).data["data"];
        for (const auto& peer : theirs)
            awaitTask(onB.put(QStringLiteral("/api/peers/%1/status").arg(peer["id"].get<int>()),
                              nlohmann::ordered_json{{"status", "active"}}));
        return id;
    }
    // The core's stored copy of a peer's catalogue: books "<prefix> 0" … with ids from 1.
    void storeCopy(std::int64_t peerId, int count, const char* prefix = "Stored")
    {
        const HttpResponse stored = awaitTask(server.post(
            QStringLiteral("/api/peers/%1/cache_books").arg(peerId),
            nlohmann::ordered_json{{"books", nlohmann::ordered_json::parse(
                                                 StandInLibrary::books(0, count, prefix))}}));
        ASSERT_EQ(stored.statusCode, 200);
    }
    // The titles of the stored copy at that address.
    std::vector<std::string> storedTitles(const QString& url)
    {
        std::vector<std::string> titles;
        const ApiResponse cached = awaitTask(api->getCachedPeerBooks(url));
        if (const auto books = PeerCatalogCache::booksOf(cached))
            for (std::size_t i = 0; i < books->size(); ++i)
                titles.push_back(books->bookJson(i).value("title", std::string()));
        return titles;
    }
    std::string titleAt(std::size_t i) const
    {
        const auto book = session->books().book(i);
        return book ? book->title().toStdString() : std::string();
    }
    static std::vector<protocol::CoreCatalogEntry> hubBooks(int count, const char* prefix = "Book")
    {
        std::vector<protocol::CoreCatalogEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({"", std::string(prefix) + " " + std::to_string(i), std::nullopt,
                               std::nullopt, std::nullopt});
        return entries;
    }

    FakeTimers timers;
    QDateTime clockStart = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    bool caching = true;
    QList<DiscoveredPeer> discovered;
    std::vector<protocol::CoreCatalogEntry> hubEntries;
    QStringList hubAsked;
    std::unique_ptr<PeerCatalogueSession> session;
    std::vector<int> shownSizes;
    std::vector<int> appendedAt;
    QStringList messages;
    int firstLoads = 0;
};

} // namespace vellumora::testing
