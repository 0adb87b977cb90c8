#pragma once

#include "models/books/book.h"
#include "models/books/book_record.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellumora {

// Builds the books of one long list (the catalogue as the core or the local API sends it) from
// their UTF-8 texts: each book keeps its own texts (title, ISBN, summary, cover) as UTF-8 in one
// block, and the texts that repeat from book to book (statuses, authors, publishers, languages,
// shelves, formats) are converted once and shared. One builder per list, on one thread.
class BookListBuilder
{
public:
    enum class Shared { Author, Publisher, Status, Language, Subjects, Formats };

    // One book as a decoder reads it; the views must stay valid until make().
    struct Draft
    {
        std::optional<std::int64_t> id;
        std::string_view title;
        std::optional<std::string_view> isbn;
        std::optional<std::string_view> summary;
        std::optional<std::string_view> storedCoverUrl;
        BookShared<QString> author, publisher, readingStatus, language;
        BookShared<QStringList> subjects, digitalFormats;
        std::optional<std::int64_t> publicationYear, userRating, availableCopies, pageCount;
        std::optional<double> price;
        std::optional<QDateTime> finishedReadingAt, startedReadingAt, addedAt,
            hubCoverUploadFailedAt;
        bool owned = true;
        bool isPrivate = false;
    };

    // The shared text of this UTF-8 form.
    BookShared<QString> text(Shared field, std::string_view utf8);
    // The shared value `make()` gives for `key`, made once per distinct key (a key of the same
    // text must always give the same value).
    BookShared<QString> text(Shared field, std::string_view key,
                             const std::function<std::optional<QString>()>& make);
    BookShared<QStringList> list(Shared field, std::string_view key,
                                 const std::function<std::optional<QStringList>()>& make);

    BookListBuilder() = default;
    BookListBuilder(const BookListBuilder&) = delete;
    BookListBuilder& operator=(const BookListBuilder&) = delete;
    ~BookListBuilder();

    // The book of `draft`; the draft's shared values move into it. A builder of a long list
    // makes its books in blocks of memory of their own; without one each book has its own.
    Book add(Draft&& draft);
    // With `summaries`, a record made in a block keeps its summary there rather than after it.
    static Book make(Draft&& draft, BookRecordBlock** block = nullptr,
                     BookTextStore* summaries = nullptr);

    // A cover address that is blank after trimming is no cover (Book::storedCoverFromText).
    static std::optional<std::string_view> storedCoverFromUtf8(std::string_view utf8);

private:
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const
        {
            return std::hash<std::string_view>{}(key);
        }
    };
    // Values by their key, with the count of look-ups that found nothing: once a field holds
    // many values and they turn out to be mostly distinct, new ones are no longer remembered
    // (the ones kept still serve), so unique texts cost no large map. A few thousand values are
    // always remembered: a catalogue that meets each of its authors once before it repeats them
    // would otherwise keep a copy of an author for most of its books.
    template <class T> struct Memo
    {
        std::unordered_map<std::string, BookShared<T>, KeyHash, std::equal_to<>> values;
        std::size_t misses = 0;
        std::size_t hits = 0;
        // The value asked for last: books in a row often share one (a status, a shelf list).
        std::string lastKey;
        BookShared<T> last;
        bool hasLast = false;
        static constexpr std::size_t kAlwaysRemembered = 8192;
        bool worthKeeping() const { return values.size() < kAlwaysRemembered || hits >= misses; }
    };
    template <class T, class Make>
    static BookShared<T> lookUp(Memo<T>& memo, std::string_view key, const Make& make);

    std::array<Memo<QString>, 4> texts_;
    std::array<Memo<QStringList>, 2> lists_;
    // The block the next books are made in.
    BookRecordBlock* block_ = nullptr;
    // The summaries of the books made in blocks: no screen of the list reads them.
    BookTextStore* summaries_ = nullptr;
    std::size_t made_ = 0;
};

} // namespace vellumora
