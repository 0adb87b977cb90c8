#include "models/network/peer_book_table.h"

#include "utils/json/simd_json_value.h"
#include "utils/text/text_hash.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vellumora {

namespace od = simdjson::ondemand;

namespace {

constexpr std::size_t kMaxKeyBytes = 0xFFFF;

// `text` cut to at most `limit` bytes at a character boundary.
std::string_view cutAtCharacter(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::uint16_t appendKey(std::string& pool, const QByteArray& key)
{
    const auto cut =
        cutAtCharacter(std::string_view(key.constData(), std::size_t(key.size())), kMaxKeyBytes);
    pool.append(cut);
    return static_cast<std::uint16_t>(cut.size());
}

struct ReadFields
{
    bool valid = false;
    std::string_view title;
    std::optional<std::string_view> author;
    std::optional<std::string_view> isbn;
    std::optional<std::string_view> addedAt;
    std::optional<std::int64_t> copies;
    bool owned = true;
};

// The fields the facts need. Only a title that is not a text makes the element no book (as the
// book reader refuses it); other keys of another kind count as absent.
ReadFields readFields(std::string_view text, std::string& scratch)
{
    ReadFields out;
    try {
        od::document doc = simd_json::iterate(text);
        od::object object;
        if (doc.get_object().get(object) != simdjson::SUCCESS)
            return out;
        // The texts are copied into `scratch` as they are read: the parser's string buffer is
        // reused by the next document.
        scratch.clear();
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
                isbn = keep(value);
            } else if (key == "added_at") {
                added = keep(value);
            } else if (key == "owned") {
                bool owned = true;
                if (value.get_bool().get(owned) == simdjson::SUCCESS)
                    out.owned = owned;
            } else if (key == "available_copies") {
                std::int64_t copies = 0;
                double real = 0;
                if (value.get_int64().get(copies) == simdjson::SUCCESS)
                    out.copies = copies;
                else if (value.get_double().get(real) == simdjson::SUCCESS)
                    out.copies = static_cast<std::int64_t>(real);
            }
        }
        if (!title)
            return out;
        const auto view = [&](const Span& span) {
            return std::string_view(scratch).substr(span.at, span.length);
        };
        out.valid = true;
        out.title = view(*title);
        if (author)
            out.author = view(*author);
        if (isbn)
            out.isbn = view(*isbn);
        if (added)
            out.addedAt = view(*added);
    } catch (const std::exception&) {
        out.valid = false;
    }
    return out;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

PeerBookFacts factsOf(const ReadFields& fields, std::string& pool)
{
    PeerBookFacts facts;
    facts.keys = static_cast<std::uint32_t>(pool.size());
    const QString title = fromUtf8(fields.title);
    const QString author = fields.author ? fromUtf8(*fields.author) : QString();
    const QString isbn = fields.isbn ? fromUtf8(*fields.isbn) : QString();

    facts.titleLength = appendKey(pool, title.toLower().toUtf8());
    pool.push_back(PeerBookChunk::kKeySeparator);
    const QString lowerAuthor = author.toLower();
    facts.authorLength = appendKey(pool, lowerAuthor.toUtf8());
    // The surname: the last word of the trimmed author.
    qsizetype end = lowerAuthor.size();
    while (end > 0 && lowerAuthor.at(end - 1).isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && !lowerAuthor.at(start - 1).isSpace())
        --start;
    const auto surnameAt = std::size_t(lowerAuthor.left(start).toUtf8().size());
    const auto surnameLength = std::size_t(lowerAuthor.mid(start, end - start).toUtf8().size());
    if (surnameAt + surnameLength <= facts.authorLength) {
        facts.surnameStart = static_cast<std::uint16_t>(surnameAt);
        facts.surnameLength = static_cast<std::uint16_t>(surnameLength);
    }
    pool.push_back(PeerBookChunk::kKeySeparator);
    const QByteArray lowerIsbn = isbn.toLower().toUtf8();
    facts.isbnLength = appendKey(pool, lowerIsbn);
    const QByteArray sentIsbn = isbn.toUtf8();
    if (sentIsbn != lowerIsbn && sentIsbn.size() == lowerIsbn.size()) {
        facts.isbnCased = true;
        appendKey(pool, sentIsbn);
    }

    facts.owned = fields.owned;
    if (fields.copies)
        facts.availableCopies = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(*fields.copies, PeerBookFacts::kCopiesAbsent + 1, INT32_MAX));
    if (fields.addedAt) {
        if (const auto minutes = isoMinutes(*fields.addedAt))
            facts.addedMinutes = *minutes;
    }
    return facts;
}

// The colour seed of a book without an id.
std::int64_t seedOfTexts(const ReadFields& fields)
{
    const QString isbn = fields.isbn ? fromUtf8(*fields.isbn) : QString();
    if (!isbn.isEmpty())
        return textHash(isbn);
    const QString author = fields.author ? fromUtf8(*fields.author) : QString();
    return textHash(fromUtf8(fields.title) + QLatin1Char('|') + author);
}

int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 of a civil date.
std::int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + std::int64_t(doe) - 719468;
}

} // namespace

std::optional<std::int32_t> isoMinutes(std::string_view text)
{
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || text[4] != '-' ||
        text[7] != '-')
        return std::nullopt;
    std::int64_t minutes = daysFromCivil(year, unsigned(month), unsigned(day)) * 1440;
    std::size_t at = 10;
    if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
        const int hour = digitsAt(text, at + 1, 2);
        const int minute = digitsAt(text, at + 4, 2);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || text[at + 3] != ':')
            return std::nullopt;
        minutes += hour * 60 + minute;
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (digitsAt(text, at + 1, 2) < 0)
                return std::nullopt;
            at += 3;
        }
        if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
            ++at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                ++at;
        }
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const int offsetHours = digitsAt(text, at + 1, 2);
            const bool colon = at + 3 < text.size() && text[at + 3] == ':';
            const int offsetMinutes = digitsAt(text, at + (colon ? 4 : 3), 2);
            if (offsetHours < 0)
                return std::nullopt;
            const int offset = offsetHours * 60 + std::max(0, offsetMinutes);
            minutes += text[at] == '+' ? -offset : offset;
        }
    }
    if (minutes < INT32_MIN + 1 || minutes > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(minutes);
}

PeerBookChunk PeerBookChunk::fromList(const PeerBookList& source)
{
    // The chunk's books point into text blocks: a packed catalogue is read out into one.
    std::optional<PeerBookList> unpacked;
    if (source.packed())
        unpacked = source.unpackedCopy();
    const PeerBookList& list = unpacked ? *unpacked : source;
    PeerBookChunk chunk;
    chunk.received_ = list.size();
    for (const auto& block : list.blocks())
        chunk.books_.hold(block);
    chunk.books_.reserve(list.size());
    chunk.facts_.reserve(list.size());
    chunk.pool_.reserve(list.size() * 40);
    std::string scratch;
    for (const PeerCatalogBook& book : list) {
        const ReadFields fields = readFields(book.json(), scratch);
        if (!fields.valid)
            continue;
        chunk.facts_.push_back(factsOf(fields, chunk.pool_));
        chunk.books_.append(book);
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
        const std::size_t received = received_;
        *this = std::move(other);
        received_ = received;
        return;
    }
    const auto base = static_cast<std::uint32_t>(pool_.size());
    pool_.append(other.pool_);
    // Growing by exactly what a page adds would copy every earlier page again for each page.
    for (PeerBookFacts facts : other.facts_) {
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

void PeerBookChunk::shareTextsOf(const PeerBookChunk& other)
{
    for (const auto& block : other.books_.blocks())
        books_.hold(block);
}

void PeerBookChunk::appendFrom(const PeerBookChunk& other, std::size_t i)
{
    PeerBookFacts facts = other.facts_[i];
    const std::size_t length = std::size_t(facts.titleLength) + facts.authorLength +
                               facts.isbnLength * (facts.isbnCased ? 2u : 1u) + 2u;
    const auto at = static_cast<std::uint32_t>(pool_.size());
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
    return std::string_view(pool_).substr(f.keys + f.titleLength + 1u, f.authorLength);
}

std::string_view PeerBookChunk::surnameKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    return authorKey(i).substr(f.surnameStart, f.surnameLength);
}

std::string_view PeerBookChunk::isbnKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    return std::string_view(pool_).substr(f.keys + f.titleLength + f.authorLength + 2u,
                                          f.isbnLength);
}

std::string_view PeerBookChunk::isbn(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    if (!f.isbnCased)
        return isbnKey(i);
    return std::string_view(pool_).substr(
        f.keys + f.titleLength + f.authorLength + 2u + f.isbnLength, f.isbnLength);
}

std::string_view PeerBookChunk::titleAuthorKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    return std::string_view(pool_).substr(f.keys, f.titleLength + f.authorLength + 1u);
}

std::string_view PeerBookChunk::searchKey(std::size_t i) const
{
    const PeerBookFacts& f = facts_[i];
    return std::string_view(pool_).substr(f.keys,
                                          f.titleLength + f.authorLength + f.isbnLength + 2u);
}

std::int64_t PeerBookChunk::seed(std::size_t i) const
{
    const PeerCatalogBook& book = books_[i];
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
    const std::int32_t added = facts_[i].addedMinutes;
    if (added == PeerBookFacts::kNoDate)
        return false;
    return (nowMinutes - added) / 1440 < 7;
}

std::optional<Book> PeerBookChunk::book(std::size_t i) const
{
    const std::string_view text = books_[i].json();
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

bool PeerBookChunk::sameBooks(const PeerBookChunk& other) const
{
    if (other.books_.size() != books_.size())
        return false;
    for (std::size_t i = 0; i < books_.size(); ++i) {
        const std::string_view a = books_[i].json();
        const std::string_view b = other.books_[i].json();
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
            const bool text = field.value().get_string().get(value) == simdjson::SUCCESS;
            if (key == "title") {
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

bool peerBookSortsBefore(const PeerBookChunk& table, std::size_t a, std::size_t b)
{
    if (const int c = table.surnameKey(a).compare(table.surnameKey(b)); c != 0)
        return c < 0;
    if (const int c = table.authorKey(a).compare(table.authorKey(b)); c != 0)
        return c < 0;
    return table.titleKey(a) < table.titleKey(b);
}

} // namespace vellumora
