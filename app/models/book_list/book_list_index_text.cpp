// The book list index's text pools: lowered texts, their comparisons and the title sort.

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

template <class View> int compareViews(View a, View b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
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

} // namespace vellumora
