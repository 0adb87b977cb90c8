#include "providers/statistics/reading_figures.h"

#include "rules/reading_statistics.h"

#include <QHash>
#include <QLocale>

#include <array>
#include <limits>

namespace vellumora {

namespace {

constexpr int kStreakDays = 365;
constexpr qint64 kMsecsPerDay = 24 * 3600 * 1000LL;
constexpr qint64 kUnixEpochJulianDay = 2'440'588;

// The instants of many date-times at little cost: the system's conversion of a local time asks
// the time zone database at every call, so a local day's offset from UTC is looked up once (a
// day whose offset changes within it is converted time by time).
class InstantCache
{
public:
    qint64 msecsOf(const QDateTime& t)
    {
        if (t.timeSpec() != Qt::LocalTime)
            return t.toMSecsSinceEpoch();
        const QDate date = t.date();
        const qint64 day = date.toJulianDay();
        auto found = offsets_.constFind(day);
        if (found == offsets_.cend()) {
            const int start = QDateTime(date, QTime(0, 0)).offsetFromUtc();
            const int end = QDateTime(date, QTime(23, 59, 59, 999)).offsetFromUtc();
            found = offsets_.insert(day, start == end ? start : kChanging);
        }
        if (*found == kChanging)
            return t.toMSecsSinceEpoch();
        return (day - kUnixEpochJulianDay) * kMsecsPerDay + t.time().msecsSinceStartOfDay() -
               qint64(*found) * 1000;
    }

private:
    static constexpr int kChanging = std::numeric_limits<int>::min();
    QHash<qint64, int> offsets_;
};

// The reading days of a timed book; none for a book that is not timed.
std::optional<std::int64_t> readingDaysOf(const Book& book, InstantCache& instants)
{
    const auto& started = book.startedReadingAt();
    const auto& finished = book.finishedReadingAt();
    if (!started || !finished)
        return std::nullopt;
    const qint64 from = instants.msecsOf(*started);
    const qint64 to = instants.msecsOf(*finished);
    if (to <= from)
        return std::nullopt;
    return (to - from) / kMsecsPerDay;
}

} // namespace

namespace reading_figures {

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
    InstantCache instants;
    std::int64_t daysSum = 0;
    for (const Book& book : books) {
        const std::optional<std::int64_t> days = readingDaysOf(book, instants);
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
        // Comparing two times is cheap; only the latest is converted to an instant.
        if (!latest || **latest < *finished)
            latest = &finished;
    }
    if (latest)
        out.daysSinceLast = (**latest).msecsTo(now) / kMsecsPerDay;
    out.streak = reading_figures::readingStreak(books, today);
    return out;
}

} // namespace vellumora
