/*
 * Picks list positions for a strip of books and decides whether to hide it. select() reads the
 * dates into arrays once, sorts the books being read and the new ones by those arrays, and fills
 * free places from the remaining dated books. The outcome then goes through autoHide(), which
 * shouldAutoHide() also uses for a selection made elsewhere. Positions are valid only for the
 * same, unchanged list.
 */
#include "providers/carousel_selection.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace vellumora {

namespace {

bool carouselIsReading(const Book& book)
{
    return book.readingStatus() && *book.readingStatus() == QLatin1String("reading");
}

// The smallest value stands for a missing date, so that undated books sort last in a newest-first
// order.
constexpr qint64 kUndated = std::numeric_limits<qint64>::min();
constexpr qint64 kDayMs = 24 * 3600 * 1000LL;

qint64 carouselMs(const std::optional<QDateTime>& date)
{
    return date ? date->toMSecsSinceEpoch() : kUndated;
}

// As Book::isNew: fewer than 7 whole days, truncated toward zero (a future date is new).
bool carouselIsNew(qint64 addedMs, qint64 nowMs)
{
    // kUndated is tested first because subtracting it would overflow. An age of 6 days 23 hours
    // divides to 6 and is new; exactly 7 days gives 7 and is not.
    return addedMs != kUndated && (nowMs - addedMs) / kDayMs < 7;
}

} // namespace

CarouselSelection CarouselSelection::select(const QList<Book>& books, const QDateTime& now,
                                            int maxItems)
{
    // One pass reads every date once: QDateTime arithmetic per comparison cost ten times more.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const auto count = static_cast<std::size_t>(books.size());
    std::vector<qint64> added(count);
    std::vector<qint64> started(count, kUndated);
    std::vector<int> reading;
    std::vector<int> fresh;
    std::size_t freshTotal = 0;
    for (int i = 0; i < books.size(); ++i) {
        added[i] = carouselMs(books[i].addedAt());
        const bool isNew = carouselIsNew(added[i], nowMs);
        // New books that are being read count here too, which matches the count over all books in
        // shouldAutoHide().
        freshTotal += isNew ? 1 : 0;
        // Reading is tested before new, so a new book being read lands in one group only and
        // cannot be selected twice.
        if (carouselIsReading(books[i])) {
            started[i] = carouselMs(books[i].startedReadingAt());
            reading.push_back(i);
        } else if (isNew) {
            fresh.push_back(i);
        }
    }
    const auto newerStart = [&started](int a, int b) { return started[a] > started[b]; };
    const auto newerAdded = [&added](int a, int b) { return added[a] > added[b]; };
    std::sort(reading.begin(), reading.end(), newerStart);
    std::sort(fresh.begin(), fresh.end(), newerAdded);
    CarouselSelection out;
    out.selected = std::move(reading);
    out.selected.insert(out.selected.end(), fresh.begin(), fresh.end());
    const int chosen = static_cast<int>(out.selected.size());
    // Other books only fill up a selection that has something in it. With no reading and no new
    // book it stays empty, and autoHide() hides it.
    if (chosen >= 1 && chosen < maxItems) {
        // The others are kept by position: a book without id is still one book.
        std::vector<bool> taken(count, false);
        std::unordered_set<std::int64_t> ids;
        for (const int i : out.selected) {
            taken[i] = true;
            if (books[i].id())
                ids.insert(*books[i].id());
        }
        std::vector<int> rest;
        for (int i = 0; i < books.size(); ++i) {
            if (taken[i] || added[i] == kUndated)
                continue;
            // Another entry with the id of a selected book is skipped, although it sits at a
            // different position.
            if (books[i].id() && ids.contains(*books[i].id()))
                continue;
            rest.push_back(i);
        }
        // Only as many as can still be shown need their order.
        const std::size_t wanted = static_cast<std::size_t>(maxItems - chosen);
        // With a bound of 20, 3 books chosen and 500 others, wanted is 17: only the newest 17 are
        // put in order and the rest are cut off.
        if (rest.size() > wanted) {
            std::partial_sort(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(wanted),
                              rest.end(), newerAdded);
            rest.resize(wanted);
        } else {
            std::sort(rest.begin(), rest.end(), newerAdded);
        }
        out.selected.insert(out.selected.end(), rest.begin(), rest.end());
    }
    // Needed when reading and new books alone exceed the bound. The cut is at the end, so new
    // books drop out before those being read.
    if (static_cast<int>(out.selected.size()) > maxItems)
        out.selected.resize(static_cast<std::size_t>(maxItems));
    out.hidden = autoHide(books, out.selected, freshTotal);
    return out;
}

bool CarouselSelection::autoHide(const QList<Book>& books, const std::vector<int>& selected,
                                 std::size_t freshTotal)
{
    // The order of the tests decides: a book being read shows the strip even in a list of fewer
    // than 10 books or one made up of new books.
    if (selected.empty())
        return true;
    if (std::any_of(selected.begin(), selected.end(),
                    [&books](int i) { return carouselIsReading(books[i]); }))
        return false;
    if (books.size() < 10)
        return true;
    // The share must exceed 0.6: 6 new books out of 10 leave the strip visible, 7 out of 10 hide
    // it.
    return static_cast<double>(freshTotal) / static_cast<double>(books.size()) > 0.6;
}

bool CarouselSelection::shouldAutoHide(const QList<Book>& books, const std::vector<int>& selected,
                                       const QDateTime& now)
{
    const auto fresh = std::count_if(books.begin(), books.end(),
                                     [&now](const Book& book) { return book.isNew(now); });
    return autoHide(books, selected, static_cast<std::size_t>(fresh));
}

QString CarouselSelection::daysSinceStartLabel(const Book& book, const QDate& today)
{
    if (!carouselIsReading(book) || !book.startedReadingAt())
        return {};
    // Counts date changes, not spans of 24 hours: a book started yesterday at 23:50 already gives
    // 1 in the morning. A start date in the future gives a negative number and so no label.
    const qint64 days = book.startedReadingAt()->date().daysTo(today);
    if (days <= 0)
        return {};
    return days >= 100 ? QStringLiteral("99+") : QString::number(days);
}

bool CarouselSelection::showsNewBadge(const Book& book, const QDateTime& now)
{
    // A missing status and an empty one are treated alike.
    return book.isNew(now) && (!book.readingStatus() || book.readingStatus()->isEmpty());
}

} // namespace vellumora
