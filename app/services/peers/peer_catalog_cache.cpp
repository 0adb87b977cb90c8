/*
 * Keeps peer catalogues in memory within a byte budget, and turns answer bodies into book lists
 * and back. parseBody reads a text with simdjson and makes books that are views into one shared
 * block; extractBookList makes the same split from decoded JSON, and bodyJson joins the list and
 * the other keys again. The cache itself is a map of slots, a list of keys in order of use and a
 * running byte total, which put and remove must change together. Book lists that leave the cache
 * are released on a pool thread.
 */
#include "services/peers/peer_catalog_cache.h"

#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// A raw simdjson token can run on to the start of the next one, so the number in `42 ,` arrives
// with its space. A blank text becomes an empty view.
std::string_view trimmedRight(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                             text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A JSON number token as an id (a fraction is cut off, as when reading it as an integer).
std::optional<std::int64_t> idFromToken(std::string_view token)
{
    token = trimmedRight(token);
    const char* end = token.data() + token.size();
    std::int64_t integer = 0;
    const auto asInteger = std::from_chars(token.data(), end, integer);
    // An integer counts only if it uses up the whole token. `12` returns here; `12.7` stops at the
    // dot, is read again as a double and cut to 12, and `1e3` gives 1000 in the same way.
    if (asInteger.ec == std::errc() && asInteger.ptr == end)
        return integer;
    double real = 0;
    const auto asReal = std::from_chars(token.data(), end, real);
    if (asReal.ec == std::errc() && asReal.ptr == end && std::isfinite(real))
        return static_cast<std::int64_t>(real);
    return std::nullopt;
}

namespace od = simdjson::ondemand;

// The text of a value as it stands in the document, which it consumes.
std::string_view rawText(od::value value)
{
    // An object or array must be walked to its end before its extent is known, which raw_json
    // does; a scalar is a single token.
    switch (value.type().value()) {
    case od::json_type::object:
        return trimmedRight(value.get_object().value().raw_json().value());
    case od::json_type::array:
        return trimmedRight(value.get_array().value().raw_json().value());
    default:
        return trimmedRight(value.raw_json_token());
    }
}

// The books of a list, each a view of its text in the document, handed to `sink` in order.
template <class Sink>
void readBooks(od::array array, const PeerBookList::TextBlock& block, Sink& sink)
{
    // The block goes to the sink before the first book, because the books appended below are only
    // views into it.
    sink.hold(block);
    for (auto element : array) {
        od::value value = element.value();
        // An element that is no object keeps its text and its place without an id: `[5, {"id":
        // 7}]` gives two entries, and only the second has hasId set.
        if (value.type().value() != od::json_type::object) {
            sink.append({0, rawText(value), false});
            continue;
        }
        od::object book = value.get_object().value();
        std::optional<std::int64_t> id;
        auto idValue = book.find_field_unordered("id");
        // A missing id is normal, and an id that is not a number, such as `"7"`, counts as none.
        // Any other error means broken JSON and is thrown on to parseBody.
        if (idValue.error() == simdjson::SUCCESS) {
            if (idValue.type().value() == od::json_type::number)
                id = idFromToken(idValue.raw_json_token().value());
        } else if (idValue.error() != simdjson::NO_SUCH_FIELD) {
            throw simdjson::simdjson_error(idValue.error());
        }
        // The search for the id has moved the parser into the object; it must go back to the start
        // for raw_json to return the whole book.
        book.reset().value();
        sink.append({id.value_or(0), trimmedRight(book.raw_json().value()), id.has_value()});
    }
}

// The book list of `array`, and with `packed` its packed copy made as it is read.
std::shared_ptr<const PeerBookList> readBookList(od::array array,
                                                 const PeerBookList::TextBlock& block,
                                                 std::shared_ptr<const PeerBookList>* packed)
{
    if (!packed) {
        auto list = std::make_shared<PeerBookList>();
        readBooks(array, block, *list);
        list->finish();
        return list;
    }
    // The builder hands full runs of books to its packers during the reading, and finish waits for
    // them and rethrows their first failure. `packed` is assigned only after that, so an error
    // inside the list leaves the caller's pointer as it was.
    PeerBookList::PackingBuilder builder;
    readBooks(array, block, builder);
    auto [list, packedList] = builder.finish();
    *packed = std::make_shared<const PeerBookList>(std::move(packedList));
    return std::make_shared<const PeerBookList>(std::move(list));
}

// Moves the list out of the entry, whose bytes() no longer counts it afterwards. The size must
// therefore be taken off the total before this call, as remove does.
void releaseEntry(PeerCatalogCacheEntry& entry)
{
    PeerCatalogCache::releaseOffLoop(std::move(entry.body.bookList));
}

} // namespace

// The copy shares the book list through its pointer but duplicates `rest`. An absent cursor means
// "keep", so a stored cursor cannot be cleared this way.
PeerCatalogCacheEntry
PeerCatalogCacheEntry::copyWith(std::optional<std::int64_t> cursor,
                                std::optional<ParsedPeerCatalog> newBody) const
{
    PeerCatalogCacheEntry next = *this;
    if (cursor)
        next.latestCursor = cursor;
    if (newBody)
        next.body = std::move(*newBody);
    return next;
}

std::size_t PeerCatalogCacheEntry::bytes() const
{
    std::size_t total = sizeof(*this) + static_cast<std::size_t>(entityTag.size()) + 64;
    if (body.bookList)
        total += body.bookList->bytes();
    // The length of the written JSON stands in for its memory. With `replace`, invalid UTF-8 is
    // substituted, where the default handler would throw.
    if (!body.rest.is_null())
        total += body.rest.dump(-1, ' ', false, ordered_json::error_handler_t::replace).size();
    return total;
}

PeerCatalogCache::~PeerCatalogCache()
{
    for (auto& [key, slot] : entries_)
        releaseEntry(slot.entry);
}

std::optional<PeerCatalogCacheEntry> PeerCatalogCache::find(const QString& key)
{
    const auto it = entries_.find(key.toStdString());
    if (it == entries_.end())
        return std::nullopt;
    // splice moves the node without invalidating iterators, so the slot's position stays good. The
    // caller gets a copy that shares the list, which thus outlives a later eviction.
    order_.splice(order_.begin(), order_, it->second.position);
    return it->second.entry;
}

void PeerCatalogCache::put(const QString& key, PeerCatalogCacheEntry entry)
{
    // An old entry must go first: emplace does not overwrite an existing key, and the old size and
    // list node would stay behind.
    remove(key);
    const auto name = key.toStdString();
    bytes_ += entry.bytes();
    order_.push_front(name);
    // The slot keeps the iterator of the key just pushed, so push_front has to come before this.
    // Being at the front, the new entry is the last that evict could reach.
    entries_.emplace(name, Slot{std::move(entry), order_.begin()});
    evict();
}

void PeerCatalogCache::remove(const QString& key)
{
    const auto it = entries_.find(key.toStdString());
    if (it == entries_.end())
        return;
    // The size is measured anew here; the cap keeps the unsigned total from wrapping below zero if
    // it exceeds what is left.
    bytes_ -= std::min(bytes_, it->second.entry.bytes());
    order_.erase(it->second.position);
    releaseEntry(it->second.entry);
    entries_.erase(it);
}

void PeerCatalogCache::setBudget(std::size_t budgetBytes)
{
    budget_ = budgetBytes;
    evict();
}

void PeerCatalogCache::evict()
{
    // The entry just used stays even when it alone is over the budget.
    while (bytes_ > budget_ && entries_.size() > 1) {
        // With a budget of 100 and sizes 60, 30 and 40 from newest to oldest, the total of 130
        // drops to 90 after one removal and the loop ends.
        const auto victim = order_.back();
        remove(QString::fromStdString(victim));
    }
}

QString PeerCatalogCache::appendQueryParam(const QString& url, const QString& name,
                                           const QString& value)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    // Every earlier occurrence is removed and the new one goes last: setting `since` to 9 turns
    // `?since=5&a=1` into `?a=1&since=9`.
    query.removeAllQueryItems(name);
    query.addQueryItem(name, value);
    parsed.setQuery(query);
    return parsed.toString();
}

QString PeerCatalogCache::stripSinceParam(const QString& url)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    // Without the parameter the text is returned untouched, not rebuilt by QUrl, which might write
    // it differently.
    if (!query.hasQueryItem(QStringLiteral("since")))
        return url;
    query.removeAllQueryItems(QStringLiteral("since"));
    // A null string removes the question mark too, so `/books?since=4` becomes `/books`.
    if (query.isEmpty())
        parsed.setQuery(QString());
    else
        parsed.setQuery(query);
    return parsed.toString();
}

ParsedPeerCatalog PeerCatalogCache::parseBody(const QByteArray& text,
                                              std::shared_ptr<const PeerBookList>* packed)
{
    // The books' texts stay in the answer itself; the parser reads it in place.
    auto block = std::make_shared<QByteArray>(text);
    // simdjson may read up to SIMDJSON_PADDING bytes past the end. The block shares the buffer of
    // `text` if its spare capacity covers that; otherwise the text is copied into a buffer
    // reserved with enough room.
    if (text.capacity() - text.size() < static_cast<qsizetype>(simdjson::SIMDJSON_PADDING)) {
        QByteArray padded;
        padded.reserve(text.size() + static_cast<qsizetype>(simdjson::SIMDJSON_PADDING));
        padded.append(text);
        *block = std::move(padded);
    }
    const auto size = static_cast<std::size_t>(block->size());
    ParsedPeerCatalog parsed;
    try {
        od::parser parser;
        od::document document =
            parser
                .iterate(simdjson::padded_string_view(block->constData(), size,
                                                      static_cast<std::size_t>(block->capacity())))
                .value();
        const auto type = document.type().value();
        if (type == od::json_type::array) {
            parsed.bookList = readBookList(document.get_array().value(), block, packed);
        } else if (type == od::json_type::object) {
            parsed.bodyIsMap = true;
            parsed.rest = ordered_json::object();
            for (auto field : document.get_object()) {
                const std::string_view key = field.unescaped_key().value();
                od::value value = field.value().value();
                if (key == "books" && value.type().value() == od::json_type::array) {
                    parsed.bookList = readBookList(value.get_array().value(), block, packed);
                    // A repeated key may have put a "books" that was no list into `rest` earlier;
                    // it would otherwise overwrite this list in bodyJson.
                    parsed.rest.erase("books");
                    continue;
                }
                const auto raw = rawText(value);
                parsed.rest[std::string(key)] = ordered_json::parse(raw.begin(), raw.end());
            }
        } else {
            parsed.rest = ordered_json::parse(text.cbegin(), text.cend());
        }
    } catch (const std::exception&) {
        // Errors from simdjson, nlohmann and the packers all leave as this one type.
        throw std::runtime_error("The peer's catalogue is not JSON");
    }
    return parsed;
}

ParsedPeerCatalog PeerCatalogCache::extractBookList(const ordered_json& body)
{
    ParsedPeerCatalog parsed;
    const auto copyList = [](const ordered_json& list) {
        return std::make_shared<const PeerBookList>(PeerBookList::fromJson(list));
    };
    if (body.is_array()) {
        parsed.bookList = copyList(body);
        return parsed;
    }
    // `{"books": [], "total": 0}` gives an empty list and a `rest` with only "total". If "books"
    // is not an array, it stays in `rest` and bookList stays null.
    if (body.is_object()) {
        parsed.bodyIsMap = true;
        parsed.rest = ordered_json::object();
        for (const auto& [key, value] : body.items()) {
            if (key == "books" && value.is_array())
                parsed.bookList = copyList(value);
            else
                parsed.rest[key] = value;
        }
        return parsed;
    }
    parsed.rest = body;
    return parsed;
}

ordered_json PeerCatalogCache::bodyJson(const ParsedPeerCatalog& body)
{
    // Without a list, `rest` is already the complete body, whether map or scalar.
    if (!body.bookList)
        return body.rest;
    ordered_json books = body.bookList->toJson();
    if (!body.bodyIsMap)
        return books;
    ordered_json out = ordered_json::object();
    out["books"] = std::move(books);
    for (const auto& [key, value] : body.rest.items())
        out[key] = value;
    return out;
}

std::shared_ptr<const PeerBookList> PeerCatalogCache::booksOf(const ApiResponse& answer)
{
    // The shared list costs no copy; the branches below build a new list on each call.
    if (answer.peerBooks)
        return answer.peerBooks;
    const auto& data = answer.data;
    if (data.is_array())
        return std::make_shared<const PeerBookList>(PeerBookList::fromJson(data));
    if (data.is_object()) {
        const auto books = data.find("books");
        if (books != data.end() && books->is_array())
            return std::make_shared<const PeerBookList>(PeerBookList::fromJson(*books));
    }
    return nullptr;
}

// Gives up one reference only: while someone else still holds the list, the task just lowers the
// count. A null pointer queues no task.
void PeerCatalogCache::releaseOffLoop(std::shared_ptr<const PeerBookList> books)
{
    if (!books)
        return;
    // Once the application has shut its pool down, the list is freed here.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->start([books = std::move(books)]() mutable { books.reset(); });
}

} // namespace vellumora
