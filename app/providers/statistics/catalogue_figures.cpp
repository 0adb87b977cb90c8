#include "providers/statistics/catalogue_figures.h"

#include <QMap>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace vellumora::catalogue_figures {

QList<StatusCount> statusCounts(const QList<Book>& books)
{
    // A handful of distinct values: a short list beats hashing every book's text.
    QList<StatusCount> out;
    const QString unknown = QStringLiteral("unknown");
    for (const Book& book : books) {
        const QString& status = book.readingStatus() ? *book.readingStatus() : unknown;
        auto found = std::find_if(out.begin(), out.end(),
                                  [&status](const StatusCount& c) { return c.status == status; });
        if (found != out.end())
            ++found->count;
        else
            out.append({status, 1});
    }
    return out;
}

namespace {

// The places of keys in the order they are first met, in an open-addressing table of (hash,
// place) that grows with the keys (at most half full), so it stays small enough for the
// processor's caches when few keys repeat many times: a key is compared only with the entries of
// its own hash.
template <class Key, class Hash, class Equal> class FirstSeen
{
public:
    FirstSeen(Hash hash, Equal equal) : hash_(hash), equal_(equal) {}

    // The place of `key`, and whether it is new (then it takes the next place).
    std::pair<qsizetype, bool> place(const Key& key)
    {
        const std::size_t hash = hash_(key);
        std::size_t i = hash & mask_;
        while (table_[i].place >= 0 && (table_[i].hash != hash || !equal_(table_[i].place, key)))
            i = (i + 1) & mask_;
        if (table_[i].place >= 0)
            return {table_[i].place, false};
        table_[i] = {hash, size_};
        if (std::size_t(++size_) * 2 > table_.size())
            grow();
        return {size_ - 1, true};
    }

private:
    struct Slot
    {
        std::size_t hash = 0;
        qsizetype place = -1;
    };
    void grow()
    {
        std::vector<Slot> larger(table_.size() * 2);
        const std::size_t largerMask = larger.size() - 1;
        for (const Slot& slot : table_) {
            if (slot.place < 0)
                continue;
            std::size_t i = slot.hash & largerMask;
            while (larger[i].place >= 0)
                i = (i + 1) & largerMask;
            larger[i] = slot;
        }
        table_ = std::move(larger);
        mask_ = largerMask;
    }

    Hash hash_;
    Equal equal_;
    std::vector<Slot> table_ = std::vector<Slot>(256);
    std::size_t mask_ = 255;
    qsizetype size_ = 0;
};

// A quick hash of a short text (an author's name): FNV-1a over its UTF-16 units with a final mix
// so that the low bits the table uses spread. Qt's own string hash costs several times as much
// per name, and these names come from the user, not from an adversary.
std::size_t textHash(const QString& text)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const QChar c : text)
        h = (h ^ c.unicode()) * 0x100000001b3ull;
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    return std::size_t(h ^ (h >> 29));
}

template <class Key, class Hash, class Equal>
FirstSeen<Key, Hash, Equal> firstSeen(Hash hash, Equal equal)
{
    return FirstSeen<Key, Hash, Equal>(hash, equal);
}

} // namespace

QList<NamedCount> topAuthors(const QList<Book>& books, qsizetype limit, qsizetype* distinct)
{
    // The books of a long list share one text per author: they are counted by that text's
    // address first, without reading a character, and the texts met are then merged by their
    // characters (two books may still hold equal authors apart, as books made one by one do).
    struct Held
    {
        const QString* text;
        std::int64_t count;
    };
    std::vector<Held> held;
    auto byAddress = firstSeen<const QString*>(
        [](const QString* text) {
            std::size_t h = std::size_t(reinterpret_cast<std::uintptr_t>(text) >> 4);
            h *= 0x9E3779B97F4A7C15ull;
            return h ^ (h >> 29);
        },
        [&held](qsizetype place, const QString* text) { return held[place].text == text; });
    for (const Book& book : books) {
        const std::optional<QString>& author = book.author();
        if (!author || author->isEmpty())
            continue;
        const auto [place, added] = byAddress.place(&*author);
        if (added)
            held.push_back({&*author, 1});
        else
            ++held[place].count;
    }

    QList<NamedCount> counts;
    auto byText = firstSeen<QString>(
        [](const QString& text) { return textHash(text); },
        [&counts](qsizetype place, const QString& text) { return counts[place].name == text; });
    for (const Held& h : held) {
        const auto [place, added] = byText.place(*h.text);
        if (added)
            counts.append({*h.text, h.count, std::nullopt});
        else
            counts[place].count += h.count;
    }
    if (distinct)
        *distinct = counts.size();
    // Only the first `limit` are put in order (most books first, equal counts as first met), not
    // the tens of thousands of authors of a large library.
    std::vector<qsizetype> order(std::size_t(counts.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const auto end = order.begin() + std::clamp<qsizetype>(limit, 0, counts.size());
    std::partial_sort(order.begin(), end, order.end(), [&counts](qsizetype a, qsizetype b) {
        const std::int64_t ca = counts[a].count, cb = counts[b].count;
        return ca != cb ? ca > cb : a < b;
    });
    QList<NamedCount> top;
    top.reserve(end - order.begin());
    for (auto it = order.begin(); it != end; ++it)
        top.append(std::move(counts[*it]));
    return top;
}

QList<DecadeCount> decadeCounts(const QList<Book>& books)
{
    QMap<int, std::int64_t> decades;
    for (const Book& book : books) {
        const auto& year = book.publicationYear();
        if (!year || *year <= 1800 || *year > 1'000'000)
            continue;
        ++decades[int(*year / 10 * 10)];
    }
    QList<DecadeCount> out;
    out.reserve(decades.size());
    for (auto it = decades.cbegin(); it != decades.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

ShelfFigures shelves(const QList<Tag>& tags)
{
    ShelfFigures out;
    out.shelves = tags.size();
    QList<NamedCount> all;
    all.reserve(tags.size());
    for (const Tag& tag : tags) {
        out.booksOnShelves += tag.count();
        all.append({tag.name(), tag.count(), std::nullopt});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const NamedCount& a, const NamedCount& b) { return a.count > b.count; });
    if (all.size() > 5)
        all.resize(5);
    out.top = all;
    return out;
}

CollectionFigures collections(const QList<Collection>& collections,
                              const QHash<QString, std::int64_t>& readCounts)
{
    CollectionFigures out;
    out.collections = collections.size();
    double completionSum = 0;
    QList<NamedCount> largest;
    for (const Collection& c : collections) {
        CollectionProgress row;
        row.id = c.id();
        row.name = c.name();
        row.owned = c.ownedBooks();
        row.total = c.totalBooks();
        row.completion = row.total < 1 ? 0.0 : double(row.owned) / double(row.total);
        row.complete = row.total != 0 && row.completion >= 1;
        row.read = readCounts.value(c.id(), 0);
        if (row.total != 0)
            completionSum += row.completion;
        if (row.complete)
            ++out.completed;
        out.booksInCollections += row.total;
        out.byCompletion.append(std::move(row));
        largest.append({c.name(), c.totalBooks(), c.description()});
    }
    if (!collections.isEmpty())
        out.averageCompletion = completionSum / double(collections.size()) * 100.0;
    std::stable_sort(out.byCompletion.begin(), out.byCompletion.end(),
                     [](const CollectionProgress& a, const CollectionProgress& b) {
                         return a.completion > b.completion;
                     });
    std::stable_sort(largest.begin(), largest.end(),
                     [](const NamedCount& a, const NamedCount& b) { return a.count > b.count; });
    if (largest.size() > 5)
        largest.resize(5);
    out.largest = std::move(largest);
    return out;
}

QList<QPointF> smoothCurve(const QList<QPointF>& points, double smoothness, int steps)
{
    if (points.size() < 2 || steps < 1)
        return points;
    QList<QPointF> out;
    out.reserve((points.size() - 1) * steps + 1);
    out.append(points.first());
    const qsizetype last = points.size() - 1;
    // The tangent offset carried from the previous point's end of its segment.
    QPointF carried(0, 0);
    for (qsizetype i = 1; i <= last; ++i) {
        const QPointF& previous = points[i - 1];
        const QPointF& current = points[i];
        const QPointF& next = points[std::min(i + 1, last)];
        const QPointF c1 = previous + carried;
        carried = (next - previous) / 2.0 * smoothness;
        const QPointF c2 = current - carried;
        for (int s = 1; s <= steps; ++s) {
            const double t = double(s) / steps;
            const double u = 1 - t;
            out.append(u * u * u * previous + 3 * u * u * t * c1 + 3 * u * t * t * c2 +
                       t * t * t * current);
        }
    }
    return out;
}

std::int64_t gridStep(std::int64_t max, int lines)
{
    if (lines < 1 || max <= lines)
        return 1;
    const double raw = double(max) / lines;
    std::int64_t power = 1;
    while (power * 10 <= raw)
        power *= 10;
    for (const std::int64_t factor : {1, 2, 5, 10})
        if (power * factor >= raw)
            return power * factor;
    return power * 10;
}

} // namespace vellumora::catalogue_figures
