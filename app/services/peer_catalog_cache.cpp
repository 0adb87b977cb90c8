/*
 * Keeps peer catalogues in memory under a byte budget and converts their bodies. A map finds an
 * entry by key, while a linked list holds the keys with the most recently used first; the two and
 * the byte total must change together, which put and remove see to, and eviction takes keys from
 * the back. Bodies are split into a book list and the remaining fields, book changes are applied
 * to the list, and both parts are joined again for output. The URL helpers set a query parameter
 * or strip `since`.
 */
#include "services/peer_catalog_cache.h"

#include <QUrl>
#include <QUrlQuery>

#include <simdjson.h>

#include <map>
#include <stdexcept>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

std::string compact(const ordered_json& json)
{
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<std::int64_t> numericId(const ordered_json& book)
{
    if (!book.is_object())
        return std::nullopt;
    const auto it = book.find("id");
    if (it == book.end() || !it->is_number())
        return std::nullopt;
    if (it->is_number_float())
        return static_cast<std::int64_t>(it->get<double>());
    return it->get<std::int64_t>();
}

// An element without a numeric id gets id 0, which can also be a real id, so hasId is what tells
// them apart.
PeerCatalogBook bookFrom(const ordered_json& element)
{
    const auto id = numericId(element);
    return {id.value_or(0), compact(element), id.has_value()};
}

std::optional<std::int64_t> simdId(simdjson::dom::element element)
{
    simdjson::dom::object object;
    // simdjson returns an error code here, so a true condition means failure; the negated tests
    // below are the successes.
    if (element.get_object().get(object))
        return std::nullopt;
    simdjson::dom::element id;
    if (object["id"].get(id))
        return std::nullopt;
    std::int64_t integer = 0;
    if (!id.get_int64().get(integer))
        return integer;
    // Reached by numbers that do not read as a 64-bit integer, such as 7.0, which becomes 7.
    double real = 0;
    if (!id.get_double().get(real))
        return static_cast<std::int64_t>(real);
    return std::nullopt;
}

std::shared_ptr<const PeerBookList> listFrom(simdjson::dom::array array)
{
    auto list = std::make_shared<PeerBookList>();
    list->reserve(array.size());
    for (const auto element : array) {
        const auto id = simdId(element);
        list->push_back({id.value_or(0), simdjson::minify(element), id.has_value()});
    }
    return list;
}

} // namespace

// An absent argument means "keep", so a stored cursor cannot be cleared this way. The fields not
// passed, such as the entity tag, carry over.
PeerCatalogCacheEntry PeerCatalogCacheEntry::copyWith(std::optional<std::int64_t> cursor,
                                                      std::optional<ParsedPeerCatalog> newBody) const
{
    PeerCatalogCacheEntry next = *this;
    if (cursor)
        next.latestCursor = cursor;
    if (newBody)
        next.body = std::move(*newBody);
    return next;
}

// Measured when an entry goes in and again when it goes out, so its contents must not change in
// between or the cache's total drifts.
std::size_t PeerCatalogCacheEntry::bytes() const
{
    std::size_t total = sizeof(*this) + static_cast<std::size_t>(entityTag.size()) + 64;
    if (body.bookList) {
        total += body.bookList->capacity() * sizeof(PeerCatalogBook);
        for (const auto& book : *body.bookList)
            total += book.json.capacity();
    }
    // The remaining fields are written out just to learn their length, so the cost of this call
    // grows with them.
    if (!body.rest.is_null())
        total += compact(body.rest).size();
    return total;
}

std::optional<PeerCatalogCacheEntry> PeerCatalogCache::find(const QString& key)
{
    const auto it = entries_.find(key.toStdString());
    if (it == entries_.end())
        return std::nullopt;
    // A lookup counts as use. Splicing relinks the node without invalidating the iterator the slot
    // holds.
    order_.splice(order_.begin(), order_, it->second.position);
    return it->second.entry;
}

void PeerCatalogCache::put(const QString& key, PeerCatalogCacheEntry entry)
{
    // Takes out the old entry with its bytes and its place in the order. Without this, emplace
    // would leave the old entry in place and the key would be listed twice.
    remove(key);
    const auto name = key.toStdString();
    // Measured before the entry is moved into its slot below.
    bytes_ += entry.bytes();
    order_.push_front(name);
    entries_.emplace(name, Slot{std::move(entry), order_.begin()});
    // Runs last, when the new entry is already at the front and so is the last one eviction could
    // reach.
    evict();
}

void PeerCatalogCache::remove(const QString& key)
{
    const auto it = entries_.find(key.toStdString());
    if (it == entries_.end())
        return;
    // The min keeps the unsigned total from wrapping: taking 120 from 100 gives 0, not a huge
    // number that would make eviction empty the cache down to one entry.
    bytes_ -= std::min(bytes_, it->second.entry.bytes());
    // The position is read from the slot, so the order node goes before the slot does.
    order_.erase(it->second.position);
    entries_.erase(it);
}

// A smaller budget takes effect at once; a budget of 0 still leaves one entry.
void PeerCatalogCache::setBudget(std::size_t budgetBytes)
{
    budget_ = budgetBytes;
    evict();
}

void PeerCatalogCache::evict()
{
    // The entry just used stays even when it alone is over the budget.
    while (bytes_ > budget_ && entries_.size() > 1) {
        // With a budget of 100 and entries of 60, 50 and 30 from newest to oldest, the total of
        // 140 falls to 110 and then to 60, where the loop stops.
        const auto victim = order_.back();
        remove(QString::fromStdString(victim));
    }
}

PeerBookList PeerCatalogCache::applyBookDeltas(const PeerBookList& books,
                                               const ordered_json& operations)
{
    // Positions in `out` by id; a deleted book leaves a hole that is squeezed out at the end.
    std::map<std::int64_t, std::size_t> position;
    std::vector<std::optional<PeerCatalogBook>> out;
    out.reserve(books.size());
    // A known id is replaced where it stands and a new one goes last. The same step loads the old
    // list, so of two old books with one id the later takes the earlier one's place.
    const auto put = [&](PeerCatalogBook book) {
        const auto it = position.find(book.id);
        if (it != position.end() && out[it->second]) {
            out[it->second] = std::move(book);
            return;
        }
        position[book.id] = out.size();
        out.emplace_back(std::move(book));
    };
    for (const auto& book : books) {
        if (book.hasId)
            put(book);
    }
    if (operations.is_array()) {
        for (const auto& op : operations) {
            if (!op.is_object())
                continue;
            const auto kind = op.find("op");
            if (kind == op.end() || !kind->is_string())
                continue;
            if (*kind == "delete") {
                const auto id = op.find("book_id");
                if (id == op.end() || !id->is_number())
                    continue;
                const auto at = position.find(id->get<std::int64_t>());
                if (at != position.end()) {
                    // Emptying the slot keeps the other positions valid. Forgetting the id sends a
                    // later upsert to the end: 4, 6 with 4 deleted and sent again ends as 6, 4.
                    out[at->second].reset();
                    position.erase(at);
                }
            } else if (*kind == "upsert") {
                const auto book = op.find("book");
                // A book without a numeric id is skipped; bookFrom would otherwise file it under
                // id 0.
                if (book != op.end() && numericId(*book))
                    put(bookFrom(*book));
            }
        }
    }
    PeerBookList result;
    result.reserve(out.size());
    for (auto& book : out) {
        if (book)
            result.push_back(std::move(*book));
    }
    return result;
}

QString PeerCatalogCache::appendQueryParam(const QString& url, const QString& name,
                                           const QString& value)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    // Old values go first so the name appears once: ?since=3&page=2 with since set to 8 becomes
    // ?page=2&since=8.
    query.removeAllQueryItems(name);
    query.addQueryItem(name, value);
    parsed.setQuery(query);
    return parsed.toString();
}

QString PeerCatalogCache::stripSinceParam(const QString& url)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    // Without the parameter the text is returned untouched, as a trip through QUrl could change
    // its spelling.
    if (!query.hasQueryItem(QStringLiteral("since")))
        return url;
    query.removeAllQueryItems(QStringLiteral("since"));
    // A null query also removes the question mark, so /books?since=5 becomes /books.
    if (query.isEmpty())
        parsed.setQuery(QString());
    else
        parsed.setQuery(query);
    return parsed.toString();
}

ParsedPeerCatalog PeerCatalogCache::parseBody(std::string_view text)
{
    ParsedPeerCatalog parsed;
    // The parser owns the memory that the document, arrays and objects point into, so it has to
    // outlive their use below.
    simdjson::dom::parser parser;
    simdjson::dom::element document;
    // simdjson may read a little past the end of its input, so the text is copied into a buffer
    // with the padding it needs.
    const simdjson::padded_string padded(text);
    if (parser.parse(padded).get(document))
        throw std::runtime_error("The peer's catalogue is not JSON");
    simdjson::dom::array array;
    if (!document.get_array().get(array)) {
        parsed.bookList = listFrom(array);
        return parsed;
    }
    simdjson::dom::object object;
    if (!document.get_object().get(object)) {
        parsed.bodyIsMap = true;
        parsed.rest = ordered_json::object();
        for (const auto field : object) {
            simdjson::dom::array books;
            // A `books` value that is not a list stays with the other fields.
            // {"books":[],"total":2} gives an empty book list and {"total":2} as the rest.
            if (field.key == "books" && !field.value.get_array().get(books)) {
                parsed.bookList = listFrom(books);
                continue;
            }
            parsed.rest[std::string(field.key)] =
                ordered_json::parse(simdjson::minify(field.value), nullptr, false);
        }
        return parsed;
    }
    // A bare text, number, boolean or null is kept whole as the rest, with no book list.
    parsed.rest = ordered_json::parse(simdjson::minify(document), nullptr, false);
    return parsed;
}

// Makes the same split as parseBody, but from a tree already in memory. The two must agree on the
// cases, since bodyJson joins the results of both.
ParsedPeerCatalog PeerCatalogCache::extractBookList(const ordered_json& body)
{
    ParsedPeerCatalog parsed;
    const auto copyList = [](const ordered_json& list) {
        auto books = std::make_shared<PeerBookList>();
        books->reserve(list.size());
        for (const auto& element : list)
            books->push_back(bookFrom(element));
        return books;
    };
    if (body.is_array()) {
        parsed.bookList = copyList(body);
        return parsed;
    }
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
    // No book list means nothing was split off, so the rest is the whole body.
    if (!body.bookList)
        return body.rest;
    ordered_json books = ordered_json::array();
    books.get_ref<ordered_json::array_t&>().reserve(body.bookList->size());
    for (const auto& book : *body.bookList)
        books.push_back(ordered_json::parse(book.json, nullptr, false));
    if (!body.bodyIsMap)
        return books;
    ordered_json out = ordered_json::object();
    // The books are written first wherever they stood before: {"total":2,"books":[]} comes back as
    // {"books":[],"total":2}.
    out["books"] = std::move(books);
    for (const auto& [key, value] : body.rest.items())
        out[key] = value;
    return out;
}

} // namespace vellumora
