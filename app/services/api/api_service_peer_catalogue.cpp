// Peers' catalogues: through the core's proxy search and stored copies, or straight from the
// peer's listener through the per-client cache (entity tags, catalogue cursors and deltas), so
// that an unchanged catalogue costs a "not modified" and a changed one only its changes.

#include "services/api/api_service.h"

#include "services/api/api_service_support.h"
#include "utils/async/off_loop.h"
#include "utils/log_redaction.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <algorithm>

using namespace std::chrono_literals;

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

// A whole catalogue, and all the changes of one fetch together, are read up to this size.
constexpr qint64 kMaxCatalogueBytes = 64ll * 1024 * 1024;
// A peer that keeps answering "has more" is asked this many times at most; a full fetch follows.
constexpr int kMaxDeltaPasses = 20;
constexpr int kPageSize = 20;

QString withoutTrailingSlash(QString address)
{
    if (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

std::optional<std::int64_t> cursorHeader(const HttpResponse& response)
{
    const auto value = response.header("x-catalog-cursor");
    if (!value)
        return std::nullopt;
    bool ok = false;
    const auto cursor = value->trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(cursor) : std::nullopt;
}

// The answer of `response` (its headers and request) with `status` and `data`.
ApiResponse answerWith(const HttpResponse& response, int status, ordered_json data)
{
    ApiResponse out;
    out.statusCode = status;
    out.data = std::move(data);
    if (!response.statusMessage.isEmpty())
        out.statusMessage = response.statusMessage;
    out.requestPath = response.requestPath;
    out.headers = response.headers;
    return out;
}

// A catalogue answer: the body's other keys as data, and the books shared with the cache.
ApiResponse answerWith(const HttpResponse& response, int status, const ParsedPeerCatalog& body)
{
    ApiResponse out = answerWith(response, status, body.rest);
    out.peerBooks = body.bookList;
    return out;
}

// The decoded body of an answer read as bytes; a text that is not JSON stays a JSON text.
ordered_json decoded(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    auto parsed = ordered_json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    return parsed.is_discarded() ? ordered_json(bytes.toStdString()) : parsed;
}

struct DeltaStep
{
    bool usable = false;
    ParsedPeerCatalog body;
    std::optional<std::int64_t> cursor;
    bool hasMore = false;
};

// Applies one delta answer to the cached body, off the event loop. The cached list is never
// changed: the changes make a new list that shares the texts of the books left as they were.
DeltaStep applyDelta(const QByteArray& bytes, const ParsedPeerCatalog& cached)
{
    DeltaStep step;
    const auto answer = ordered_json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (!answer.is_object())
        return step;
    step.usable = true;
    const auto ops = valueOf(answer, "operations");
    const auto cursor = valueOf(answer, "latest_cursor");
    if (cursor.is_number())
        step.cursor = cursor.get<std::int64_t>();
    const auto more = valueOf(answer, "has_more");
    step.hasMore = more.is_boolean() && more.get<bool>();
    step.body = cached;
    const auto& list = *cached.bookList;
    // Without a change the cached list is shared as it is.
    if ((ops.is_array() && !ops.empty()) || !list.idsUnique())
        step.body.bookList = std::make_shared<const PeerBookList>(
            list.withChanges(ops.is_array() ? ops : ordered_json::array()));
    if (step.body.bodyIsMap)
        step.body.rest["total"] = step.body.bookList->size();
    return step;
}

// Calls `received` on the event loop: the answer it stands for is all in, only reading it is left.
void reportReceived(const std::function<void()>& received)
{
    if (received)
        QMetaObject::invokeMethod(QCoreApplication::instance(), received, Qt::QueuedConnection);
}

QCoro::Task<ApiResponse> sendTo(HttpClient client, HttpRequest request)
{
    const HttpResponse response = co_await client.send(std::move(request));
    co_return ApiResponse::fromHttp(response);
}

// The work off the event loop. Each task is made by a plain function and bound to a local before
// it is awaited: GCC 12 mishandles a lambda temporary inside an awaited expression.
QCoro::Task<DeltaStep> applyDeltaOffLoop(QByteArray bytes, ParsedPeerCatalog cached)
{
    return runOffLoop<DeltaStep>([bytes = std::move(bytes), cached = std::move(cached)] {
        return applyDelta(bytes, cached);
    });
}

// A full answer read once: its books when it is JSON, its text otherwise.
struct FullRead
{
    std::optional<ParsedPeerCatalog> parsed;
    ordered_json text;
};

FullRead readFull(const QByteArray& bytes, std::shared_ptr<const PeerBookList>* packed = nullptr)
{
    FullRead out;
    try {
        out.parsed = PeerCatalogCache::parseBody(bytes, packed);
    } catch (const std::exception&) {
        out.text = decoded(bytes);
    }
    return out;
}

struct FullFetch
{
    HttpResponse response;
    FullRead read;
    // The books as received, when the cache's copy was packed from them.
    std::shared_ptr<const PeerBookList> received;
};

QCoro::Task<FullFetch> fetchFull(QString url, std::optional<QByteArray> entityTag,
                                 std::function<void()> received)
{
    const HttpClient client({}, 5s, 10s);
    HttpRequest request = HttpRequest::make("GET", url);
    request.responseType = HttpResponseType::Bytes;
    // Unpacked: a listener compresses a large catalogue far slower than the network carries it.
    request.setHeader("Accept-Encoding", "identity");
    request.acceptStatus = [](int status) { return status < 400; };
    request.maxResponseBytes = kMaxCatalogueBytes;
    if (entityTag)
        request.setHeader("If-None-Match", *entityTag);
    FullFetch out;
    out.response = co_await client.send(std::move(request));
    reportReceived(received);
    if (out.response.statusCode != 304) {
        // A catalogue the cache keeps is packed as it is read, off the event loop, and the answer
        // shares the packed list with the cache; the unpacked one (holding the answer's text) goes
        // along for a caller that reads every book once, and is freed with it.
        const bool kept = out.response.statusCode == 200 && out.response.header("etag");
        std::shared_ptr<const PeerBookList> packed;
        out.read = readFull(out.response.bytes, kept ? &packed : nullptr);
        // The books keep the buffer they point into; anything else received is freed here, not
        // on the event loop.
        out.response.bytes = QByteArray();
        auto& parsed = out.read.parsed;
        if (kept && parsed && parsed->bookList && packed) {
            out.received = parsed->bookList;
            parsed->bookList = std::move(packed);
        }
    }
    co_return out;
}

// The whole catalogue is received and read on a thread of its own: tens of megabytes arriving
// would otherwise keep the event loop busy in long bursts.
QCoro::Task<FullFetch> fetchFullOnOwnThread(QString url, std::optional<QByteArray> entityTag,
                                            std::function<void()> received)
{
    return runOnOwnThread<FullFetch>(
        [url = std::move(url), entityTag = std::move(entityTag), received = std::move(received)] {
            return fetchFull(url, entityTag, received);
        });
}

// A catalogue answer of the core's local server (its proxy search or its stored copy), received
// and read on a thread of its own: a stored copy of 100,000 books is tens of megabytes.
struct LocalCatalogue
{
    HttpResponse response;
    FullRead read;
};

QCoro::Task<LocalCatalogue> sendLocalCatalogue(HttpRequest request, ApiService::LocalHost host,
                                               std::chrono::milliseconds connect,
                                               std::chrono::milliseconds receive,
                                               std::function<void()> received)
{
    request.responseType = HttpResponseType::Bytes;
    request.setHeader("Accept-Encoding", "identity");
    request.maxResponseBytes = kMaxCatalogueBytes;
    const HttpClient local = ApiService::localServerClient(host, connect, receive);
    LocalCatalogue out;
    out.response = co_await local.send(std::move(request));
    reportReceived(received);
    out.read = readFull(out.response.bytes);
    out.response.bytes = QByteArray();
    co_return out;
}

QCoro::Task<LocalCatalogue> sendLocalCatalogueOnOwnThread(HttpRequest request,
                                                          ApiService::LocalHost host,
                                                          std::chrono::milliseconds connect,
                                                          std::chrono::milliseconds receive,
                                                          std::function<void()> received = {})
{
    return runOnOwnThread<LocalCatalogue>(
        [request = std::move(request), host, connect, receive, received = std::move(received)] {
            return sendLocalCatalogue(request, host, connect, receive, received);
        });
}

// The answer of a local catalogue request: the books shared, the body's other keys as data.
ApiResponse answerOf(LocalCatalogue& fetched)
{
    if (!fetched.read.parsed)
        return answerWith(fetched.response, fetched.response.statusCode,
                          std::move(fetched.read.text));
    return answerWith(fetched.response, fetched.response.statusCode, *fetched.read.parsed);
}

// {"books":[…]} from the books' own texts, laid end to end.
QByteArray booksBody(const PeerBookList& books)
{
    QByteArray body;
    if (!books.packed()) {
        std::size_t length = 16;
        for (const auto& book : books)
            length += book.json().size() + 1;
        body.reserve(qsizetype(length));
    }
    body.append("{\"books\":[");
    PeerBookList::Reader reader(books);
    for (std::size_t i = 0; i < books.size(); ++i) {
        if (i > 0)
            body.append(',');
        const std::string_view text = reader.text(i);
        body.append(text.data(), qsizetype(text.size()));
    }
    body.append("]}");
    return body;
}

QCoro::Task<void> postBooks(std::int64_t peerId, std::shared_ptr<const PeerBookList> books)
{
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/peers/%1/cache_books").arg(peerId));
    request.body = HttpEncodedJson{booksBody(*books)};
    books.reset();
    const HttpClient local =
        ApiService::localServerClient(ApiService::LocalHost::Localhost, 10s, 30s);
    co_await local.send(std::move(request));
}

QCoro::Task<bool> postBooksReporting(std::int64_t peerId, std::shared_ptr<const PeerBookList> books)
{
    co_await postBooks(peerId, std::move(books));
    co_return true;
}

// The body is written and sent on a thread of its own: a whole catalogue is tens of megabytes.
QCoro::Task<bool> postBooksOnOwnThread(std::int64_t peerId,
                                       std::shared_ptr<const PeerBookList> books)
{
    return runOnOwnThread<bool>(
        [peerId, books = std::move(books)] { return postBooksReporting(peerId, books); });
}

// What following a cached catalogue's changes gave: the answer when the changes settled it, and
// the entry to ask the full catalogue with otherwise (kept after a 410, which removes it from the
// cache).
struct DeltaOutcome
{
    std::optional<ApiResponse> answer;
    std::optional<PeerCatalogCacheEntry> entry;
};

// Asks for the changes since the entry's cursor, as long as the peer's cursor moves forward, the
// passes and bytes stay within bounds and the answers are usable.
QCoro::Task<DeltaOutcome> followDeltas(HttpClient client, PeerCatalogCache& cache, QString key,
                                       PeerCatalogCacheEntry entry)
{
    DeltaOutcome outcome;
    outcome.entry = entry;
    qint64 received = 0;
    for (int pass = 0; pass < kMaxDeltaPasses && received < kMaxCatalogueBytes; ++pass) {
        HttpRequest request = HttpRequest::make(
            "GET", PeerCatalogCache::appendQueryParam(key, QStringLiteral("since"),
                                                      QString::number(*entry.latestCursor)));
        request.responseType = HttpResponseType::Bytes;
        request.setHeader("Accept-Encoding", "identity");
        request.acceptStatus = [](int status) { return status < 400 || status == 410; };
        request.maxResponseBytes = kMaxCatalogueBytes - received;
        const HttpResponse delta = co_await client.send(std::move(request));
        received += delta.bytes.size();
        if (delta.statusCode == 410) {
            cache.remove(key);
            co_return outcome;
        }
        if (delta.statusCode != 200)
            co_return outcome;
        QCoro::Task<DeltaStep> applying = applyDeltaOffLoop(delta.bytes, entry.body);
        DeltaStep step = co_await std::move(applying);
        const auto before = *entry.latestCursor;
        const auto cursor = step.cursor.value_or(before);
        // An unusable answer, or a peer that does not advance: a full fetch settles it.
        if (!step.usable || (step.hasMore && cursor <= before))
            co_return outcome;
        entry = entry.copyWith(cursor, std::move(step.body));
        cache.put(key, entry);
        outcome.entry = entry;
        if (!step.hasMore) {
            outcome.answer = answerWith(delta, 200, entry.body);
            co_return outcome;
        }
    }
    co_return outcome;
}

// Hands the book list of the entry a fetch worked from to the thread pool when the fetch ends:
// after a full fetch replaced it, the fetch holds the last reference to the old catalogue.
struct ReleaseAtEnd
{
    std::optional<PeerCatalogCacheEntry>& entry;
    ~ReleaseAtEnd()
    {
        if (entry)
            PeerCatalogCache::releaseOffLoop(std::move(entry->body.bookList));
    }
};

} // namespace

QCoro::Task<ApiResponse> ApiService::fetchPeerCatalogWithEtag(QString url,
                                                              std::function<void()> received)
{
    const QString key = PeerCatalogCache::stripSinceParam(url);
    const bool paged = QUrlQuery(QUrl(url)).hasQueryItem(QStringLiteral("page"));
    const HttpClient client({}, 5s, 10s);
    std::optional<PeerCatalogCacheEntry> entry = peerCatalogs_->find(key);
    const ReleaseAtEnd release{entry};
    if (!paged && entry && entry->latestCursor && entry->bookList()) {
        DeltaOutcome outcome = co_await followDeltas(client, *peerCatalogs_, key, *entry);
        if (outcome.answer) {
            ApiResponse answer = std::move(*outcome.answer);
            co_return answer;
        }
        entry = std::move(outcome.entry);
    }

    QCoro::Task<FullFetch> fetching = fetchFullOnOwnThread(
        url, entry ? std::optional<QByteArray>(entry->entityTag) : std::nullopt,
        std::move(received));
    FullFetch fetched = co_await std::move(fetching);
    const HttpResponse& full = fetched.response;
    const auto cursor = cursorHeader(full);
    if (full.statusCode == 304 && entry) {
        const auto kept = entry->copyWith(cursor ? cursor : entry->latestCursor);
        peerCatalogs_->put(key, kept);
        co_return answerWith(full, 200, kept.body);
    }
    FullRead& read = fetched.read;
    if (!read.parsed)
        co_return answerWith(full, full.statusCode, std::move(read.text));
    const auto tag = full.header("etag");
    if (full.statusCode == 200 && tag) {
        PeerCatalogCacheEntry fresh;
        fresh.entityTag = *tag;
        fresh.body = *read.parsed;
        fresh.latestCursor = cursor;
        peerCatalogs_->put(key, std::move(fresh));
    }
    ApiResponse answer = answerWith(full, full.statusCode, *read.parsed);
    answer.receivedBooks = std::move(fetched.received);
    co_return answer;
}

QCoro::Task<ApiResponse> ApiService::getPeerBooksByUrl(QString peerUrl, QString query,
                                                       std::function<void()> received)
{
    if (useFfi_) {
        log(QStringLiteral("📡 Fetching peer books via local backend for ") + redactForLog(peerUrl));
        std::exception_ptr failure;
        try {
            HttpRequest request = HttpRequest::make(
                "POST", QStringLiteral("/api/peers/proxy_search"),
                ordered_json{{"peer_url", utf8(peerUrl)}, {"query", utf8(query)}});
            QCoro::Task<LocalCatalogue> sending = sendLocalCatalogueOnOwnThread(
                std::move(request), LocalHost::Loopback, 5s, 15s, std::move(received));
            LocalCatalogue fetched = co_await std::move(sending);
            ApiResponse answer = answerOf(fetched);
            const auto books = PeerCatalogCache::booksOf(answer);
            log(QStringLiteral("📡 Peer books result: %1 books").arg(books ? books->size() : 0));
            co_return answer;
        } catch (...) {
            failure = std::current_exception();
        }
        log(QStringLiteral("📡 Peer books via backend failed: ") + errorText(failure));
        std::rethrow_exception(failure);
    }
    const QString url =
        withoutTrailingSlash(peerUrl) + QStringLiteral("/api/books?owned_only=true");
    log(QStringLiteral("P2P: Fetching books from ") + redactForLog(url));
    const QString prefix =
        QStringLiteral("P2P: Error fetching books from ") + redactForLog(peerUrl) + " - ";
    ApiResponse response =
        co_await rethrowLogged(prefix, fetchPeerCatalogWithEtag(url, std::move(received)));
    co_return response;
}

namespace {

// For callers that keep the answer: the received text is let go of off the event loop.
ApiResponse withoutReceivedBooks(ApiResponse response)
{
    PeerCatalogCache::releaseOffLoop(std::move(response.receivedBooks));
    return response;
}

} // namespace

QCoro::Task<ApiResponse> ApiService::getPeerBooksPage(QString peerUrl, int page)
{
    if (useFfi_) {
        HttpRequest request = HttpRequest::make(
            "POST", QStringLiteral("/api/peers/proxy_search"),
            ordered_json{
                {"peer_url", utf8(peerUrl)}, {"query", ""}, {"page", page}, {"limit", kPageSize}});
        std::exception_ptr failure;
        try {
            QCoro::Task<LocalCatalogue> sending =
                sendLocalCatalogueOnOwnThread(std::move(request), LocalHost::Loopback, 5s, 15s);
            LocalCatalogue fetched = co_await std::move(sending);
            co_return answerOf(fetched);
        } catch (...) {
            failure = std::current_exception();
        }
        log(QStringLiteral("Paginated peer books via backend failed: ") + errorText(failure));
        std::rethrow_exception(failure);
    }
    const QString url =
        withoutTrailingSlash(peerUrl) +
        QStringLiteral("/api/books?owned_only=true&page=%1&limit=%2").arg(page).arg(kPageSize);
    const QString prefix =
        QStringLiteral("P2P paginated: Error fetching books from ") + redactForLog(peerUrl) + " - ";
    ApiResponse response = co_await rethrowLogged(prefix, fetchPeerCatalogWithEtag(url));
    co_return withoutReceivedBooks(std::move(response));
}

QCoro::Task<ApiResponse> ApiService::getPeerBooksDelta(QString peerUrl)
{
    const QString url =
        withoutTrailingSlash(peerUrl) + QStringLiteral("/api/books?owned_only=true");
    log(QStringLiteral("P2P delta: fetching catalog from ") + redactForLog(url));
    ApiResponse response = co_await fetchPeerCatalogWithEtag(url);
    co_return withoutReceivedBooks(std::move(response));
}

QCoro::Task<ApiResponse> ApiService::getCachedPeerBooks(QString peerUrl)
{
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/peers/cached_books_by_url"),
                          ordered_json{{"url", utf8(peerUrl)}});
    std::exception_ptr failure;
    try {
        QCoro::Task<LocalCatalogue> sending =
            sendLocalCatalogueOnOwnThread(std::move(request), LocalHost::Localhost, 5s, 5s);
        LocalCatalogue fetched = co_await std::move(sending);
        co_return answerOf(fetched);
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("Error fetching cached peer books: ") + errorText(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<void> ApiService::cachePeerBooks(std::int64_t peerId, QList<Book> books)
{
    ordered_json list = ordered_json::array();
    for (const Book& book : books)
        list.push_back(book.toJson());
    HttpRequest request =
        HttpRequest::make("POST", QStringLiteral("/api/peers/%1/cache_books").arg(peerId),
                          ordered_json{{"books", std::move(list)}});
    const HttpClient local = localServerClient(LocalHost::Localhost, 10s, 30s);
    std::exception_ptr failure;
    try {
        co_await local.send(std::move(request));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("Error caching peer books: ") + errorText(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<void> ApiService::cachePeerBooks(std::int64_t peerId,
                                             std::shared_ptr<const PeerBookList> books)
{
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> posting = postBooksOnOwnThread(peerId, std::move(books));
        co_await std::move(posting);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    log(QStringLiteral("Error caching peer books: ") + errorText(failure));
    std::rethrow_exception(failure);
}

QCoro::Task<void> ApiService::forgetPeerBooks(std::int64_t peerId)
{
    HttpRequest request = HttpRequest::make(
        "POST", QStringLiteral("/api/peers/%1/cache_books").arg(peerId),
        ordered_json{{"books", ordered_json::array()}, {"caching_allowed", false}});
    try {
        co_await localServerClient(LocalHost::Localhost, 10s, 30s).send(std::move(request));
    } catch (...) {
        log(QStringLiteral("Error dropping a peer's stored books: ") +
            errorText(std::current_exception()));
    }
}

QCoro::Task<void> ApiService::cleanupStalePeerBooksCache()
{
    try {
        const HttpClient local = localServerClient(LocalHost::Localhost, 10s, std::nullopt);
        co_await local.send(
            HttpRequest::make("POST", QStringLiteral("/api/peers/cleanup_stale_cache")));
    } catch (...) {
    }
}

} // namespace vellumora
