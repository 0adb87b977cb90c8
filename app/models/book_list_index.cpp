#include "models/book_list_index.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace vellumora {

namespace {

int slotOf(SortBy by, SortDir dir)
{
    return (by == SortBy::title ? 2 : 0) + (dir == SortDir::desc ? 1 : 0);
}

int compareViews(std::u16string_view a, std::u16string_view b)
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

} // namespace

BookListIndex::Span BookListIndex::appendLower(const QString& text)
{
    const std::size_t offset = pool_.size();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const std::size_t length = std::size_t(text.size());
    bool ascii = true;
    for (std::size_t i = 0; i < length && ascii; ++i)
        ascii = units[i] < 0x80;
    if (!ascii) {
        // Lower-casing may change the length beyond ASCII: Qt does it.
        const QString lower = text.toLower();
        pool_.append(asView(lower));
        return Span{std::uint32_t(offset), std::uint32_t(lower.size())};
    }
    pool_.append(units, length);
    lowerAsciiFrom(offset);
    return Span{std::uint32_t(offset), std::uint32_t(length)};
}

void BookListIndex::lowerAsciiFrom(std::size_t offset)
{
    char16_t* units = pool_.data();
    for (std::size_t i = offset; i < pool_.size(); ++i) {
        if (units[i] >= u'A' && units[i] <= u'Z')
            units[i] = char16_t(units[i] + 32);
    }
}

BookListIndex::Span BookListIndex::appendLowerUtf8(std::string_view text)
{
    const std::size_t offset = pool_.size();
    bool ascii = true;
    for (std::size_t i = 0; i < text.size() && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (!ascii)
        return appendLower(QString::fromUtf8(text.data(), qsizetype(text.size())));
    pool_.append(text.begin(), text.end());
    lowerAsciiFrom(offset);
    return Span{std::uint32_t(offset), std::uint32_t(text.size())};
}

BookListIndex::Prefix BookListIndex::prefixOf(Span span, std::uint32_t depth) const
{
    // Eight code units from `depth` on, packed so that the pairs order as the texts do (a text
    // that ends is padded with zeros).
    Prefix prefix{0, 0};
    for (std::uint32_t i = 0; i < 8; ++i) {
        std::uint64_t& half = i < 4 ? prefix.first : prefix.second;
        const std::uint32_t at = depth + i;
        half = (half << 16) | (at < span.length ? pool_[span.offset + at] : 0);
    }
    return prefix;
}

void BookListIndex::sortTitles(std::pair<Prefix, int>* first, std::pair<Prefix, int>* last,
                               std::uint32_t depth) const
{
    // Eight code units at a time: the items are ordered by the units at `depth`, and each run
    // that agrees on them is ordered by the next eight. Titles that share a long beginning (the
    // volumes of a series) are thus never compared whole, and each level reads the pool once per
    // title, in pool order.
    const auto byPrefix = [](const auto& a, const auto& b) { return a.first < b.first; };
    const auto same = [first](const auto& item) { return item.first == first->first; };
    if (!std::all_of(first, last, same))
        std::sort(first, last, byPrefix);
    for (auto* run = first; run != last;) {
        auto* end = run + 1;
        while (end != last && end->first == run->first)
            ++end;
        bool longer = false;
        for (auto* item = run; item != end && !longer; ++item)
            longer = keys_[std::size_t(item->second)].title.length > depth + 8;
        if (end - run > 1 && longer) {
            std::sort(run, end, [](const auto& a, const auto& b) { return a.second < b.second; });
            for (auto* item = run; item != end; ++item)
                item->first = prefixOf(keys_[std::size_t(item->second)].title, depth + 8);
            sortTitles(run, end, depth + 8);
        } else if (end - run > 1) {
            // The same units up to the end of each: a text that ends sooner comes first.
            std::sort(run, end, [this](const auto& a, const auto& b) {
                return keys_[std::size_t(a.second)].title.length <
                       keys_[std::size_t(b.second)].title.length;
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

void BookListIndex::reset(const QList<Book>& books, const QDateTime& now)
{
    pool_.clear();
    keys_.clear();
    subjects_.clear();
    statuses_.assign(1, QString());
    sorted_.fill(false);
    ranked_ = false;
    titleRank_.clear();
    authorRank_.clear();
    for (auto& order : orders_)
        order.clear();
    keys_.reserve(std::size_t(books.size()));
    // Books of one list share their subject lists: each distinct list is lower-cased once and
    // its spans are shared by every book that holds it (a shelf filter only compares them).
    std::unordered_map<const QStringList*, std::pair<std::uint32_t, std::uint16_t>> subjectSpans;
    std::size_t chars = 0;
    for (const Book& book : books) {
        chars +=
            book.titleUtf8().size() + 1 + std::size_t(book.author() ? book.author()->size() : 0);
        if (const auto& subjects = book.subjects()) {
            if (subjectSpans.try_emplace(&*subjects).second) {
                for (const QString& subject : *subjects)
                    chars += std::size_t(subject.size());
            }
        }
    }
    subjectSpans.clear();
    pool_.reserve(chars + chars / 16);

    // Elapsed time from the clock fields when both times are in the same kind (local or UTC):
    // converting 100,000 local times to the epoch costs far more than the whole rest of a load.
    const QDateTime nowUtc = now.toUTC();
    const QDateTime nowLocal = now.toLocalTime();
    const qint64 nowUtcFields = clockMsecs(nowUtc);
    const qint64 nowLocalFields = clockMsecs(nowLocal);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (const Book& book : books) {
        Keys k;
        k.title = appendLowerUtf8(book.titleUtf8());
        if (book.author()) {
            // A separator no search holds: one search over title and author together.
            pool_.push_back(u'\0');
            k.author = appendLower(*book.author());
            // The surname is the last run of non-blank characters.
            const std::u16string_view author = view(k.author);
            std::size_t end = author.size();
            while (end > 0 && isBlank(author[end - 1]))
                --end;
            std::size_t begin = end;
            while (begin > 0 && !isBlank(author[begin - 1]))
                --begin;
            k.surname = Span{k.author.offset + std::uint32_t(begin), std::uint32_t(end - begin)};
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
        k.status = statusCode(book.readingStatus().value_or(QString()));
        k.owned = book.owned();
        if (const std::optional<QDateTime> added = book.addedAt()) {
            qint64 elapsed = 0;
            if (added->timeSpec() == Qt::LocalTime)
                elapsed = nowLocalFields - clockMsecs(*added);
            else if (added->timeSpec() == Qt::UTC)
                elapsed = nowUtcFields - clockMsecs(*added);
            else
                elapsed = nowMs - added->toMSecsSinceEpoch();
            // Whole days, truncated toward zero: a date in the future counts as new.
            k.isNew = elapsed / (24 * 3600 * 1000LL) < 7;
        }
        keys_.push_back(k);
    }
    // The pool was reserved close to its size; a copy to trim it costs more than it saves.
    if (pool_.capacity() - pool_.size() > pool_.size() / 4)
        pool_.shrink_to_fit();
    subjects_.shrink_to_fit();
}

int BookListIndex::compareAuthor(const Keys& a, const Keys& b) const
{
    const bool hasA = a.surname.length > 0;
    const bool hasB = b.surname.length > 0;
    if (!hasA || !hasB)
        return (hasA ? 0 : 1) - (hasB ? 0 : 1);
    if (const int bySurname = compareViews(view(a.surname), view(b.surname)))
        return bySurname;
    return compareViews(view(a.author), view(b.author));
}

void BookListIndex::rank()
{
    const std::size_t n = keys_.size();
    // Titles: sorted once by text (the first units decide most comparisons without reading the
    // pool); equal titles share a rank.
    std::vector<std::pair<Prefix, int>> byTitle(n);
    for (std::size_t i = 0; i < n; ++i)
        byTitle[i] = {prefixOf(keys_[i].title, 0), int(i)};
    sortTitles(byTitle.data(), byTitle.data() + n, 0);
    titleRank_.assign(n, 0);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const int book = byTitle[k].second;
        if (k > 0 && view(keys_[std::size_t(book)].title) !=
                         view(keys_[std::size_t(byTitle[k - 1].second)].title))
            ++rank;
        titleRank_[std::size_t(book)] = rank;
    }
    byTitle = {};

    // Authors: each distinct author once, sorted by surname and then the whole author; books
    // without one rank after all others.
    std::unordered_map<std::u16string_view, std::uint32_t> distinct;
    std::vector<int> firstBookOf;
    authorRank_.assign(n, kNoAuthor);
    for (std::size_t i = 0; i < n; ++i) {
        if (keys_[i].surname.length == 0)
            continue;
        const auto [it, added] =
            distinct.try_emplace(view(keys_[i].author), std::uint32_t(firstBookOf.size()));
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
    ranked_ = true;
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
    if (by == SortBy::title) {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const auto ta = titles[std::size_t(a)], tb = titles[std::size_t(b)];
            if (ta != tb)
                return desc ? tb < ta : ta < tb;
            const auto aa = authors[std::size_t(a)], ab = authors[std::size_t(b)];
            return aa != ab ? aa < ab : a < b;
        });
    } else {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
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
    const std::u16string_view tag = asView(tagLower);
    const QString searchLower = filter.search.toLower();
    const std::u16string_view search = asView(searchLower);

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
                onShelf = view(subjects_[k.subjectsBegin + i]) == tag;
            if (!onShelf)
                continue;
        }
        if (!search.empty()) {
            // The title, and the author after its separator when there is one.
            const bool hasAuthor = k.author.offset > k.title.offset; // stored after the title
            const std::uint32_t end =
                hasAuthor ? k.author.offset + k.author.length : k.title.offset + k.title.length;
            if (std::u16string_view(pool_)
                    .substr(k.title.offset, end - k.title.offset)
                    .find(search) == std::u16string_view::npos)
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
    std::size_t bytes = pool_.capacity() * sizeof(char16_t) + keys_.capacity() * sizeof(Keys) +
                        subjects_.capacity() * sizeof(Span);
    for (const auto& order : orders_)
        bytes += order.capacity() * sizeof(int);
    bytes += (titleRank_.capacity() + authorRank_.capacity()) * sizeof(std::uint32_t);
    return bytes;
}

} // namespace vellumora
