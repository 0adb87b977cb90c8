// The book list index's keys: filled from the books, in slices side by side, and joined.

#include "models/book_list/book_list_index.h"

#include "models/book_list/book_list_index_helpers.h"
#include "utils/async/side_by_side.h"

#include <algorithm>
#include <numeric>
#include <thread>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace vellumora {

namespace {

using book_list_index_detail::partsForBooks;

// Milliseconds of a date-time's own clock fields (no time zone lookup).
qint64 clockMsecs(const QDateTime& t)
{
    return t.date().toJulianDay() * 86400000LL + t.time().msecsSinceStartOfDay();
}

bool isBlank(char16_t c)
{
    return QChar(c).isSpace();
}

// What the keys of some books take: the characters of their texts (as many bytes in the 8-bit
// pool, where most texts go) and the spans of their distinct shelf lists.
struct KeySizes
{
    std::size_t chars = 0;
    std::size_t subjects = 0;
};

KeySizes keySizesOf(const QList<Book>& books, qsizetype begin, qsizetype end)
{
    KeySizes sizes;
    std::unordered_set<const QStringList*> lists; // the shelf lists books share, counted once
    for (qsizetype i = begin; i < end; ++i) {
        const Book& book = books[i];
        sizes.chars +=
            book.titleUtf8().size() + 1 + std::size_t(book.author() ? book.author()->size() : 0);
        if (const auto& subjects = book.subjects()) {
            if (lists.insert(&*subjects).second) {
                sizes.subjects += std::size_t(subjects->size());
                for (const QString& subject : *subjects)
                    sizes.chars += std::size_t(subject.size());
            }
        }
    }
    return sizes;
}

} // namespace

std::uint8_t BookListIndex::statusCode(const QString& status)
{
    if (status.isEmpty())
        return 0;
    for (std::size_t i = 1; i < statuses_.size(); ++i) {
        if (statuses_[i] == status)
            return std::uint8_t(i);
    }
    if (statuses_.size() >= 255)
        return 255; // more distinct statuses than anyone stores: the last code is shared
    statuses_.push_back(status);
    return std::uint8_t(statuses_.size() - 1);
}

void BookListIndex::clearKeys()
{
    narrow_.clear();
    wide_.clear();
    keys_.clear();
    subjects_.clear();
    statuses_.assign(1, QString());
    sorted_.fill(false);
    ranked_ = false;
    titleRank_.clear();
    authorRank_.clear();
    for (auto& order : orders_)
        order.clear();
}

void BookListIndex::reset(const QList<Book>& books, const QDateTime& now)
{
    reset(books, now, int(partsForBooks(std::size_t(books.size()))));
}

void BookListIndex::reset(const QList<Book>& books, const QDateTime& now, int slices)
{
    clearKeys();
    // Elapsed time from the clock fields when both times are in the same kind (local or UTC):
    // converting 100,000 local times to the epoch costs far more than the whole rest of a load.
    const Now clock{clockMsecs(now.toUTC()), clockMsecs(now.toLocalTime()),
                    now.toMSecsSinceEpoch()};
    const qsizetype count = books.size();
    slices = int(std::clamp<qsizetype>(slices, 1, std::max<qsizetype>(1, count)));
    const auto boundary = [&](std::size_t slice) { return count * qsizetype(slice) / slices; };
    keys_.reserve(std::size_t(count));
    if (slices == 1) {
        const KeySizes sizes = keySizesOf(books, 0, count);
        narrow_.reserve(sizes.chars + sizes.chars / 16);
        subjects_.reserve(sizes.subjects);
        fill(books, 0, count, clock);
    } else {
        // Contiguous slices, each with its own pools and statuses, then joined in order: the
        // statuses then get their codes in the order one pass would give them. Their memory is
        // taken here, not on the slices' threads: what a thread takes stays with the allocator's
        // arena of that thread once freed, and the joined keys need none of it.
        std::vector<KeySizes> sizes(static_cast<std::size_t>(slices));
        sideBySide(sizes.size(), [&](std::size_t slice) {
            sizes[slice] = keySizesOf(books, boundary(slice), boundary(slice + 1));
        });
        std::vector<BookListIndex> later(std::size_t(slices - 1));
        KeySizes all;
        for (std::size_t slice = 0; slice < sizes.size(); ++slice) {
            all.chars += sizes[slice].chars;
            all.subjects += sizes[slice].subjects;
            if (slice == 0)
                continue;
            BookListIndex& part = later[slice - 1];
            part.clearKeys();
            part.keys_.reserve(std::size_t(boundary(slice + 1) - boundary(slice)));
            part.narrow_.reserve(sizes[slice].chars + sizes[slice].chars / 16);
            part.subjects_.reserve(sizes[slice].subjects);
        }
        narrow_.reserve(all.chars + all.chars / 16);
        subjects_.reserve(all.subjects);
        sideBySide(sizes.size(), [&](std::size_t slice) {
            (slice == 0 ? *this : later[slice - 1])
                .fill(books, boundary(slice), boundary(slice + 1), clock);
        });
        std::size_t wide = wide_.size();
        for (const BookListIndex& part : later)
            wide += part.wide_.size();
        wide_.reserve(wide);
        for (const BookListIndex& part : later)
            append(part);
    }
    // The pool was reserved close to its size; a copy to trim it costs more than it saves.
    if (narrow_.capacity() - narrow_.size() > narrow_.size() / 4)
        narrow_.shrink_to_fit();
    wide_.shrink_to_fit();
    subjects_.shrink_to_fit();
}

void BookListIndex::fill(const QList<Book>& books, qsizetype begin, qsizetype end, const Now& now)
{
    // Books of one list share their subject lists: each distinct list is lower-cased once and
    // its spans are shared by every book that holds it (a shelf filter only compares them).
    std::unordered_map<const QStringList*, std::pair<std::uint32_t, std::uint16_t>> subjectSpans;
    for (qsizetype i = begin; i < end; ++i) {
        const Book& book = books[i];
        Keys k;
        const std::optional<QString>& author = book.author();
        appendTitleAndAuthor(book.titleUtf8(), author ? &*author : nullptr, k);
        if (author) {
            // The surname is the last run of non-blank characters.
            const Units lowered = units(k.author);
            std::size_t last = lowered.size();
            while (last > 0 && isBlank(lowered[last - 1]))
                --last;
            std::size_t first = last;
            while (first > 0 && !isBlank(lowered[first - 1]))
                --first;
            k.surname = Span{k.author.offset + std::uint32_t(first), std::uint32_t(last - first)};
        }
        k.subjectsBegin = std::uint32_t(subjects_.size());
        if (const auto& subjects = book.subjects()) {
            const auto [known, first] = subjectSpans.try_emplace(&*subjects);
            if (first) {
                for (const QString& subject : *subjects) {
                    if (k.subjectCount == UINT16_MAX)
                        break;
                    subjects_.push_back(appendLower(subject));
                    ++k.subjectCount;
                }
                known->second = {k.subjectsBegin, k.subjectCount};
            } else {
                std::tie(k.subjectsBegin, k.subjectCount) = known->second;
            }
        }
        // Read in place: the books share their status texts, and a copy's count, written from
        // every slice's thread, would keep them waiting on each other.
        if (const auto& status = book.readingStatus())
            k.status = statusCode(*status);
        k.owned = book.owned();
        if (const std::optional<QDateTime> added = book.addedAt()) {
            qint64 elapsed = 0;
            if (added->timeSpec() == Qt::LocalTime)
                elapsed = now.localFields - clockMsecs(*added);
            else if (added->timeSpec() == Qt::UTC)
                elapsed = now.utcFields - clockMsecs(*added);
            else
                elapsed = now.msecs - added->toMSecsSinceEpoch();
            // Whole days, truncated toward zero: a date in the future counts as new.
            k.isNew = elapsed / (24 * 3600 * 1000LL) < 7;
        }
        keys_.push_back(k);
    }
}

void BookListIndex::append(const BookListIndex& slice)
{
    const auto narrowBase = std::uint32_t(narrow_.size());
    const auto wideBase = std::uint32_t(wide_.size());
    const auto subjectBase = std::uint32_t(subjects_.size());
    const auto moved = [&](Span span) {
        if (span.offset & kWide)
            return Span{((span.offset & ~kWide) + wideBase) | kWide, span.length};
        return Span{span.offset + narrowBase, span.length};
    };
    // The slice's status codes as this table numbers them (255, the shared last code, stays).
    std::array<std::uint8_t, 256> code{};
    code.fill(255);
    for (std::size_t i = 0; i < slice.statuses_.size(); ++i)
        code[i] = statusCode(slice.statuses_[i]);
    narrow_.append(slice.narrow_);
    wide_.append(slice.wide_);
    for (const Span& subject : slice.subjects_)
        subjects_.push_back(moved(subject));
    for (Keys k : slice.keys_) {
        // Without an author, the author and surname stay empty at 0: the author is stored after
        // the title whenever there is one.
        if (k.author.offset > k.title.offset) {
            k.author = moved(k.author);
            k.surname = moved(k.surname);
        }
        k.title = moved(k.title);
        k.subjectsBegin += subjectBase;
        k.status = code[k.status];
        keys_.push_back(k);
    }
}

std::size_t BookListIndex::memoryBytes() const
{
    std::size_t bytes = narrow_.capacity() + wide_.capacity() * sizeof(char16_t) +
                        keys_.capacity() * sizeof(Keys) + subjects_.capacity() * sizeof(Span);
    for (const auto& order : orders_)
        bytes += order.capacity() * sizeof(int);
    bytes += (titleRank_.capacity() + authorRank_.capacity()) * sizeof(std::uint32_t);
    return bytes;
}

} // namespace vellumora
