/*
 * Turns the hub's catalogue entries into books, either as a list of their own or merged into a
 * list already held. A merge indexes the held books by key, then walks the entries once and
 * gathers each changed or added book as JSON. Those go through one decoding into a chunk, and the
 * result is put together from the two chunks: held books keep their positions, changed ones are
 * swapped in place, and added ones follow at the end in entry order.
 */
#include "providers/network/peer_hub_merge.h"

#include "utils/covers/cover_url_resolver.h"

#include <QString>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vellumora {

using nlohmann::ordered_json;
using protocol::CoreCatalogEntry;

namespace {

// An absent author, ISBN or cover leaves its key out rather than writing null.
ordered_json hubEntryBook(const CoreCatalogEntry& entry)
{
    ordered_json book = ordered_json::object();
    book["title"] = entry.title;
    if (entry.author)
        book["author"] = *entry.author;
    if (!entry.isbn.empty())
        book["isbn"] = entry.isbn;
    if (entry.coverUrl)
        book["cover_url"] = *entry.coverUrl;
    book["owned"] = true;
    book["private"] = false;
    return book;
}

// Goes through QString so that letters beyond ASCII are lowered too: "ÉTÉ" gives "été". The result
// is compared with titleKey(), so both must lower titles the same way or matches are lost.
std::string lowerText(const std::string& text)
{
    return QString::fromStdString(text).toLower().toStdString();
}

std::optional<QString> asQString(const std::optional<std::string>& text)
{
    return text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt;
}

} // namespace

PeerBookChunk hubEntriesAsBooks(const std::vector<CoreCatalogEntry>& entries)
{
    ordered_json books = ordered_json::array();
    for (const CoreCatalogEntry& entry : entries)
        books.push_back(hubEntryBook(entry));
    return PeerBookChunk::fromJson(books);
}

std::optional<PeerBookChunk> mergeHubCatalog(const PeerBookChunk& books,
                                             const std::vector<CoreCatalogEntry>& entries)
{
    // The last book with each key; titles only when an entry is matched by its title.
    std::unordered_map<std::string_view, std::size_t> byIsbn;
    std::unordered_map<std::string_view, std::size_t> byTitle;
    // The maps hold string views and own no text, so `books` must stay unchanged until the
    // matching ends.
    byIsbn.reserve(books.size());
    for (std::size_t i = 0; i < books.size(); ++i)
        if (const auto isbn = books.isbn(i); !isbn.empty())
            byIsbn.insert_or_assign(isbn, i);
    const bool byTitles = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.isbn.empty() && !entry.title.empty();
    });
    if (byTitles) {
        byTitle.reserve(books.size());
        for (std::size_t i = 0; i < books.size(); ++i)
            if (const auto title = books.titleKey(i); !title.empty())
                byTitle.insert_or_assign(title, i);
    }

    // Positions in `fresh`, by book. With books A, B, C and entries that change B and add D,
    // `fresh` is [B', D], replacedBy[1] is 0, freshIsAdded is [false, true], and the result reads
    // A, B', C, D.
    std::vector<std::optional<std::size_t>> replacedBy(books.size());
    ordered_json fresh = ordered_json::array();
    std::vector<bool> freshIsAdded;
    for (const CoreCatalogEntry& entry : entries) {
        if (entry.isbn.empty() && entry.title.empty())
            continue;
        std::optional<std::size_t> match;
        if (!entry.isbn.empty()) {
            if (const auto it = byIsbn.find(entry.isbn); it != byIsbn.end())
                match = it->second;
        } else {
            if (const auto it = byTitle.find(lowerText(entry.title)); it != byTitle.end())
                match = it->second;
        }
        if (!match) {
            fresh.push_back(hubEntryBook(entry));
            freshIsAdded.push_back(true);
            continue;
        }
        const std::size_t i = *match;
        // Only a written replacement claims the book: an entry that changed nothing leaves it open
        // to a later entry.
        if (replacedBy[i])
            continue;
        const auto texts = readPeerBookTexts(books.text(i));
        if (!texts)
            continue;
        const std::string title = entry.title.empty() ? texts->title : entry.title;
        const std::optional<std::string> author =
            entry.author && !entry.author->empty() ? entry.author : texts->author;
        if (title == texts->title && author == texts->author)
            continue;
        const std::string_view text = books.text(i);
        // With exceptions off, text that does not parse gives a discarded value, which is no
        // object, so the stored book stays as it is.
        ordered_json book = ordered_json::parse(text.begin(), text.end(), nullptr, false);
        if (!book.is_object())
            continue;
        book["title"] = title;
        if (author)
            book["author"] = *author;
        if (entry.coverUrl && !entry.coverUrl->empty()) {
            book["cover_url"] = *entry.coverUrl;
        } else if (const auto shown = CoverUrlResolver::resolveForLocal(asQString(texts->coverUrl),
                                                                        asQString(texts->isbn))) {
            book["cover_url"] = shown->toStdString();
        }
        replacedBy[i] = fresh.size();
        fresh.push_back(std::move(book));
        freshIsAdded.push_back(false);
    }
    if (fresh.empty())
        return std::nullopt;

    const PeerBookChunk freshBooks = PeerBookChunk::fromJson(fresh);
    // The positions noted above hold only if decoding kept every book; with one dropped, a book
    // could be replaced by another's data.
    if (freshBooks.size() != fresh.size())
        return std::nullopt;
    PeerBookChunk out;
    out.reserve(books.size() + freshBooks.size(), books.keyBytes() + freshBooks.keyBytes());
    out.shareTextsOf(books);
    out.shareTextsOf(freshBooks);
    for (std::size_t i = 0; i < books.size(); ++i) {
        if (replacedBy[i])
            out.appendFrom(freshBooks, *replacedBy[i]);
        else
            out.appendFrom(books, i);
    }
    for (std::size_t k = 0; k < freshIsAdded.size(); ++k)
        if (freshIsAdded[k])
            out.appendFrom(freshBooks, k);
    return out;
}

} // namespace vellumora
