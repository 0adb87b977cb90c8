#include "providers/statistics/reading_figures.h"

#include "rules/reading_statistics.h"
#include "utils/locale/display_format.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace vellumora {

namespace {

constexpr int kStreakDays = 365;
constexpr qint64 kMsecsPerDay = 24 * 3600 * 1000LL;
constexpr qint64 kUnixEpochJulianDay = 2'440'588;

// The instants of many date-times at little cost: the system's conversion of a local time asks
// the time zone database at every call (and looks the zone's file up on disk each time), so a
// local day's offset from UTC is looked up once, in the zone's rules as Qt holds them (a day
// whose offset changes within it is converted time by time). The offsets are kept in a table
// indexed by the day, one slot per day over some eleven years around the dates met.
class InstantCache
{
public:
    qint64 msecsOf(const QDateTime& t)
    {
        if (t.timeSpec() != Qt::LocalTime)
            return t.toMSecsSinceEpoch();
        const qint64 day = t.date().toJulianDay();
        Slot& slot = slots_[std::size_t(day) & (kSlots - 1)];
        if (slot.day != day)
            slot = {day, offsetOfDay(QDate::fromJulianDay(day))};
        if (slot.offset == kChanging)
            return t.toMSecsSinceEpoch();
        return (day - kUnixEpochJulianDay) * kMsecsPerDay + t.time().msecsSinceStartOfDay() -
               qint64(slot.offset) * 1000;
    }

private:
    // The day's offset from UTC; kChanging when it changes within the day. The zone's rules serve
    // when they give the system's offset on the first day asked (a zone named in a way Qt reads
    // otherwise, or not at all, leaves every day to the system).
    int offsetOfDay(QDate date)
    {
        if (!zoneChecked_) {
            zoneChecked_ = true;
            zoneAgrees_ =
                zone_.isValid() && QDateTime(date, QTime(12, 0)).offsetFromUtc() ==
                                       QDateTime(date, QTime(12, 0), zone_).offsetFromUtc();
        }
        const auto offsetAt = [&](QTime time) {
            return zoneAgrees_ ? QDateTime(date, time, zone_).offsetFromUtc()
                               : QDateTime(date, time).offsetFromUtc();
        };
        const int start = offsetAt(QTime(0, 0));
        const int end = offsetAt(QTime(23, 59, 59, 999));
        return start == end ? start : kChanging;
    }

    static constexpr int kChanging = std::numeric_limits<int>::min();
    static constexpr std::size_t kSlots = 4096;
    struct Slot
    {
        qint64 day = std::numeric_limits<qint64>::max(); // no day (an invalid date has min)
        int offset = 0;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    QTimeZone zone_ = QTimeZone::systemTimeZone();
    bool zoneChecked_ = false;
    bool zoneAgrees_ = false;
};

// The reading days of a timed book; none for a book that is not timed.
std::optional<std::int64_t> readingDaysOf(const Book& book, InstantCache& instants)
{
    const QDateTime* started = book.startedReadingAtIfAny();
    const QDateTime* finished = book.finishedReadingAtIfAny();
    if (!started || !finished)
        return std::nullopt;
    const qint64 from = instants.msecsOf(*started);
    const qint64 to = instants.msecsOf(*finished);
    if (to <= from)
        return std::nullopt;
    return (to - from) / kMsecsPerDay;
}

bool isReading(const Book& book)
{
    const std::optional<QString>& status = book.readingStatus();
    return status && *status == QLatin1StringView("reading");
}

} // namespace

namespace reading_figures {

int readingStreak(const QList<Book>& books, QDate today)
{
    // covered[i] - covered[i - 1]: how many books start counting at i days before today.
    std::array<int, kStreakDays + 1> steps{};
    const qint64 todayDay = today.toJulianDay();
    for (const Book& book : books) {
        const QDateTime* started = book.startedReadingAtIfAny();
        if (!started)
            continue;
        std::int64_t latest = 0; // days before today of the last day the book counts
        if (const QDateTime* finished = book.finishedReadingAtIfAny())
            latest = todayDay - finished->date().toJulianDay();
        else if (!isReading(book))
            continue;
        const std::int64_t earliest = todayDay - started->date().toJulianDay();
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
    // Oldest first: eleven months ago down to this month. A finish is placed by its day among the
    // first days of the months (and of the years), so no book's date is split into its parts.
    const DisplayFormat english = DisplayFormat::usEnglish();
    const QDate thisMonth(today.year(), today.month(), 1);
    std::array<qint64, 13> monthStarts{};
    for (int back = 11; back >= 0; --back) {
        const QDate month = thisMonth.addMonths(-back);
        out.months.append({english.shortMonth(month), 0});
        monthStarts[std::size_t(11 - back)] = month.toJulianDay();
    }
    monthStarts[12] = thisMonth.addMonths(1).toJulianDay();
    const qint64 yearStart = QDate(out.year, 1, 1).toJulianDay();
    const qint64 nextYearStart = QDate(out.year + 1, 1, 1).toJulianDay();
    std::optional<qint64> lastDay;
    for (const Book& book : books) {
        const QDateTime* finished = book.finishedReadingAtIfAny();
        if (!finished)
            continue;
        const qint64 day = finished->date().toJulianDay();
        if (day >= yearStart && day < nextYearStart)
            ++out.finishedThisYear;
        if (day >= monthStarts[0] && day < monthStarts[12]) {
            const auto next = std::upper_bound(monthStarts.begin(), monthStarts.end(), day);
            ++out.months[next - monthStarts.begin() - 1].count;
        }
        if (!lastDay || *lastDay < day)
            lastDay = day;
    }
    if (lastDay) {
        // Offsets from UTC lie within 26 hours of each other, so the latest finish is dated at
        // most two days before the latest date: only those finishes are converted to instants.
        InstantCache instants;
        std::optional<qint64> latest;
        for (const Book& book : books) {
            const QDateTime* finished = book.finishedReadingAtIfAny();
            if (!finished || finished->date().toJulianDay() < *lastDay - 2)
                continue;
            const qint64 at = instants.msecsOf(*finished);
            if (!latest || *latest < at)
                latest = at;
        }
        out.daysSinceLast = (now.toMSecsSinceEpoch() - *latest) / kMsecsPerDay;
    }
    out.streak = reading_figures::readingStreak(books, today);
    return out;
}

} // namespace vellumora
