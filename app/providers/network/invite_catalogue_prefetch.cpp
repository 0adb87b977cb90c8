#include "providers/network/invite_catalogue_prefetch.h"

#include "models/books/book.h"
#include "providers/network/peer_catalogue_session.h"
#include "services/api/api_service.h"

#include <QCoro/QCoroTimer>

namespace vellumora::invite_prefetch {

namespace {

// A manifest the peer sent (not the relay's report that it could not reach the peer).
bool isManifest(const std::optional<nlohmann::ordered_json>& manifest)
{
    return manifest && manifest->is_object() && !manifest->contains("error");
}

} // namespace

QCoro::Task<void> prefetchPeerCatalogue(ApiService& api, std::int64_t peerId,
                                        std::chrono::milliseconds retryDelay)
{
    try {
        std::optional<nlohmann::ordered_json> manifest = co_await api.requestPeerManifest(peerId);
        if (!isManifest(manifest)) {
            co_await api.pollRelayNow();
            co_await QCoro::sleepFor(retryDelay);
            manifest = co_await api.requestPeerManifest(peerId);
            if (!isManifest(manifest))
                co_return;
        }
        const auto total = manifest->find("total_books");
        if (total == manifest->end() || !total->is_number_integer() ||
            total->get<std::int64_t>() <= 0)
            co_return;
        // A library that does not let its catalogue be kept gets nothing kept here.
        if (const auto keeping = manifest->find("allow_caching");
            keeping != manifest->end() && keeping->is_boolean() && !keeping->get<bool>())
            co_return;

        QList<Book> books;
        std::optional<std::int64_t> cursor;
        for (;;) {
            const std::optional<nlohmann::ordered_json> page =
                co_await api.requestPeerPage(peerId, cursor);
            if (!page || !page->is_object())
                break;
            if (const auto list = page->find("books"); list != page->end() && list->is_array())
                for (const auto& book : *list)
                    books.append(Book::fromJson(book));
            // Past the bound of what one library may page in the fetch is cut, and not kept.
            if (std::size_t(books.size()) >= PeerCatalogueSession::kMaxPagedBooks)
                co_return;
            const auto next = page->find("next_cursor");
            if (next == page->end() || !next->is_number_integer())
                break;
            cursor = next->get<std::int64_t>();
        }
        if (!books.isEmpty())
            co_await api.cachePeerBooks(peerId, std::move(books));
    } catch (...) {
        // The peer library page fetches the catalogue itself when it is opened.
    }
}

} // namespace vellumora::invite_prefetch
