// The book list index's orders and filters: the ranks of titles and authors, the sorted orders
// and the filtered positions.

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

using book_list_index_detail::asView;
using book_list_index_detail::partsForBooks;

int slotOf(SortBy by, SortDir dir)
{
    return (by == SortBy::title ? 2 : 0) + (dir == SortDir::desc ? 1 : 0);
}

} // namespace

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

} // namespace vellumora
