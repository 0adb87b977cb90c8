/*
 * Builds the books of a long list with little memory: repeated texts are converted once and handed
 * out from memos, while a book's own texts are copied as UTF-8 behind its record. A caller gets
 * the shared values from text() and list(), puts them into a Draft beside views of the other
 * texts, and passes it to add(). The first books get separate records; later ones go into blocks,
 * with their summaries in a separate store. The destructor gives up the builder's hold on both.
 */
#include "models/book_list/book_list_builder.h"

#include <cstdint>
#include <cstring>

namespace vellumora {

namespace {

// Indexes the four memos of texts_. Language takes the default slot; fields whose makers differ
// must not share a slot, or equal keys would return each other's values.
std::size_t textSlotOf(BookListBuilder::Shared field)
{
    switch (field) {
    case BookListBuilder::Shared::Author:
        return 0;
    case BookListBuilder::Shared::Publisher:
        return 1;
    case BookListBuilder::Shared::Status:
        return 2;
    default:
        return 3;
    }
}

bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

template <class T, class Make>
BookShared<T> BookListBuilder::lookUp(Memo<T>& memo, std::string_view key, const Make& make)
{
    // A run of equal keys skips the hash look-up. hasLast guards the first call, when the empty
    // lastKey would match an empty key.
    if (memo.hasLast && key == memo.lastKey) {
        ++memo.hits;
        return memo.last;
    }
    BookShared<T> found;
    if (const auto it = memo.values.find(key); it != memo.values.end()) {
        ++memo.hits;
        found = it->second;
    } else {
        ++memo.misses;
        found = BookShared<T>::of(make());
        if (memo.worthKeeping())
            memo.values.emplace(std::string(key), found);
    }
    // Done even for a value the map did not keep, so an immediate repeat still avoids make(). The
    // key is copied because the view may not outlive this call.
    memo.lastKey.assign(key.data(), key.size());
    memo.last = found;
    memo.hasLast = true;
    return found;
}

BookListBuilder::~BookListBuilder()
{
    if (block_)
        block_->releaseOwner();
    if (summaries_) {
        // Sealed first, because the store must not be touched once the builder has released it.
        summaries_->seal();
        summaries_->release();
    }
}

Book BookListBuilder::add(Draft&& draft)
{
    // The first books of a list each get their own memory: a short list costs no block.
    constexpr std::size_t kBooksBeforeBlocks = 256;
    // Counted before the test: books 1 to 256 are made alone and the 257th is the first to use a
    // block.
    if (++made_ <= kBooksBeforeBlocks)
        return make(std::move(draft));
    if (!summaries_)
        summaries_ = new BookTextStore();
    return make(std::move(draft), &block_, summaries_);
}

BookShared<QString> BookListBuilder::text(Shared field, std::string_view utf8)
{
    return lookUp(texts_[textSlotOf(field)], utf8, [utf8] {
        return std::optional<QString>(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    });
}

BookShared<QString> BookListBuilder::text(Shared field, std::string_view key,
                                          const std::function<std::optional<QString>()>& make)
{
    return lookUp(texts_[textSlotOf(field)], key, make);
}

BookShared<QStringList>
BookListBuilder::list(Shared field, std::string_view key,
                      const std::function<std::optional<QStringList>()>& make)
{
    return lookUp(lists_[field == Shared::Subjects ? 0 : 1], key, make);
}

std::optional<std::string_view> BookListBuilder::storedCoverFromUtf8(std::string_view utf8)
{
    // One ASCII character that is not blank settles the answer without a conversion. Only blanks
    // mixed with non-ASCII bytes need decoding, since a no-break space, for example, is recognised
    // as blank only as a QString.
    bool ascii = true;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0x80) != 0) {
            ascii = false;
        } else if (!isAsciiBlank(c)) {
            return utf8;
        }
    }
    if (ascii)
        return std::nullopt; // only ASCII blanks (or nothing)
    if (QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).trimmed().isEmpty())
        return std::nullopt;
    return utf8;
}

Book BookListBuilder::make(Draft&& d, BookRecordBlock** block, BookTextStore* summaries)
{
    using Record = Book::Record;
    bool summaryApart = summaries && block && d.summary;
    std::string_view own[] = {d.title, d.isbn.value_or(std::string_view()),
                              summaryApart ? std::string_view()
                                           : d.summary.value_or(std::string_view()),
                              d.storedCoverUrl.value_or(std::string_view())};
    std::size_t bytes = 0;
    for (const std::string_view text : own)
        bytes += text.size();
    Record* r = Record::allocate(bytes, block);
    if (summaryApart && !r->has(Record::kInBlock)) {
        // Too large for a block: the summary stays with the record.
        r->~Record();
        ::operator delete(r);
        // The summary was counted as zero bytes above, so its size is added before allocating
        // again: 113 bytes of other texts and a 900-byte summary need 1013.
        summaryApart = false;
        own[2] = *d.summary;
        bytes += own[2].size();
        r = Record::allocate(bytes);
    }
    if (summaryApart) {
        BookRecordBlock::of(r)->keepTextsIn(summaries);
        r->summaryAt = summaries->append(*d.summary);
        r->present |= Record::kSummaryApart;
    }
    std::uint32_t end = 0;
    // The ends are running totals: a title of 5 bytes, an ISBN of 13, no summary and a cover of 20
    // give 5, 18, 18, 38. A summary kept apart also has an empty range here.
    for (int i = 0; i < 4; ++i) {
        if (!own[i].empty()) // an empty text may have no storage at all
            std::memcpy(r->texts() + end, own[i].data(), own[i].size());
        end += std::uint32_t(own[i].size());
        r->ends[i] = end;
    }
    auto set = [r](auto& target, const auto& value, Record::Present bit) {
        if (value) {
            target = *value;
            r->present |= bit;
        }
    };
    // The order must match countBits below, as one index serves both arrays and the record's
    // counts.
    const std::optional<std::int64_t>* counts[] = {&d.publicationYear, &d.userRating,
                                                   &d.availableCopies, &d.pageCount};
    // One count outside 32 bits moves all four to the 64-bit array: with a page count of
    // 3,000,000,000, a publication year of 1999 is stored there too. kWideCounts records which
    // array holds them.
    bool wideCounts = false;
    for (const auto* count : counts) {
        if (*count && (**count < INT32_MIN || **count > INT32_MAX))
            wideCounts = true;
    }
    // Tested before the take() calls below empty the draft's language and formats. Books with none
    // of these values get no extra allocation.
    const bool needsExtra = wideCounts || d.finishedReadingAt || d.startedReadingAt ||
                            d.hubCoverUploadFailedAt || d.language.get() || d.digitalFormats.get();
    if (needsExtra)
        r->extra = new Record::Extra();
    const Record::Present countBits[] = {Record::kPublicationYear, Record::kUserRating,
                                         Record::kAvailableCopies, Record::kPageCount};
    for (int i = 0; i < 4; ++i) {
        if (!*counts[i])
            continue;
        r->present |= countBits[i];
        if (wideCounts)
            r->extra->counts[i] = **counts[i];
        else
            r->counts[i] = std::int32_t(**counts[i]);
    }
    if (wideCounts)
        r->present |= Record::kWideCounts;
    set(r->id, d.id, Record::kId);
    set(r->price, d.price, Record::kPrice);
    set(r->addedAt, d.addedAt, Record::kAddedAt);
    if (r->extra) {
        set(r->extra->finishedReadingAt, d.finishedReadingAt, Record::kFinishedReadingAt);
        set(r->extra->startedReadingAt, d.startedReadingAt, Record::kStartedReadingAt);
        set(r->extra->hubCoverUploadFailedAt, d.hubCoverUploadFailedAt,
            Record::kHubCoverUploadFailedAt);
        r->extra->language = d.language.take();
        r->extra->digitalFormats = d.digitalFormats.take();
    }
    // The bits follow the optionals, not the lengths, so an empty text stays distinct from an
    // absent one although both have an empty range.
    if (d.isbn)
        r->present |= Record::kIsbn;
    if (d.summary)
        r->present |= Record::kSummary;
    if (d.storedCoverUrl)
        r->present |= Record::kStoredCoverUrl;
    r->owned = d.owned;
    r->isPrivate = d.isPrivate;
    r->author = d.author.take();
    r->publisher = d.publisher.take();
    r->readingStatus = d.readingStatus.take();
    r->subjects = d.subjects.take();
    return Book(r);
}

} // namespace vellumora
