#include "models/book_list/book_list_index.h"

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

int slotOf(SortBy by, SortDir dir)
{
    return (by == SortBy::title ? 2 : 0) + (dir == SortDir::desc ? 1 : 0);
}

template <class View> int compareViews(View a, View b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Milliseconds of a date-time's own clock fields (no time zone lookup).
qint64 clockMsecs(const QDateTime& t)
{
    return t.date().toJulianDay() * 86400000LL + t.time().msecsSinceStartOfDay();
}

bool isBlank(char16_t c)
{
    return QChar(c).isSpace();
}

std::u16string_view asView(const QString& text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               std::size_t(text.size()));
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

char lowerAscii(char16_t c)
{
    return char(c >= u'A' && c <= u'Z' ? c + 32 : c);
}

// Threads pay off from some ten thousand books on (below, a pass takes a millisecond or two): a
// list is done in up to four parts side by side, each of 8,192 books at least.
std::size_t partsForBooks(std::size_t books)
{
    constexpr std::size_t kBooksPerPart = 8192;
    if (books < 2 * kBooksPerPart)
        return 1;
    // Asked once: the count of processors is read from the system's files each time.
    static const std::size_t processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(std::min(books / kBooksPerPart, processors), 1, 4);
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

BookListIndex::Units BookListIndex::units(Span span) const
{
    Units u;
    u.isWide = (span.offset & kWide) != 0;
    const std::size_t at = span.offset & ~kWide;
    if (u.isWide)
        u.wide = std::u16string_view(wide_).substr(at, span.length);
    else
        u.narrow = std::string_view(narrow_).substr(at, span.length);
    return u;
}

BookListIndex::Needle BookListIndex::needleOf(std::u16string_view lowered)
{
    Needle n;
    n.wide = lowered;
    n.narrow.reserve(lowered.size());
    for (const char16_t c : lowered) {
        if (c >= 0x100) {
            n.fitsNarrow = false;
            n.narrow.clear();
            break;
        }
        n.narrow.push_back(char(c));
    }
    return n;
}

BookListIndex::Span BookListIndex::appendLowered(std::u16string_view lowered)
{
    const bool narrow =
        std::all_of(lowered.begin(), lowered.end(), [](char16_t c) { return c < 0x100; });
    if (narrow) {
        const std::size_t offset = narrow_.size();
        for (const char16_t c : lowered)
            narrow_.push_back(char(c));
        return Span{std::uint32_t(offset), std::uint32_t(lowered.size())};
    }
    const std::size_t offset = wide_.size();
    wide_.append(lowered);
    return Span{std::uint32_t(offset) | kWide, std::uint32_t(lowered.size())};
}

BookListIndex::Span BookListIndex::appendLower(const QString& text)
{
    if (isAscii(text)) {
        const std::size_t offset = narrow_.size();
        for (const QChar c : text)
            narrow_.push_back(lowerAscii(c.unicode()));
        return Span{std::uint32_t(offset), std::uint32_t(text.size())};
    }
    // Lower-casing may change the length beyond ASCII: Qt does it.
    return appendLowered(asView(text.toLower()));
}

void BookListIndex::appendTitleAndAuthor(std::string_view title, const QString* author, Keys& k)
{
    // Lower-cased in one pass into the 8-bit pool while every unit is ASCII; taken back otherwise.
    const std::size_t offset = narrow_.size();
    const std::size_t authorLength = author ? std::size_t(author->size()) : 0;
    narrow_.resize(offset + title.size() + (author ? 1 + authorLength : 0));
    char* out = narrow_.data() + offset;
    unsigned seen = 0;
    for (const char c : title) {
        seen |= static_cast<unsigned char>(c);
        *out++ = lowerAscii(char16_t(static_cast<unsigned char>(c)));
    }
    if (author) {
        // A separator no search holds: one search over title and author together.
        *out++ = '\0';
        for (const QChar c : *author) {
            seen |= c.unicode();
            *out++ = lowerAscii(c.unicode());
        }
    }
    if (seen < 0x80) {
        k.title = Span{std::uint32_t(offset), std::uint32_t(title.size())};
        if (author)
            k.author = Span{std::uint32_t(offset + title.size() + 1), std::uint32_t(authorLength)};
        return;
    }
    narrow_.resize(offset);
    // Lower-casing may change the length beyond ASCII: Qt does it, for each text on its own.
    const QString titleLower = QString::fromUtf8(title.data(), qsizetype(title.size())).toLower();
    std::u16string whole(asView(titleLower));
    if (author) {
        whole.push_back(u'\0');
        whole.append(asView(author->toLower()));
    }
    const Span all = appendLowered(whole);
    k.title = Span{all.offset, std::uint32_t(titleLower.size())};
    if (author)
        k.author = Span{all.offset + k.title.length + 1, all.length - k.title.length - 1};
}

bool BookListIndex::contains(Span within, const Needle& needle) const
{
    const Units u = units(within);
    if (u.isWide)
        return u.wide.find(needle.wide) != std::u16string_view::npos;
    // An 8-bit text holds no unit from U+0100 on.
    return needle.fitsNarrow && u.narrow.find(needle.narrow) != std::string_view::npos;
}

bool BookListIndex::equals(Span span, const Needle& needle) const
{
    const Units u = units(span);
    if (u.isWide)
        return u.wide == needle.wide;
    return needle.fitsNarrow && u.narrow == needle.narrow;
}

int BookListIndex::compareSpans(Span a, Span b) const
{
    const Units ua = units(a);
    const Units ub = units(b);
    if (!ua.isWide && !ub.isWide) // compares bytes unsigned, as code units
        return compareViews(ua.narrow, ub.narrow);
    if (ua.isWide && ub.isWide)
        return compareViews(ua.wide, ub.wide);
    const std::size_t n = std::min(ua.size(), ub.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (ua[i] != ub[i])
            return ua[i] < ub[i] ? -1 : 1;
    }
    return ua.size() == ub.size() ? 0 : (ua.size() < ub.size() ? -1 : 1);
}

BookListIndex::Prefix BookListIndex::prefixOf(Span span, std::uint32_t depth) const
{
    // Eight code units from `depth` on, packed so that the pairs order as the texts do (a text
    // that ends is padded with zeros).
    Prefix prefix{0, 0};
    const auto pack = [&](const auto* units) {
        for (std::uint32_t i = 0; i < 8; ++i) {
            std::uint64_t& half = i < 4 ? prefix.first : prefix.second;
            const std::uint32_t at = depth + i;
            half = (half << 16) | (at < span.length ? std::uint64_t(units[at]) : 0);
        }
    };
    const std::size_t at = span.offset & ~kWide;
    if (span.offset & kWide)
        pack(wide_.data() + at);
    else
        pack(reinterpret_cast<const unsigned char*>(narrow_.data()) + at);
    return prefix;
}

std::uint32_t BookListIndex::commonUnits(Span a, Span b, std::uint32_t from,
                                         std::uint32_t within) const
{
    const Units ua = units(a);
    const Units ub = units(b);
    within = std::min({within, a.length, b.length});
    if (from >= within)
        return within;
    if (!ua.isWide && !ub.isWide) {
        const auto* pa = ua.narrow.data();
        return std::uint32_t(std::mismatch(pa + from, pa + within, ub.narrow.data() + from).first -
                             pa);
    }
    std::uint32_t i = from;
    while (i < within && ua[i] == ub[i])
        ++i;
    return i;
}

void BookListIndex::sortTitles(std::pair<Prefix, int>* first, std::pair<Prefix, int>* last,
                               std::uint32_t depth) const
{
    // Eight code units at a time: the items are ordered by the units at `depth`, and each run
    // that agrees on them is ordered by the next eight. Titles that share a long beginning (the
    // volumes of a series) are thus never compared whole, and each level reads the pool once per
    // title, in pool order.
    if (last - first < 2)
        return;
    const auto byPrefix = [](const auto& a, const auto& b) { return a.first < b.first; };
    const auto same = [first](const auto& item) { return item.first == first->first; };
    const auto inPoolOrder = [](const auto& a, const auto& b) { return a.second < b.second; };
    const auto titleOf = [this](const auto& item) { return keys_[std::size_t(item.second)].title; };
    const std::size_t count = std::size_t(last - first);
    const std::size_t parts = partsForBooks(count);
    const auto prefixesAt = [&](std::pair<Prefix, int>* from, std::size_t items, std::uint32_t at) {
        if (!std::is_sorted(from, from + items, inPoolOrder))
            std::sort(from, from + items, inPoolOrder);
        rangesSideBySide(items, partsForBooks(items), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                from[i].first = prefixOf(titleOf(from[i]), at);
        });
    };
    if (std::all_of(first, last, same)) {
        // All agree on these units: go on from the end of what they all share, in one step
        // rather than eight units at a time.
        const Span title = titleOf(*first);
        std::array<std::uint32_t, 4> commonIn{};
        sideBySide(parts, [&](std::size_t part) {
            std::uint32_t common = title.length;
            for (std::size_t i = count * part / parts, end = count * (part + 1) / parts;
                 i < end && common >= depth + 8; ++i)
                common = commonUnits(title, titleOf(first[i]), depth, common);
            commonIn[part] = common;
        });
        const std::uint32_t common = *std::min_element(commonIn.begin(), commonIn.begin() + parts);
        if (common >= depth + 8) {
            prefixesAt(first, count, common);
            sortTitles(first, last, common);
            return;
        }
    } else {
        sortSideBySide(first, last, partsForBooks(std::size_t(last - first)), byPrefix);
    }
    for (auto* run = first; run != last;) {
        auto* end = run + 1;
        while (end != last && end->first == run->first)
            ++end;
        bool longer = false;
        for (auto* item = run; end - run > 1 && item != end && !longer; ++item)
            longer = titleOf(*item).length > depth + 8;
        if (longer) {
            prefixesAt(run, std::size_t(end - run), depth + 8);
            sortTitles(run, end, depth + 8);
        } else if (end - run > 1) {
            // The same units up to the end of each: a text that ends sooner comes first.
            std::sort(run, end, [&](const auto& a, const auto& b) {
                return titleOf(a).length < titleOf(b).length;
            });
        }
        run = end;
    }
}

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

int BookListIndex::compareAuthor(const Keys& a, const Keys& b) const
{
    const bool hasA = a.surname.length > 0;
    const bool hasB = b.surname.length > 0;
    if (!hasA || !hasB)
        return (hasA ? 0 : 1) - (hasB ? 0 : 1);
    if (const int bySurname = compareSpans(a.surname, b.surname))
        return bySurname;
    return compareSpans(a.author, b.author);
}

void BookListIndex::rank()
{
    // Titles and authors side by side: neither reads what the other writes.
    if (partsForBooks(keys_.size()) == 1) {
        rankTitles();
        rankAuthors();
    } else {
        sideBySide(2, [this](std::size_t part) { part == 0 ? rankTitles() : rankAuthors(); });
    }
    ranked_ = true;
}

void BookListIndex::rankTitles()
{
    const std::size_t n = keys_.size();
    // Titles: sorted once by text (the first units decide most comparisons without reading the
    // pool); equal titles share a rank.
    std::vector<std::pair<Prefix, int>> byTitle(n);
    rangesSideBySide(n, partsForBooks(n), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            byTitle[i] = {prefixOf(keys_[i].title, 0), int(i)};
    });
    sortTitles(byTitle.data(), byTitle.data() + n, 0);
    titleRank_.assign(n, 0);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int book = byTitle[k].second;
        if (k > 0 && compareSpans(keys_[std::size_t(book)].title,
                                  keys_[std::size_t(byTitle[k - 1].second)].title) != 0)
            ++rank;
        titleRank_[std::size_t(book)] = rank;
    }
}

void BookListIndex::rankAuthors()
{
    const std::size_t n = keys_.size();
    // Authors: each distinct author once, sorted by surname and then the whole author; books
    // without one rank after all others.
    // By code units, whichever pool holds them.
    const auto hashOf = [this](Span span) {
        const Units u = units(span);
        std::size_t h = 1469598103934665603ull;
        const auto hashAll = [&h](const auto& text) {
            for (const auto c : text)
                h = (h ^ std::size_t(std::make_unsigned_t<decltype(c)>(c))) * 1099511628211ull;
        };
        if (u.isWide)
            hashAll(u.wide);
        else
            hashAll(u.narrow);
        return h;
    };
    const auto same = [this](Span a, Span b) { return compareSpans(a, b) == 0; };
    std::unordered_map<Span, std::uint32_t, decltype(hashOf), decltype(same)> distinct(0, hashOf,
                                                                                       same);
    std::vector<int> firstBookOf;
    authorRank_.assign(n, kNoAuthor);
    for (std::size_t i = 0; i < n; ++i) {
        if (keys_[i].surname.length == 0)
            continue;
        const auto [it, added] =
            distinct.try_emplace(keys_[i].author, std::uint32_t(firstBookOf.size()));
        if (added)
            firstBookOf.push_back(int(i));
        authorRank_[i] = it->second; // the distinct author's number for now
    }
    std::vector<std::uint32_t> sorted(firstBookOf.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compareAuthor(keys_[std::size_t(firstBookOf[a])],
                             keys_[std::size_t(firstBookOf[b])]) < 0;
    });
    std::vector<std::uint32_t> rankOf(sorted.size());
    for (std::size_t k = 0; k < sorted.size(); ++k)
        rankOf[sorted[k]] = std::uint32_t(k);
    for (auto& r : authorRank_) {
        if (r != kNoAuthor)
            r = rankOf[r];
    }
}

const std::vector<int>& BookListIndex::order(SortBy by, SortDir dir)
{
    const int slot = slotOf(by, dir);
    std::vector<int>& order = orders_[std::size_t(slot)];
    if (sorted_[std::size_t(slot)])
        return order;
    if (!ranked_)
        rank();
    order.resize(keys_.size());
    std::iota(order.begin(), order.end(), 0);
    const bool desc = dir == SortDir::desc;
    const auto& titles = titleRank_;
    const auto& authors = authorRank_;
    // Ties on both keys keep the catalogue's order, so the order is the same from run to run.
    const std::size_t parts = partsForBooks(order.size());
    int* const first = order.data();
    int* const last = first + order.size();
    if (by == SortBy::title) {
        sortSideBySide(first, last, parts, [&](int a, int b) {
            const auto ta = titles[std::size_t(a)], tb = titles[std::size_t(b)];
            if (ta != tb)
                return desc ? tb < ta : ta < tb;
            const auto aa = authors[std::size_t(a)], ab = authors[std::size_t(b)];
            return aa != ab ? aa < ab : a < b;
        });
    } else {
        sortSideBySide(first, last, parts, [&](int a, int b) {
            const auto aa = authors[std::size_t(a)], ab = authors[std::size_t(b)];
            if (aa != ab) {
                if (aa == kNoAuthor || ab == kNoAuthor)
                    return ab == kNoAuthor; // without author: last in both directions
                return desc ? ab < aa : aa < ab;
            }
            const auto ta = titles[std::size_t(a)], tb = titles[std::size_t(b)];
            return ta != tb ? ta < tb : a < b;
        });
    }
    order.shrink_to_fit();
    sorted_[std::size_t(slot)] = true;
    return order;
}

std::vector<int> BookListIndex::filter(const BookListFilter& filter, SortBy by, SortDir dir)
{
    return filterWithin(order(by, dir), filter);
}

std::vector<int> BookListIndex::filterWithin(const std::vector<int>& positions,
                                             const BookListFilter& filter) const
{
    auto codeOf = [this](const QString& status) -> int {
        for (std::size_t i = 1; i < statuses_.size(); ++i) {
            if (statuses_[i] == status)
                return int(i);
        }
        return -1; // no book has it
    };
    const int borrowed = codeOf(QStringLiteral("borrowed"));
    const int lent = codeOf(QStringLiteral("lent"));
    enum class Mode { Default, Uncategorized, AnyOwner, Owned };
    Mode mode = Mode::Default;
    int wanted = -1;
    if (filter.status) {
        const QString& s = *filter.status;
        if (s == QLatin1String("uncategorized")) {
            mode = Mode::Uncategorized;
        } else {
            mode = s == QLatin1String("wanting") || s == QLatin1String("borrowed") ||
                           s == QLatin1String("lent")
                       ? Mode::AnyOwner
                       : Mode::Owned;
            wanted = s.isEmpty() ? 0 : codeOf(s);
        }
    }
    const QString tagLower = filter.tag ? filter.tag->toLower() : QString();
    const Needle tag = needleOf(asView(tagLower));
    const QString searchLower = filter.search.toLower();
    const Needle search = needleOf(asView(searchLower));

    std::vector<int> kept;
    kept.reserve(positions.size());
    for (const int position : positions) {
        const Keys& k = keys_[std::size_t(position)];
        const bool lendStatus = k.status != 0 && (k.status == borrowed || k.status == lent);
        switch (mode) {
        case Mode::Default:
            if (!(k.owned || lendStatus) || (!filter.showBorrowed && lendStatus))
                continue;
            break;
        case Mode::Uncategorized:
            if (!k.owned || k.status != 0)
                continue;
            break;
        case Mode::AnyOwner:
            if (int(k.status) != wanted)
                continue;
            break;
        case Mode::Owned:
            if (!k.owned || int(k.status) != wanted)
                continue;
            break;
        }
        if (filter.tag) {
            bool onShelf = false;
            for (std::uint32_t i = 0; i < k.subjectCount && !onShelf; ++i)
                onShelf = equals(subjects_[k.subjectsBegin + i], tag);
            if (!onShelf)
                continue;
        }
        if (!search.wide.empty()) {
            // The title, and the author after its separator when there is one.
            const bool hasAuthor = k.author.offset > k.title.offset; // stored after the title
            const std::uint32_t end =
                hasAuthor ? k.author.offset + k.author.length : k.title.offset + k.title.length;
            if (!contains(Span{k.title.offset, end - k.title.offset}, search))
                continue;
        }
        kept.push_back(position);
    }
    return kept;
}

std::vector<int> BookListIndex::reordered(const std::vector<int>& positions, SortBy by, SortDir dir)
{
    const std::vector<int>& full = order(by, dir);
    std::vector<int> rank(keys_.size());
    for (std::size_t i = 0; i < full.size(); ++i)
        rank[std::size_t(full[i])] = int(i);
    std::vector<int> result = positions;
    std::sort(result.begin(), result.end(),
              [&](int a, int b) { return rank[std::size_t(a)] < rank[std::size_t(b)]; });
    return result;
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
