#pragma once

// What a Book holds, for book.cpp and the list builder only: one block per book with the numbers
// and dates most books have, references to the shared texts, and the book's own texts as UTF-8
// after the block; the fields most books leave empty live in a side block that most books do not
// have, and the converted texts are made on first use and kept beside it.

#include "models/book_list/book_text_store.h"
#include "models/books/book.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vellumora {

// A text or list that books share (an author, a reading status, a shelf list): held once and
// counted, freed with the last book that holds it. `value` is always engaged, so that a book can
// hand it out by reference.
template <class T> struct BookSharedValue
{
    explicit BookSharedValue(T v) : value(std::move(v)) {}
    std::atomic<int> refs{1};
    std::optional<T> value;

    void retain() { refs.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};
using BookSharedText = BookSharedValue<QString>;
using BookSharedList = BookSharedValue<QStringList>;

// One counted reference to a shared value (none is null).
template <class T> class BookShared
{
public:
    BookShared() = default;
    // Takes over one reference.
    explicit BookShared(BookSharedValue<T>* value) : p_(value) {}
    BookShared(const BookShared& o) : p_(o.p_)
    {
        if (p_)
            p_->retain();
    }
    BookShared(BookShared&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    BookShared& operator=(BookShared o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~BookShared()
    {
        if (p_)
            p_->release();
    }
    static BookShared of(std::optional<T> value)
    {
        return value ? BookShared(new BookSharedValue<T>(std::move(*value))) : BookShared();
    }
    BookSharedValue<T>* get() const { return p_; }
    BookSharedValue<T>* take() { return std::exchange(p_, nullptr); }

private:
    BookSharedValue<T>* p_ = nullptr;
};

// Memory for the records of one long list: books are made one after another into large blocks
// (in huge pages where the system has them), which a first load touches with a few dozen page
// faults instead of one per page. A block goes when the last book made in it goes.
class BookRecordBlock
{
public:
    // Room for `bytes` (aligned for a record) in `block`, replacing it with a new block when it
    // is full; `block` may be null at first. The caller holds one reference per record made.
    static void* take(BookRecordBlock*& block, std::size_t bytes);
    // The block that holds a record made by take().
    static BookRecordBlock* of(const void* record);
    // One record made in the block is gone.
    void release();
    // The caller's own reference (the builder's, while it makes records) is gone.
    void releaseOwner() { release(); }
    // The store of the texts its records keep apart (one reference held by the block).
    void keepTextsIn(BookTextStore* store)
    {
        if (texts_)
            return;
        store->retain();
        texts_ = store;
    }
    const BookTextStore& texts() const { return *texts_; }

private:
    BookRecordBlock() = default;
    std::atomic<int> live_{1}; // the records made in it, and the builder while it fills it
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    BookTextStore* texts_ = nullptr;
};

struct Book::Record
{
    enum Present : std::uint16_t {
        kId = 1 << 0,
        kPublicationYear = 1 << 1,
        kUserRating = 1 << 2,
        kAvailableCopies = 1 << 3,
        kPageCount = 1 << 4,
        kPrice = 1 << 5,
        kFinishedReadingAt = 1 << 6,
        kStartedReadingAt = 1 << 7,
        kAddedAt = 1 << 8,
        kHubCoverUploadFailedAt = 1 << 9,
        kIsbn = 1 << 10,
        kSummary = 1 << 11,
        kStoredCoverUrl = 1 << 12,
        // The four counts are held in `extra` (one of them does not fit in 32 bits).
        kWideCounts = 1 << 13,
        // The record lives in a BookRecordBlock (the block that starts at its aligned address).
        kInBlock = 1 << 14,
        // The summary is kept in the block's text store (number `summaryAt`), not after the record.
        kSummaryApart = 1 << 15,
    };
    // The fields most books leave empty, held apart: most records have none.
    struct Extra
    {
        QDateTime finishedReadingAt;
        QDateTime startedReadingAt;
        QDateTime hubCoverUploadFailedAt;
        BookSharedText* language = nullptr;
        BookSharedList* digitalFormats = nullptr;
        std::int64_t counts[4] = {}; // with kWideCounts: year, rating, copies, pages
    };
    // The texts converted on first use, held apart: most books of a long list never have one.
    struct Converted
    {
        std::atomic<QString*> title{nullptr};
        std::atomic<std::optional<QString>*> own[3] = {}; // ISBN, summary, cover
        std::atomic<Book::Fields*> fields{nullptr};
        ~Converted();
    };
    enum Count { kYear, kRating, kCopies, kPages };

    std::atomic<int> refs{1};
    std::uint16_t present = 0;
    bool owned = true;
    bool isPrivate = false;
    std::int64_t id = 0;
    std::int32_t counts[4] = {}; // publication year, user rating, available copies, page count
    double price = 0;
    QDateTime addedAt;
    BookSharedText* author = nullptr;
    BookSharedText* publisher = nullptr;
    BookSharedText* readingStatus = nullptr;
    BookSharedList* subjects = nullptr;
    Extra* extra = nullptr;
    // Where each own text ends in the UTF-8 after the block: title, ISBN, summary, cover.
    std::uint32_t ends[4] = {};
    std::uint32_t summaryAt = 0;
    // Made on first use (any thread; the first to finish is kept).
    mutable std::atomic<Converted*> converted{nullptr};

    // A record with room for `textBytes` of UTF-8 after it, on the heap or (for a long list) in
    // `block`; one reference.
    static Record* allocate(std::size_t textBytes, BookRecordBlock** block = nullptr);
    void retain() { refs.fetch_add(1, std::memory_order_relaxed); }
    void release();

    bool has(std::uint16_t p) const { return (present & p) != 0; }
    std::optional<std::int64_t> count(Count which, Present bit) const
    {
        if (!has(bit))
            return std::nullopt;
        return has(kWideCounts) ? extra->counts[which] : std::int64_t{counts[which]};
    }
    Converted& convertedTexts() const;
    char* texts() { return reinterpret_cast<char*>(this + 1); }
    const char* texts() const { return reinterpret_cast<const char*>(this + 1); }
    // Own text `i` (0 title, 1 ISBN, 2 summary, 3 cover) as stored.
    std::string_view text(int i) const
    {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(texts() + begin, ends[i] - begin);
    }
};

} // namespace vellumora
