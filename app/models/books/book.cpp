/*
 * Implements Book as a handle on a reference-counted record that copies share. The record keeps
 * the book's own texts as UTF-8 and turns them into QString on first request, storing the result
 * in atomic slots so that several threads may read one book. Records are placed in large aligned
 * blocks when the caller supplies one, otherwise on the heap, and release() undoes whichever was
 * used. Building from Fields goes through BookListBuilder, and changing a value means copying the
 * Fields and building a new book. The JSON methods share their key mapping with the list code
 * through book_json.
 */
#include "models/books/book.h"

#include "models/book_list/book_list_builder.h"
#include "models/books/book_json_fields.h"
#include "utils/covers/cover_url_resolver.h"
#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"
#include "utils/locale/date_format.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vellumora {
namespace {

constexpr const char* kModel = "book";

// Returned by reference when a value is absent, so they must outlive every caller. Constant
// initialisation makes them usable even from other static initialisers.
constinit const std::optional<QString> kNoBookText{};
constinit const std::optional<QStringList> kNoBookList{};

// A null pointer stands for an absent value. Otherwise the reference points into the shared value,
// which the record keeps alive.
template <class T>
const std::optional<T>& sharedOrNone(const BookSharedValue<T>* shared, const std::optional<T>& none)
{
    return shared ? shared->value : none;
}

QString bookTextFromUtf8(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The converted text kept in `slot`, made from `utf8` the first time (the first thread to finish
// wins; the others drop theirs).
template <class T, class New> T& keptOnce(std::atomic<T*>& slot, New makeNew)
{
    // Acquire pairs with the release in the exchange below: a thread that sees the pointer also
    // sees the finished object behind it.
    if (T* kept = slot.load(std::memory_order_acquire))
        return *kept;
    // Several threads may get here at once, so makeNew must be harmless to run more than once.
    T* made = makeNew();
    T* expected = nullptr;
    if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
        return *made;
    delete made;
    // A failed exchange has put the winner's pointer into `expected`.
    return *expected;
}

template <class T, class Make> const T& keptText(std::atomic<T*>& slot, Make make)
{
    return keptOnce(slot, [&make] { return new T(make()); });
}

// Own text `i` of the record (0 title, 1 ISBN, 2 summary, 3 cover), converted.
QString ownText(const Book::Record& r, int i)
{
    // A summary marked as apart is not among the record's own bytes but in the text store of its
    // block, at summaryAt. This lookup needs the block's address, so it holds only for records
    // that live in a block.
    if (i == 2 && r.has(Book::Record::kSummaryApart))
        return QString::fromStdString(BookRecordBlock::of(&r)->texts().text(r.summaryAt));
    return bookTextFromUtf8(r.text(i));
}

// Own text `i` of the record (1 ISBN, 2 summary, 3 cover) without keeping a converted copy: the
// kept one when there is one.
std::optional<QString> ownTextCopy(const Book::Record& r, int i, Book::Record::Present bit)
{
    if (!r.has(bit))
        return std::nullopt;
    if (const auto* converted = r.converted.load(std::memory_order_acquire)) {
        // The title has a slot of its own, so `own` starts at text 1: the ISBN is in own[0], the
        // summary in own[1], the cover in own[2].
        if (const auto* kept = converted->own[i - 1].load(std::memory_order_acquire))
            return *kept;
    }
    // Converted for this call only; the record does not grow.
    return ownText(r, i);
}

// The target book_json::write uses for a Json object. Dates are picked out first because they need
// dateOf; a bool is stored directly and the rest goes through json_values::of.
struct NlohmannSink
{
    Json& out;

    template <class T> void put(const char* key, const T& value)
    {
        if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
            out[key] = json_values::dateOf(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            out[key] = value;
        } else {
            out[key] = json_values::of(value);
        }
    }
};

} // namespace

Book Book::fromJson(const Json& json)
{
    if (!json.is_object()) {
        JsonObjectReader::failKind(kModel, {}, "an object", json.type_name());
    }
    Fields f;
    bool hasTitle = false;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        JsonKeyValue value{it.value(), kModel, key};
        // Keys that keyOf does not know are handed to apply as well. The title is checked only
        // after the loop, since it may be the last key.
        book_json::apply(f, book_json::keyOf(key), value, hasTitle);
    }
    if (!hasTitle) {
        JsonObjectReader::failKind(kModel, "title", "a text", "null");
    }
    return Book(std::move(f));
}

Json Book::toJson() const
{
    Json out = Json::object();
    NlohmannSink sink{out};
    book_json::write(*this, DateFormat::nowText(), sink);
    return out;
}

namespace {

// 2 MiB, used as both size and alignment of a block. It must stay a power of two, because of()
// finds a block by masking the low address bits.
constexpr std::size_t kRecordBlockBytes = std::size_t{2} << 20;

} // namespace

// Hands out the next free bytes of `block`, replacing it with a new block when it is full. Space
// is never reused within a block; the memory goes back as a whole once its count reaches zero.
// `block` itself is changed without locking, so one thread at a time may fill it.
void* BookRecordBlock::take(BookRecordBlock*& block, std::size_t bytes)
{
    // Rounds up to the record's alignment so that the next record starts aligned too: with an
    // alignment of 8, 93 bytes become 96.
    bytes = (bytes + alignof(Book::Record) - 1) & ~(alignof(Book::Record) - 1);
    const std::size_t header =
        (sizeof(BookRecordBlock) + alignof(Book::Record) - 1) & ~(alignof(Book::Record) - 1);
    // Checked before `block` is touched, so an oversized record leaves the current block in use
    // for the ones that follow.
    if (bytes + header > kRecordBlockBytes)
        return nullptr; // a record too large for a block lives on the heap
    if (!block || block->used_ + bytes > block->capacity_) {
        // The filler gives up its hold on the full block; the records inside still count in live_.
        if (block)
            block->releaseOwner();
        void* memory = std::aligned_alloc(kRecordBlockBytes, kRecordBlockBytes);
        if (!memory)
            throw std::bad_alloc();
#if defined(__linux__)
        // Only a hint to use huge pages. The result is ignored because the block works the same
        // without them.
        madvise(memory, kRecordBlockBytes, MADV_HUGEPAGE);
#endif
        // The block object sits at the very start of its memory, which is what lets of() turn a
        // record's address into the block's. Records begin after the rounded header.
        block = new (memory) BookRecordBlock();
        block->used_ = header;
        block->capacity_ = kRecordBlockBytes;
    }
    void* at = reinterpret_cast<char*>(block) + block->used_;
    block->used_ += bytes;
    // Relaxed is enough for counting up; release() does the ordering between threads.
    block->live_.fetch_add(1, std::memory_order_relaxed);
    return at;
}

BookRecordBlock* BookRecordBlock::of(const void* record)
{
    // Clears the low 21 bits: a record at 0x345678 belongs to the block at 0x200000. The result
    // means nothing for a record on the heap, so kInBlock must be tested first.
    return reinterpret_cast<BookRecordBlock*>(reinterpret_cast<std::uintptr_t>(record) &
                                              ~std::uintptr_t(kRecordBlockBytes - 1));
}

void BookRecordBlock::release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last hold.
    // Acquire-release makes the other threads' earlier work visible before the memory goes.
    if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (texts_)
            texts_->release();
        // Built with placement new in memory from aligned_alloc, so it is destroyed by hand and
        // given to free, not to delete.
        this->~BookRecordBlock();
        std::free(this);
    }
}

Book::Record::Converted::~Converted()
{
    // Slots that were never filled hold null, which delete accepts.
    delete title.load(std::memory_order_acquire);
    for (auto& text : own)
        delete text.load(std::memory_order_acquire);
    delete fields.load(std::memory_order_acquire);
}

Book::Record::Converted& Book::Record::convertedTexts() const
{
    // The slots themselves are allocated on first need, so a record whose texts are never
    // converted carries just one pointer.
    return keptOnce(converted, [] { return new Converted(); });
}

Book::Record* Book::Record::allocate(std::size_t textBytes, BookRecordBlock** block)
{
    // One allocation holds the record and its text bytes together.
    const std::size_t bytes = sizeof(Record) + textBytes;
    void* memory = block ? BookRecordBlock::take(*block, bytes) : nullptr;
    if (!memory) {
        auto* record = new (::operator new(bytes)) Record();
        return record;
    }
    auto* record = new (memory) Record();
    // release() relies on this bit to pick the matching way to free the memory. Whoever fills in
    // the record must add presence bits to it, not overwrite it.
    record->present = kInBlock;
    return record;
}

void Book::Record::release()
{
    if (refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // These two live in `extra`, so their pointers are read before it is deleted. A record without
    // it has neither.
    BookSharedText* language = extra ? extra->language : nullptr;
    BookSharedList* digitalFormats = extra ? extra->digitalFormats : nullptr;
    for (BookSharedText* text : {author, publisher, readingStatus, language}) {
        if (text)
            text->release();
    }
    for (BookSharedList* list : {subjects, digitalFormats}) {
        if (list)
            list->release();
    }
    delete extra;
    delete converted.load(std::memory_order_acquire);
    // Worked out before the destructor runs, because has() reads the record. The block is released
    // last, since that may free the memory the record stands in.
    BookRecordBlock* const home = has(kInBlock) ? BookRecordBlock::of(this) : nullptr;
    this->~Record();
    if (home)
        home->release();
    else
        ::operator delete(this);
}

Book::Book(const Fields& f)
{
    // The draft holds views into these arrays, so they must stay alive until make() has returned.
    const QByteArray title = f.title.toUtf8();
    const QByteArray isbn = f.isbn ? f.isbn->toUtf8() : QByteArray();
    const QByteArray summary = f.summary ? f.summary->toUtf8() : QByteArray();
    const QByteArray cover = f.storedCoverUrl ? f.storedCoverUrl->toUtf8() : QByteArray();
    auto view = [](const QByteArray& utf8) {
        return std::string_view(utf8.constData(), std::size_t(utf8.size()));
    };
    BookListBuilder::Draft d;
    d.id = f.id;
    d.title = view(title);
    // Set only when present, so that an empty ISBN stays distinct from a missing one; the same
    // goes for the summary and the cover.
    if (f.isbn)
        d.isbn = view(isbn);
    if (f.summary)
        d.summary = view(summary);
    if (f.storedCoverUrl)
        d.storedCoverUrl = view(cover);
    d.author = BookShared<QString>::of(f.author);
    d.publisher = BookShared<QString>::of(f.publisher);
    d.readingStatus = BookShared<QString>::of(f.readingStatus);
    d.language = BookShared<QString>::of(f.language);
    d.subjects = BookShared<QStringList>::of(f.subjects);
    d.digitalFormats = BookShared<QStringList>::of(f.digitalFormats);
    d.publicationYear = f.publicationYear;
    d.userRating = f.userRating;
    d.availableCopies = f.availableCopies;
    d.pageCount = f.pageCount;
    d.price = f.price;
    d.finishedReadingAt = f.finishedReadingAt;
    d.startedReadingAt = f.startedReadingAt;
    d.addedAt = f.addedAt;
    d.hubCoverUploadFailedAt = f.hubCoverUploadFailedAt;
    d.owned = f.owned;
    d.isPrivate = f.isPrivate;
    const Book made = BookListBuilder::make(std::move(d));
    d_ = made.d_;
    // `made` gives up its hold when the constructor ends, so this book needs one of its own.
    d_->retain();
    // The texts as given, so that reading them back gives exactly what was given.
    Record::Converted& kept = d_->convertedTexts();
    // Conversion to UTF-8 and back can alter a text, for example one with an unpaired surrogate.
    // Filling the slots now means the getters find these copies and never convert.
    kept.title.store(new QString(f.title), std::memory_order_release);
    const std::optional<QString>* given[] = {&f.isbn, &f.summary, &f.storedCoverUrl};
    for (int t = 0; t < 3; ++t) {
        if (*given[t])
            kept.own[t].store(new std::optional<QString>(*given[t]), std::memory_order_release);
    }
}

// Nothing is moved out: the call goes to the copying constructor and leaves `fields` as it was.
Book::Book(Fields&& fields) : Book(static_cast<const Fields&>(fields)) {}

// A move leaves the source a copy, so that a moved-from book still reads as a book.
Book::Book(const Book& other) noexcept : d_(other.d_)
{
    d_->retain();
}

// Taking the pointer without a new hold would leave the source null, and the methods here use d_
// without testing it.
Book::Book(Book&& other) noexcept : d_(other.d_)
{
    d_->retain();
}

Book& Book::operator=(const Book& other) noexcept
{
    // Retain comes first: on self-assignment with a single hold, releasing first would destroy the
    // record about to be kept.
    other.d_->retain();
    d_->release();
    d_ = other.d_;
    return *this;
}

Book& Book::operator=(Book&& other) noexcept
{
    // The two books trade records and no count changes. The record held here before is released
    // when `other` is destroyed or assigned again.
    std::swap(d_, other.d_);
    return *this;
}

Book::~Book()
{
    d_->release();
}

const Book::Fields& Book::fields() const
{
    // Built once per record and then shared by all books that hold it. The reference is valid as
    // long as one of them lives. The getters called here also fill the text slots, so the first
    // call converts every own text of the book.
    return keptText(d_->convertedTexts().fields, [this] {
        Fields f;
        f.id = id();
        f.title = title();
        f.isbn = isbn();
        f.summary = summary();
        f.publisher = publisher();
        f.publicationYear = publicationYear();
        f.readingStatus = readingStatus();
        f.finishedReadingAt = finishedReadingAt();
        f.startedReadingAt = startedReadingAt();
        f.author = author();
        f.subjects = subjects();
        f.storedCoverUrl = storedCoverUrl();
        f.userRating = userRating();
        f.owned = owned();
        f.price = price();
        f.digitalFormats = digitalFormats();
        f.language = language();
        f.availableCopies = availableCopies();
        f.isPrivate = isPrivate();
        f.pageCount = pageCount();
        f.addedAt = addedAt();
        f.hubCoverUploadFailedAt = hubCoverUploadFailedAt();
        return f;
    });
}

namespace {

template <class T>
std::optional<T> presentValue(const Book::Record& r, const T& value, Book::Record::Present bit)
{
    // The bit decides, not the stored value: a price of 0 with its bit set is a real price.
    return r.has(bit) ? std::optional<T>(value) : std::nullopt;
}

std::optional<QDateTime> extraDate(const Book::Record& r, QDateTime Book::Record::Extra::*date,
                                   Book::Record::Present bit)
{
    // `extra` is followed only when the bit is set, so a record with one of these bits must have
    // it.
    return r.has(bit) ? std::optional<QDateTime>(r.extra->*date) : std::nullopt;
}

// Serves texts 1 to 3, which may be absent. An absent one returns the shared empty value without
// allocating any slots.
const std::optional<QString>& keptOwnText(const Book::Record& r, int i, Book::Record::Present bit)
{
    if (!r.has(bit))
        return kNoBookText;
    return keptText(r.convertedTexts().own[i - 1],
                    [&r, i] { return std::optional<QString>(ownText(r, i)); });
}

} // namespace

std::optional<std::int64_t> Book::id() const
{
    return presentValue(*d_, d_->id, Record::kId);
}

const QString& Book::title() const
{
    // Read without a presence test, because every book has a title.
    return keptText(d_->convertedTexts().title, [this] { return bookTextFromUtf8(d_->text(0)); });
}

const std::optional<QString>& Book::isbn() const
{
    return keptOwnText(*d_, 1, Record::kIsbn);
}

const std::optional<QString>& Book::summary() const
{
    return keptOwnText(*d_, 2, Record::kSummary);
}

const std::optional<QString>& Book::storedCoverUrl() const
{
    return keptOwnText(*d_, 3, Record::kStoredCoverUrl);
}

const std::optional<QString>& Book::publisher() const
{
    return sharedOrNone(d_->publisher, kNoBookText);
}

std::optional<std::int64_t> Book::publicationYear() const
{
    return d_->count(Record::kYear, Record::kPublicationYear);
}

const std::optional<QString>& Book::readingStatus() const
{
    return sharedOrNone(d_->readingStatus, kNoBookText);
}

std::optional<QDateTime> Book::finishedReadingAt() const
{
    return extraDate(*d_, &Record::Extra::finishedReadingAt, Record::kFinishedReadingAt);
}

std::optional<QDateTime> Book::startedReadingAt() const
{
    return extraDate(*d_, &Record::Extra::startedReadingAt, Record::kStartedReadingAt);
}

// Gives access to the date without copying it. The pointer leads into the record and lasts only as
// long as a book holds that record.
const QDateTime* Book::finishedReadingAtIfAny() const
{
    return d_->has(Record::kFinishedReadingAt) ? &d_->extra->finishedReadingAt : nullptr;
}

const QDateTime* Book::startedReadingAtIfAny() const
{
    return d_->has(Record::kStartedReadingAt) ? &d_->extra->startedReadingAt : nullptr;
}

const std::optional<QString>& Book::author() const
{
    return sharedOrNone(d_->author, kNoBookText);
}

const std::optional<QStringList>& Book::subjects() const
{
    return sharedOrNone(d_->subjects, kNoBookList);
}

std::optional<std::int64_t> Book::userRating() const
{
    return d_->count(Record::kRating, Record::kUserRating);
}

bool Book::owned() const
{
    return d_->owned;
}

std::optional<double> Book::price() const
{
    return presentValue(*d_, d_->price, Record::kPrice);
}

const std::optional<QStringList>& Book::digitalFormats() const
{
    return sharedOrNone(d_->extra ? d_->extra->digitalFormats : nullptr, kNoBookList);
}

const std::optional<QString>& Book::language() const
{
    return sharedOrNone(d_->extra ? d_->extra->language : nullptr, kNoBookText);
}

std::optional<std::int64_t> Book::availableCopies() const
{
    return d_->count(Record::kCopies, Record::kAvailableCopies);
}

bool Book::isPrivate() const
{
    return d_->isPrivate;
}

std::optional<std::int64_t> Book::pageCount() const
{
    return d_->count(Record::kPages, Record::kPageCount);
}

std::optional<QDateTime> Book::addedAt() const
{
    return presentValue(*d_, d_->addedAt, Record::kAddedAt);
}

std::optional<QDateTime> Book::hubCoverUploadFailedAt() const
{
    return extraDate(*d_, &Record::Extra::hubCoverUploadFailedAt, Record::kHubCoverUploadFailedAt);
}

std::string_view Book::titleUtf8() const
{
    // A view of the record's own bytes: no conversion and no allocation, but it must not outlive
    // the record.
    return d_->text(0);
}

std::optional<std::string_view> Book::isbnUtf8() const
{
    return d_->has(Record::kIsbn) ? std::optional(d_->text(1)) : std::nullopt;
}

std::optional<std::string_view> Book::storedCoverUrlUtf8() const
{
    return d_->has(Record::kStoredCoverUrl) ? std::optional(d_->text(3)) : std::nullopt;
}

bool Book::hasPersistedCover() const
{
    // A stored address that is empty counts as no cover, although storedCoverUrl() would return it
    // as present.
    return d_->has(Record::kStoredCoverUrl) && !d_->text(3).empty();
}

std::optional<QString> Book::coverUrl() const
{
    // Uses the copying reader, so asking for a cover leaves no converted texts behind in the
    // record.
    return CoverUrlResolver::resolveForLocal(ownTextCopy(*d_, 3, Record::kStoredCoverUrl),
                                             ownTextCopy(*d_, 1, Record::kIsbn));
}

std::optional<QString> Book::largeCoverUrl() const
{
    return CoverUrlResolver::resolveForLocal(ownTextCopy(*d_, 3, Record::kStoredCoverUrl),
                                             ownTextCopy(*d_, 1, Record::kIsbn), true);
}

bool Book::isNew() const
{
    // When testing many books, call the other overload with one common time, so that all are
    // judged at the same moment.
    return isNew(QDateTime::currentDateTime());
}

bool Book::isNew(const QDateTime& now) const
{
    if (!d_->has(Record::kAddedAt)) {
        return false;
    }
    // Whole days, truncated toward zero: a date in the future gives zero or less.
    const qint64 days = d_->addedAt.msecsTo(now) / (24 * 3600 * 1000LL);
    // 6 days and 23 hours give 6, which is new; exactly 7 days give 7, which is not. A date in the
    // future counts as new.
    return days < 7;
}

Book Book::copyWithRating(std::optional<std::int64_t> rating) const
{
    // Works on a copy, so this book and those sharing its record keep their rating. An empty
    // `rating` removes it from the new book.
    Fields f = fields();
    f.userRating = rating;
    return Book(std::move(f));
}

Book Book::copyWithCoverUrl(std::optional<QString> storedCoverUrl) const
{
    Fields f = fields();
    f.storedCoverUrl = std::move(storedCoverUrl);
    return Book(std::move(f));
}

QString Book::normaliseReadingStatus(const QString& statusText)
{
    QString s = statusText.toLower();
    // "To Read" becomes "to_read". The replacement below runs after lower-casing, so "Wanted" also
    // becomes "wanting".
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (s == QLatin1String("wanted")) {
        return QStringLiteral("wanting");
    }
    return s;
}

std::optional<QString> Book::storedCoverFromText(QString text)
{
    // Trimming serves the test only: a text of spaces counts as no cover, while any other is
    // returned with its spaces intact.
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace vellumora
