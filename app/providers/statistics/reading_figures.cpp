#include "providers/statistics/reading_figures.h"

#include "rules/reading_statistics.h"

#include <QLocale>

#include <array>

namespace vellumora {

namespace {

constexpr int kStreakDays = 365;

// The reading days of a timed book; none for a book that is not timed.
std::optional<std::int64_t> readingDaysOf(const Book& book)
{
    const auto& started = book.startedReadingAt();
    const auto& finished = book.finishedReadingAt();
    if (!started || !finished || !(*finished > *started))
        return std::nullopt;
    return reading_figures::wholeDaysBetween(*started, *finished);
}

} // namespace

namespace reading_figures {

std::int64_t wholeDaysBetween(const QDateTime& from, const QDateTime& to)
{
    return from.msecsTo(to) / (24 * 3600 * 1000LL);
}

int readingStreak(const QList<Book>& books, QDate today)
{
    // covered[i] - covered[i - 1]: how many books start counting at i days before today.
    std::array<int, kStreakDays + 1> steps{};
    const QString reading = QStringLiteral("reading");
    for (const Book& book : books) {
        if (!book.startedReadingAt())
            continue;
        const QDate start = book.startedReadingAt()->date();
        std::int64_t latest = 0; // days before today of the last day the book counts
        if (book.finishedReadingAt())
            latest = book.finishedReadingAt()->date().daysTo(today);
        else if (book.readingStatus() != reading)
            continue;
        const std::int64_t earliest = start.daysTo(today);
        const std::int64_t from = std::max<std::int64_t>(latest, 0);
        const std::int64_t to = std::min<std::int64_t>(earliest, kStreakDays - 1);
        if (from > to)
            continue;
        ++steps[from];
        --steps[to + 1];
    }
    int covered = 0;
    for (int i = 0; i < kStreakDays; ++i) {
        covered += steps[i];
        if (covered <= 0)
            return i;
    }
    return kStreakDays;
}

} // namespace reading_figures

ReadingFigures ReadingFigures::build(const QList<Book>& books)
{
    ReadingFigures out;
    std::int64_t daysSum = 0;
    for (const Book& book : books) {
        const std::optional<std::int64_t> days = readingDaysOf(book);
        if (!days)
            continue;
        ++out.timedBooks;
        daysSum += *days;
        if (!out.fastest || *days < out.fastest->days)
            out.fastest = FastestRead{book.id(), book.title(), *days};
    }
    if (out.timedBooks > 0)
        out.averageDays = double(daysSum) / double(out.timedBooks);
    out.pagesRead = totalPagesReadFromFinishedBooks(books);
    return out;
}

DatedReadingFigures DatedReadingFigures::build(const QList<Book>& books, const QDateTime& now)
{
    DatedReadingFigures out;
    out.now = now;
    const QDate today = now.date();
    out.year = today.year();
    // Oldest first: eleven months ago down to this month.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate thisMonth(today.year(), today.month(), 1);
    for (int back = 11; back >= 0; --back)
        out.months.append({english.toString(thisMonth.addMonths(-back), QStringLiteral("MMM")), 0});
    const std::optional<QDateTime>* latest = nullptr;
    for (const Book& book : books) {
        const std::optional<QDateTime>& finished = book.finishedReadingAt();
        if (!finished)
            continue;
        const QDate date = finished->date();
        if (date.year() == out.year)
            ++out.finishedThisYear;
        const int monthsAgo = (today.year() - date.year()) * 12 + (today.month() - date.month());
        if (monthsAgo >= 0 && monthsAgo <= 11)
            ++out.months[11 - monthsAgo].count;
        if (!latest || **latest < *finished)
            latest = &finished;
    }
    if (latest)
        out.daysSinceLast = reading_figures::wholeDaysBetween(**latest, now);
    out.streak = reading_figures::readingStreak(books, today);
    return out;
}

} // namespace vellumora
