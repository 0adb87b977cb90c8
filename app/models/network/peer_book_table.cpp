/*
 * Reduces a peer's book list to a compact table that can be searched and sorted without parsing
 * JSON again. Each book's lowered title, author and, where needed, ISBN are appended to one shared
 * pool, and a small facts record keeps their start and lengths. Facts and books are parallel:
 * index i must mean the same book in both. Values needed less often, such as copies, added date or
 * a fallback seed, are read again from the book's text. A set of the bytes seen in ISBNs lets
 * searches skip the ISBN keys.
 */
#include "models/network/peer_book_table.h"

#include "utils/json/simd_json_value.h"
#include "utils/text/text_hash.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <numeric>

namespace vellumora {

namespace od = simdjson::ondemand;

namespace {

// The largest length that the 16-bit length fields can hold, 65535.
constexpr std::size_t kMaxKeyBytes = 0xFFFF;

// `text` cut to at most `limit` bytes at a character boundary.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to that character's
    // first byte and leaves it out whole. For "aé" (61 C3 A9) and limit 2, byte 2 is a
    // continuation, end becomes 1 and "a" remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Returns the length after the cut, which is what must be stored: the place of each following key
// is computed from it.
std::uint16_t appendKey(std::string& pool, const QByteArray& key)
{
    const auto cut =
        cutAtCharacter(std::string_view(key.constData(), std::size_t(key.size())), kMaxKeyBytes);
    pool.append(cut);
    return static_cast<std::uint16_t>(cut.size());
}

// The views point into the scratch string given to readFields, so they hold only until that string
// is changed or reused.
struct ReadFields
{
    bool valid = false;
    std::string_view title;
    std::optional<std::string_view> author;
    std::optional<std::string_view> isbn;
    // Where the ISBN's text starts in the book's text, when it stands there without escapes.
    std::optional<std::size_t> isbnAt;
    std::optional<std::string_view> addedAt;
    std::optional<std::int64_t> copies;
    // A book that does not say otherwise counts as owned.
    bool owned = true;
};

// Starts reading `text` with this thread's parser, over a padded copy that starts at `base`: a
// token's distance from it is its place in the text.
od::document iterateCopy(std::string_view text, const char*& base)
{
    // The parser may read past the end of the text, hence the padding. The document refers to this
    // buffer, so the next call on the same thread invalidates it.
    thread_local std::string padded;
    padded.assign(text);
    padded.resize(text.size() + simdjson::SIMDJSON_PADDING, '\0');
    // Taken after the resize, which can move the buffer.
    base = padded.data();
    return simd_json::check(simd_json::threadParser().iterate(
        simdjson::padded_string_view(padded.data(), text.size(), padded.size())));
}

// The fields the facts need. Only a title that is not a text makes the element no book (as the
// book reader refuses it); other keys of another kind count as absent.
ReadFields readFields(std::string_view text, std::string& scratch)
{
    ReadFields out;
    try {
        const char* base = nullptr;
        od::document doc = iterateCopy(text, base);
        od::object object;
        if (doc.get_object().get(object) != simdjson::SUCCESS)
            return out;
        std::optional<std::size_t> isbnAt;
        // The texts are copied into `scratch` as they are read: the parser's string buffer is
        // reused by the next document.
        scratch.clear();
        // Offsets instead of views, because a later append can reallocate `scratch`.
        struct Span
        {
            std::size_t at = 0;
            std::size_t length = 0;
        };
        std::optional<Span> title, author, isbn, added;
        const auto keep = [&](od::value value) -> std::optional<Span> {
            std::string_view s;
            if (value.get_string().get(s) != simdjson::SUCCESS)
                return std::nullopt;
            Span span{scratch.size(), s.size()};
            scratch.append(s);
            return span;
        };
        // A repeated text key replaces the earlier one, even when the later value is not a text; a
        // last "title" of null therefore makes the element no book.
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key) != simdjson::SUCCESS)
                return out;
            od::value value = field.value();
            if (key == "title") {
                title = keep(value);
            } else if (key == "author") {
                author = keep(value);
            } else if (key == "isbn") {
                // The raw token is taken before the string is read, since an on-demand value is
                // meant to be consumed once.
                const std::string_view raw = value.raw_json_token();
                isbn = keep(value);
                isbnAt.reset();
                // The text between the quotes is the ISBN itself when nothing in it is escaped.
                if (isbn) {
                    const auto sent = std::string_view(scratch).substr(isbn->at, isbn->length);
                    // The raw token may run on past the closing quote, hence the "at least" on its
                    // size. For "978" the quotes stand at 0 and 4, and the place kept is that of
                    // the 9. A text with an escape in it differs from its raw form and gets no
                    // place.
                    if (raw.size() >= sent.size() + 2 && raw[0] == '"' &&
                        raw[sent.size() + 1] == '"' && raw.substr(1, sent.size()) == sent &&
                        sent.find('\\') == std::string_view::npos)
                        isbnAt = std::size_t(raw.data() + 1 - base);
                }
            } else if (key == "added_at") {
                added = keep(value);
            } else if (key == "owned") {
                bool owned = true;
                if (value.get_bool().get(owned) == simdjson::SUCCESS)
                    out.owned = owned;
            } else if (key == "available_copies") {
                std::int64_t copies = 0;
                double real = 0;
                // Integers are tried first; a real number is truncated toward zero, so 2.7 gives
                // 2.
                if (value.get_int64().get(copies) == simdjson::SUCCESS)
                    out.copies = copies;
                else if (value.get_double().get(real) == simdjson::SUCCESS)
                    out.copies = static_cast<std::int64_t>(real);
            }
        }
        if (!title)
            return out;
        // Views are safe to take from here on, as `scratch` no longer grows.
        const auto view = [&](const Span& span) {
            return std::string_view(scratch).substr(span.at, span.length);
        };
        out.valid = true;
        out.title = view(*title);
        if (author)
            out.author = view(*author);
        if (isbn) {
            out.isbn = view(*isbn);
            out.isbnAt = isbnAt;
        }
        if (added)
            out.addedAt = view(*added);
    } catch (const std::exception&) {
        // Covers parser errors thrown at any point of the loop, so a half-read element is never
        // taken for a book.
        out.valid = false;
    }
    return out;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Appends one book's keys to the pool as title, separator, author, then, unless the ISBN can be
// read from the book's text, separator and lowered ISBN, followed by the ISBN as sent when its
// case differs. The key readers and keysLength rely on exactly this layout.
PeerBookFacts factsOf(const ReadFields& fields, std::string& pool)
{
    PeerBookFacts facts;
    facts.keys = static_cast<std::uint32_t>(pool.size());
    const QString title = fromUtf8(fields.title);
    const QString author = fields.author ? fromUtf8(*fields.author) : QString();
    const QString isbn = fields.isbn ? fromUtf8(*fields.isbn) : QString();

    facts.titleLength = appendKey(pool, title.toLower().toUtf8());
    pool.push_back(PeerBookChunk::kKeySeparator);
    facts.authorLength = appendKey(pool, author.toLower().toUtf8());
    const QByteArray lowerIsbn = isbn.toLower().toUtf8();
    const QByteArray sentIsbn = isbn.toUtf8();
    if (!lowerIsbn.isEmpty()) {
        // An ISBN of digits is unchanged by lowering, so its place in the JSON is enough and the
        // pool is spared a copy. The place must fit 16 bits; otherwise the ISBN goes to the pool.
        if (sentIsbn == lowerIsbn && fields.isbnAt && *fields.isbnAt <= 0xFFFF &&
            std::size_t(lowerIsbn.size()) <= kMaxKeyBytes) {
            facts.isbnInText = true;
            facts.isbnAt = static_cast<std::uint16_t>(*fields.isbnAt);
            facts.isbnLength = static_cast<std::uint16_t>(lowerIsbn.size());
        } else {
            pool.push_back(PeerBookChunk::kKeySeparator);
            facts.isbnLength = appendKey(pool, lowerIsbn);
            // One length serves both forms, so the second is stored only when it has as many bytes
            // as the first. No separator stands between them.
            if (sentIsbn != lowerIsbn && sentIsbn.size() == lowerIsbn.size()) {
                facts.isbnCased = true;
                appendKey(pool, sentIsbn);
            }
        }
    }
    facts.owned = fields.owned;
    return facts;
}

// The bytes of a book's keys in the pool.
std::size_t keysLength(const PeerBookFacts& f)
{
    // With title 5, author 3 and a pooled ISBN of 10 bytes in two cases, this gives 5 + 3 + 1 + 1
    // + 20 = 30. Must change together with factsOf.
    std::size_t length = std::size_t(f.titleLength) + f.authorLength + 1u;
    if (!f.isbnInText && f.isbnLength > 0)
        length += 1u + std::size_t(f.isbnLength) * (f.isbnCased ? 2u : 1u);
    return length;
}

// The code point that ends at `end` in the UTF-8 text `text`, and where it starts.
std::pair<char32_t, std::size_t> codePointBefore(std::string_view text, std::size_t end)
{
    // `end` must be above 0. For "é" (C3 A9) the lead gives 3, and 3 << 6 | 0x29 gives 0xE9.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = end - start;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (std::size_t i = start + 1; i < end; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return {c, start};
}

// The last word of `author` once trimmed, words being parted by white space.
std::string_view lastWord(std::string_view author)
{
    // Walks back over whole characters, so white space outside ASCII parts words too. For "anna
    // berg " the end moves from 10 to 9 and the start to 5, giving "berg"; a blank author gives an
    // empty word.
    std::size_t end = author.size();
    while (end > 0) {
        const auto [c, start] = codePointBefore(author, end);
        if (!QChar::isSpace(c))
            break;
        end = start;
    }
    std::size_t start = end;
    while (start > 0) {
        const auto [c, before] = codePointBefore(author, start);
        if (QChar::isSpace(c))
            break;
        start = before;
    }
    return author.substr(start, end - start);
}

// The colour seed of a book without an id.
std::int64_t seedOfTexts(const ReadFields& fields)
{
    // The ISBN is used as sent, not lowered. An empty one counts as none, and the seed then comes
    // from title and author.
    const QString isbn = fields.isbn ? fromUtf8(*fields.isbn) : QString();
    if (!isbn.isEmpty())
        return textHash(isbn);
    const QString author = fields.author ? fromUtf8(*fields.author) : QString();
    return textHash(fromUtf8(fields.title) + QLatin1Char('|') + author);
}

} // namespace

PeerBookChunk PeerBookChunk::fromList(const PeerBookList& source)
{
    // The chunk's books point into text blocks: a packed catalogue is read out into one.
    std::optional<PeerBookList> unpacked;
    if (source.packed())
        unpacked = source.unpackedCopy();
    const PeerBookList& list = unpacked ? *unpacked : source;
    PeerBookChunk chunk;
    // Counts the elements that are refused below as well, so it can exceed the number of books
    // kept.
    chunk.received_ = list.size();
    for (const auto& block : list.blocks())
        chunk.books_.hold(block);
    chunk.books_.reserve(list.size());
    chunk.facts_.reserve(list.size());
    chunk.pool_.reserve(list.size() * 40);
    std::string scratch;
    for (const PeerCatalogBook& book : list) {
        // `scratch` is reused for each book; factsOf copies what it needs into the pool before the
        // next pass overwrites it.
        const ReadFields fields = readFields(book.json(), scratch);
        if (!fields.valid)
            continue;
        chunk.facts_.push_back(factsOf(fields, chunk.pool_));
        chunk.books_.append(book);
        // Comes after both appends, because isbnKey may read the ISBN out of the book's own text.
        chunk.noteIsbnBytes(chunk.isbnKey(chunk.facts_.size() - 1));
    }
    // The keys' room grew by doubling: what it kept beyond them would cost about as much again.
    chunk.pool_.shrink_to_fit();
    return chunk;
}

PeerBookChunk PeerBookChunk::fromJson(const nlohmann::ordered_json& books)
{
    return fromList(PeerBookList::fromJson(books));
}

void PeerBookChunk::append(PeerBookChunk other)
{
    received_ += other.received_;
    if (facts_.empty()) {
        // The move overwrites received_, so the sum is kept aside: 3 refused elements here and 40
        // received there must give 43.
        const std::size_t received = received_;
        *this = std::move(other);
        received_ = received;
        return;
    }
    for (std::size_t w = 0; w < isbnBytes_.size(); ++w)
        isbnBytes_[w] |= other.isbnBytes_[w];
    // Must be read before the pool grows. With 900 bytes here, the other chunk's keys at 40 are
    // found at 940 afterwards.
    const auto base = static_cast<std::uint32_t>(pool_.size());
    pool_.append(other.pool_);
    // Growing by exactly what a page adds would copy every earlier page again for each page.
    for (PeerBookFacts facts : other.facts_) {
        // Only the pool offset shifts; isbnAt counts from the start of the book's own text and
        // stays right.
        facts.keys += base;
        facts_.push_back(facts);
    }
    books_.extend(other.books_);
}

void PeerBookChunk::reserve(std::size_t books, std::size_t keyBytes)
{
    facts_.reserve(books);
    books_.reserve(books);
    pool_.reserve(keyBytes);
}

// Goes with appendFrom, which neither holds text blocks nor notes ISBN bytes. Without this call
// for the source chunk, searches could miss the ISBNs of the copied books. Taking the bytes of the
// whole source may add some that no copied book has, which costs only needless comparisons.
void PeerBookChunk::shareTextsOf(const PeerBookChunk& other)
{
    for (const auto& block : other.books_.blocks())
        books_.hold(block);
    for (std::size_t w = 0; w < isbnBytes_.size(); ++w)
        isbnBytes_[w] |= other.isbnBytes_[w];
}

void PeerBookChunk::appendFrom(const PeerBookChunk& other, std::size_t i)
{
    PeerBookFacts facts = other.facts_[i];
    const std::size_t length = keysLength(facts);
    const auto at = static_cast<std::uint32_t>(pool_.size());
    // The keys of a book lie in one piece, so one copy moves them all and only their start
    // changes.
    pool_.append(std::string_view(other.pool_).substr(facts.keys, length));
    facts.keys = at;
    facts_.push_back(facts);
    books_.append(other.books_[i]);
    ++received_;
}

std::optional<std::int64_t> PeerBookChunk::id(std::size_t i) const
{
    const PeerCatalogBook& book = books_[i];
    return book.hasId ? std::optional<std::int64_t>(book.id) : std::nullopt;
}

std::string_view PeerBookChunk::titleKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    return std::string_view(pool_).substr(f.keys, f.titleLength);
}

std::string_view PeerBookChunk::authorKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    // The 1 skips the separator after the title.
    return std::string_view(pool_).substr(f.keys + f.titleLength + 1u, f.authorLength);
}

std::string_view PeerBookChunk::surnameKey(std::size_t i) const
{
    return lastWord(authorKey(i));
}

std::string_view PeerBookChunk::isbnKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    if (f.isbnLength == 0)
        return {};
    if (f.isbnInText)
        return text(i).substr(f.isbnAt, f.isbnLength);
    // The 2 stands for the separators after title and author: keys at 100 with lengths 5 and 3 put
    // the ISBN at 110.
    return std::string_view(pool_).substr(f.keys + f.titleLength + f.authorLength + 2u,
                                          f.isbnLength);
}

std::string_view PeerBookChunk::isbn(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    if (!f.isbnCased)
        return isbnKey(i);
    // The form as sent follows directly on the lowered one, so in the same example a 10-byte ISBN
    // has it at 120.
    return std::string_view(pool_).substr(
        f.keys + f.titleLength + f.authorLength + 2u + f.isbnLength, f.isbnLength);
}

std::string_view PeerBookChunk::titleAuthorKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    return std::string_view(pool_).substr(f.keys, f.titleLength + f.authorLength + 1u);
}

void PeerBookChunk::noteIsbnBytes(std::string_view key)
{
    for (const char c : key) {
        const auto b = static_cast<unsigned char>(c);
        // One bit for each byte value: 'x' is 120, so it sets bit 56 of word 1.
        isbnBytes_[b >> 6] |= std::uint64_t(1) << (b & 63);
    }
}

// False proves that no ISBN holds the text; true only means that each of its bytes occurs in some
// ISBN, so the keys must still be searched. An empty text gives true.
bool PeerBookChunk::isbnsMayHold(std::string_view lowered) const
{
    return std::all_of(lowered.begin(), lowered.end(), [this](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (isbnBytes_[b >> 6] >> (b & 63)) & 1u;
    });
}

// `lowered` must already be in lower case, as the keys are; nothing is folded here.
bool PeerBookChunk::typedSearchFinds(std::size_t i, std::string_view lowered) const
{
    // A text holding the separator can only be found across the keys, as one text.
    if (lowered.find(kKeySeparator) != std::string_view::npos) {
        std::string joined(titleAuthorKey(i));
        joined.push_back(kKeySeparator);
        joined.append(isbnKey(i));
        return joined.find(lowered) != std::string::npos;
    }
    if (titleAuthorKey(i).find(lowered) != std::string_view::npos)
        return true;
    return isbnsMayHold(lowered) && isbnKey(i).find(lowered) != std::string_view::npos;
}

// Gives for each row what typedSearchFinds gives, but tests the separator and the ISBN bytes once
// for the whole table. An empty text hits every row.
std::vector<bool> PeerBookChunk::typedSearchHits(std::string_view lowered) const
{
    std::vector<bool> hits(size());
    if (lowered.find(kKeySeparator) != std::string_view::npos) {
        for (std::size_t i = 0; i < size(); ++i)
            hits[i] = typedSearchFinds(i, lowered);
        return hits;
    }
    const bool isbns = isbnsMayHold(lowered);
    const std::string_view pool(pool_);
    for (std::size_t i = 0; i < size(); ++i) {
        const PeerBookFacts& f = facts_[i];
        hits[i] = pool.substr(f.keys, f.titleLength + f.authorLength + 1u).find(lowered) !=
                      std::string_view::npos ||
                  (isbns && isbnKey(i).find(lowered) != std::string_view::npos);
    }
    return hits;
}

std::optional<std::int64_t> PeerBookChunk::availableCopies(std::size_t i) const
{
    std::string scratch;
    const ReadFields fields = readFields(text(i), scratch);
    if (!fields.valid || !fields.copies)
        return std::nullopt;
    // Keeps the count within 32 bits without its lowest value: 5000000000 becomes 2147483647.
    return std::clamp<std::int64_t>(*fields.copies, std::int64_t(INT32_MIN) + 1, INT32_MAX);
}

std::int64_t PeerBookChunk::seed(std::size_t i) const
{
    const PeerCatalogBook& book = books_[i];
    // An id of 0 is treated like a missing one, otherwise all such books would share one seed.
    if (book.hasId && book.id != 0)
        return book.id;
    // Rare (a peer sends ids): the texts are read again rather than kept for every book.
    std::string scratch;
    return seedOfTexts(readFields(book.json(), scratch));
}

bool PeerBookChunk::isNew(std::size_t i, const QDateTime& now) const
{
    return isNewAt(i, now.toMSecsSinceEpoch() / 60000);
}

bool PeerBookChunk::isNewAt(std::size_t i, std::int64_t nowMinutes) const
{
    // Asked for the shown rows only: read again from the book's text.
    std::string scratch;
    const ReadFields fields = readFields(text(i), scratch);
    if (!fields.valid || !fields.addedAt)
        return false;
    const auto added = isoMinutes(*fields.addedAt);
    if (!added)
        return false;
    // Whole days, rounded toward zero: 10079 minutes make 6 days and count as new, 10080 make 7
    // and do not. A date in the future counts as new too.
    return (nowMinutes - *added) / 1440 < 7;
}

std::optional<Book> PeerBookChunk::book(std::size_t i) const
{
    const std::string_view text = books_[i].json();
    // With exceptions off, malformed text comes back as a discarded value; the try below is for
    // valid JSON that Book refuses.
    const auto json = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    try {
        return Book::fromJson(json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<const PeerBookList> PeerBookChunk::snapshot() const
{
    return std::make_shared<const PeerBookList>(books_);
}

// Order matters, as books are compared index by index.
bool PeerBookChunk::sameBooks(const PeerBookChunk& other) const
{
    if (other.books_.size() != books_.size())
        return false;
    for (std::size_t i = 0; i < books_.size(); ++i) {
        const std::string_view a = books_[i].json();
        const std::string_view b = other.books_[i].json();
        // Books that share the same stored text are equal by address, which spares the byte
        // comparison.
        if (a.data() != b.data() && a != b)
            return false;
    }
    return true;
}

std::size_t PeerBookChunk::bytesBeyondTexts() const
{
    std::size_t texts = 0;
    for (const auto& block : books_.blocks())
        texts += std::size_t(block->capacity()) + 48;
    // Takes the text blocks out of the list's total, then adds the room reserved for facts and
    // keys, not only the part in use.
    return books_.bytes() - texts + facts_.capacity() * sizeof(PeerBookFacts) + pool_.capacity();
}

std::optional<PeerBookTexts> readPeerBookTexts(std::string_view json)
{
    try {
        od::document doc = simd_json::iterate(json);
        od::object object;
        if (doc.get_object().get(object) != simdjson::SUCCESS)
            return std::nullopt;
        PeerBookTexts out;
        bool hasTitle = false;
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key) != simdjson::SUCCESS)
                return std::nullopt;
            std::string_view value;
            // The view lasts only as long as the parser's buffer, so the texts kept below are
            // copied.
            const bool text = field.value().get_string().get(value) == simdjson::SUCCESS;
            if (key == "title") {
                // A title of another kind refuses the book, while an author, ISBN or cover of
                // another kind is just passed over.
                if (!text)
                    return std::nullopt;
                out.title.assign(value);
                hasTitle = true;
            } else if (key == "author" && text) {
                out.author.emplace(value);
            } else if (key == "isbn" && text) {
                out.isbn.emplace(value);
            } else if (key == "cover_url" && text) {
                out.coverUrl.emplace(value);
            }
        }
        if (!hasTitle)
            return std::nullopt;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Compares bytes, not by language rules, so "é" sorts after "z". Books without an author have
// empty keys and come first.
bool peerBookSortsBefore(const PeerBookChunk& table, std::size_t a, std::size_t b)
{
    if (const int c = table.surnameKey(a).compare(table.surnameKey(b)); c != 0)
        return c < 0;
    if (const int c = table.authorKey(a).compare(table.authorKey(b)); c != 0)
        return c < 0;
    return table.titleKey(a) < table.titleKey(b);
}

std::vector<std::uint32_t> peerBookOrder(const PeerBookChunk& table)
{
    // The keys found once per book for the sort, not once per comparison.
    struct Keys
    {
        std::string_view surname, author, title;
    };
    // These are views into the table's texts, so the table must not change until the sort is done.
    std::vector<Keys> keys(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        keys[i] = {table.surnameKey(i), table.authorKey(i), table.titleKey(i)};
    std::vector<std::uint32_t> order(table.size());
    std::iota(order.begin(), order.end(), 0u);
    // Uses the same order as peerBookSortsBefore, and the two must stay alike. Being stable, it
    // leaves books with equal keys in table order.
    std::stable_sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
        const Keys& x = keys[a];
        const Keys& y = keys[b];
        if (const int c = x.surname.compare(y.surname); c != 0)
            return c < 0;
        if (const int c = x.author.compare(y.author); c != 0)
            return c < 0;
        return x.title < y.title;
    });
    return order;
}

} // namespace vellumora
