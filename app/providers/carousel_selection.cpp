#include "providers/carousel_selection.h"

#include <algorithm>
#include <unordered_set>

namespace vellumora {

namespace {

bool carouselIsReading(const Book& book)
{
    return book.readingStatus() && *book.readingStatus() == QLatin1String("reading");
}

// Newest first; books without the date go after the dated ones.
void sortByDateDescending(std::vector<int>& list, const QList<Book>& books,
                          const std::optional<QDateTime>& (Book::*date)() const)
{
    std::vector<qint64> keys(books.size(), 0);
    for (const int i : list) {
        const auto& value = (books[i].*date)();
        keys[i] = value ? value->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    std::sort(list.begin(), list.end(), [&keys](int a, int b) { return keys[a] > keys[b]; });
}

} // namespace

CarouselSelection CarouselSelection::select(const QList<Book>& books, const QDateTime& now,
                                            int maxItems)
{
    CarouselSelection out;
    std::vector<int> reading;
    std::vector<int> fresh;
    for (int i = 0; i < books.size(); ++i) {
        if (carouselIsReading(books[i]))
            reading.push_back(i);
        else if (books[i].isNew(now))
            fresh.push_back(i);
    }
    sortByDateDescending(reading, books, &Book::startedReadingAt);
    sortByDateDescending(fresh, books, &Book::addedAt);
    out.selected = std::move(reading);
    out.selected.insert(out.selected.end(), fresh.begin(), fresh.end());
    const int count = static_cast<int>(out.selected.size());
    if (count >= 1 && count < maxItems) {
        // The others are kept by position: a book without id is still one book.
        std::vector<bool> taken(books.size(), false);
        std::unordered_set<std::int64_t> ids;
        for (const int i : out.selected) {
            taken[i] = true;
            if (books[i].id())
                ids.insert(*books[i].id());
        }
        std::vector<int> rest;
        for (int i = 0; i < books.size(); ++i) {
            if (taken[i] || !books[i].addedAt())
                continue;
            if (books[i].id() && ids.contains(*books[i].id()))
                continue;
            rest.push_back(i);
        }
        // Only as many as can still be shown need their order.
        const std::size_t wanted = static_cast<std::size_t>(maxItems - count);
        std::vector<qint64> keys(books.size(), 0);
        for (const int i : rest)
            keys[i] = books[i].addedAt()->toMSecsSinceEpoch();
        const auto newer = [&keys](int a, int b) { return keys[a] > keys[b]; };
        if (rest.size() > wanted) {
            std::partial_sort(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(wanted),
                              rest.end(), newer);
            rest.resize(wanted);
        } else {
            std::sort(rest.begin(), rest.end(), newer);
        }
        out.selected.insert(out.selected.end(), rest.begin(), rest.end());
    }
    if (static_cast<int>(out.selected.size()) > maxItems)
        out.selected.resize(static_cast<std::size_t>(maxItems));
    out.hidden = shouldAutoHide(books, out.selected, now);
    return out;
}

bool CarouselSelection::shouldAutoHide(const QList<Book>& books, const std::vector<int>& selected,
                                       const QDateTime& now)
{
    if (selected.empty())
        return true;
    if (std::any_of(selected.begin(), selected.end(),
                    [&books](int i) { return carouselIsReading(books[i]); }))
        return false;
    if (books.size() < 10)
        return true;
    const auto fresh = std::count_if(books.begin(), books.end(),
                                     [&now](const Book& book) { return book.isNew(now); });
    return static_cast<double>(fresh) / static_cast<double>(books.size()) > 0.6;
}

QString CarouselSelection::daysSinceStartLabel(const Book& book, const QDate& today)
{
    if (!carouselIsReading(book) || !book.startedReadingAt())
        return {};
    const qint64 days = book.startedReadingAt()->date().daysTo(today);
    if (days <= 0)
        return {};
    return days >= 100 ? QStringLiteral("99+") : QString::number(days);
}

bool CarouselSelection::showsNewBadge(const Book& book, const QDateTime& now)
{
    return book.isNew(now) && (!book.readingStatus() || book.readingStatus()->isEmpty());
}

} // namespace vellumora
