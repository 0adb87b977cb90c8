#pragma once

#include "models/books/book.h"
#include "rules/book_sort.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumora {

// What the book list shows of the loaded catalogue.
struct BookListFilter
{
    std::optional<QString> status; // a reading status value, "uncategorized", or none
    std::optional<QString> tag;    // a whole subject text, compared lower-cased
    QString search;                // in the lower-cased title or author; not trimmed
    bool showBorrowed = true;      // the library's "show_borrowed_books"

    bool operator==(const BookListFilter&) const = default;
};

// The keys the book list filters and sorts by, computed once per load: the lower-cased title,
// author and subjects in one character pool (8-bit where the text allows), the surname, the status
// as a small code and the ownership. Each order is sorted once per load and kept; a filter walks
// that order, so filters never sort again.
//
// The order: by author, books without author (none or blank) come last in both directions; the
// primary key follows the direction and a tie falls to the other key, always ascending; titles
// and authors compare lower-cased by UTF-16 code units, authors by surname (the last word) first.
class BookListIndex
{
public:
    // Computes the keys of `books`; `now` decides which books are new. A long list is done in
    // slices side by side, into the same keys as one pass would make.
    void reset(const QList<Book>& books, const QDateTime& now = QDateTime::currentDateTime());
    // The same in `slices` slices (1: all on this thread).
    void reset(const QList<Book>& books, const QDateTime& now, int slices);
    int size() const { return int(keys_.size()); }

    // Positions (into the loaded list) in this order; sorted on first use after each load.
    const std::vector<int>& order(SortBy by, SortDir dir);
    // The positions the filter keeps, in this order.
    std::vector<int> filter(const BookListFilter& filter, SortBy by, SortDir dir);
    // Keeps those of `positions` that match, in their order.
    std::vector<int> filterWithin(const std::vector<int>& positions,
                                  const BookListFilter& filter) const;
    // `positions` reordered as `order` would place them.
    std::vector<int> reordered(const std::vector<int>& positions, SortBy by, SortDir dir);

    bool isNew(int position) const { return keys_[std::size_t(position)].isNew; }
    // Bytes held beside the books themselves.
    std::size_t memoryBytes() const;

private:
    // Where a lower-cased text lies: in the 8-bit pool (every code unit below U+0100, stored as
    // one byte) or, with kWide in the offset, in the UTF-16 pool.
    struct Span
    {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    static constexpr std::uint32_t kWide = 1u << 31;
    struct Keys
    {
        Span title;
        Span author;  // empty when the author is absent; in the same pool as the title
        Span surname; // empty when the author is blank
        std::uint32_t subjectsBegin = 0;
        std::uint16_t subjectCount = 0;
        std::uint8_t status = 0; // index into statuses_; 0 is none or empty
        bool owned = false;
        bool isNew = false;
    };
    // A lower-cased text of either pool, read by code unit.
    struct Units
    {
        std::string_view narrow;
        std::u16string_view wide;
        bool isWide = false;
        std::size_t size() const { return isWide ? wide.size() : narrow.size(); }
        char16_t operator[](std::size_t i) const
        {
            return isWide ? wide[i] : char16_t(static_cast<unsigned char>(narrow[i]));
        }
    };
    // A search or shelf text, ready for either pool.
    struct Needle
    {
        std::u16string_view wide;
        std::string narrow;
        bool fitsNarrow = true; // every unit below U+0100
    };

    // The clock of `now` in the forms a book's date is compared with.
    struct Now
    {
        qint64 utcFields = 0;
        qint64 localFields = 0;
        qint64 msecs = 0;
    };
    void clearKeys();
    // Appends the keys of books [begin, end).
    void fill(const QList<Book>& books, qsizetype begin, qsizetype end, const Now& now);
    // Appends the keys `slice` made of the books after these.
    void append(const BookListIndex& slice);

    Units units(Span span) const;
    static Needle needleOf(std::u16string_view lowered);
    // The lower-cased title and author of one book, as one text with a separator between them:
    // in the 8-bit pool when the whole of it allows.
    void appendTitleAndAuthor(std::string_view title, const QString* author, Keys& k);
    Span appendLowered(std::u16string_view lowered);
    Span appendLower(const QString& text);
    bool contains(Span within, const Needle& needle) const;
    bool equals(Span span, const Needle& needle) const;
    using Prefix = std::pair<std::uint64_t, std::uint64_t>;
    Prefix prefixOf(Span span, std::uint32_t depth) const;
    // The length of the beginning `a` and `b` share, known to agree before `from`, up to `within`.
    std::uint32_t commonUnits(Span a, Span b, std::uint32_t from, std::uint32_t within) const;
    void sortTitles(std::pair<Prefix, int>* first, std::pair<Prefix, int>* last,
                    std::uint32_t depth) const;
    std::uint8_t statusCode(const QString& status);
    int compareSpans(Span a, Span b) const;
    int compareAuthor(const Keys& a, const Keys& b) const;
    // Ranks every book's title and author once per load; each order then sorts integers.
    void rank();
    void rankTitles();
    void rankAuthors();

    static constexpr std::uint32_t kNoAuthor = UINT32_MAX;

    std::string narrow_;
    std::u16string wide_;
    std::vector<Keys> keys_;
    std::vector<Span> subjects_;
    std::vector<QString> statuses_;
    std::array<std::vector<int>, 4> orders_;
    std::array<bool, 4> sorted_{};
    bool ranked_ = false;
    std::vector<std::uint32_t> titleRank_;
    std::vector<std::uint32_t> authorRank_; // kNoAuthor without one
};

} // namespace vellumora
