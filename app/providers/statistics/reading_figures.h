#pragma once

#include "models/books/book.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// What the reading dates of the books say. A book is timed when it has a start and a finish
// strictly after it; its reading days are the whole days (24 hours each, truncated) between them.
// A date-time's calendar date is its date as it was read (a time read with a zone, by its UTC
// date).

struct FastestRead
{
    std::optional<std::int64_t> bookId;
    QString title;
    std::int64_t days = 0;
};

// The figures that do not depend on today's date.
struct ReadingFigures
{
    std::int64_t timedBooks = 0;
    // The mean of the timed books' reading days; 0 without any.
    double averageDays = 0;
    // The fewest reading days; on equal days the first such book of the list.
    std::optional<FastestRead> fastest;
    // Pages of the books read or finished.
    std::int64_t pagesRead = 0;

    static ReadingFigures build(const QList<Book>& books);
};

struct MonthCount
{
    // "Jan" to "Dec", in English whatever the interface language.
    QString name;
    std::int64_t count = 0;

    bool operator==(const MonthCount&) const = default;
};

// The figures as of one moment: they change when the local date does.
struct DatedReadingFigures
{
    QDateTime now;
    int year = 0;
    // Books whose finish falls in this year (a finish later than now included).
    std::int64_t finishedThisYear = 0;
    // Whole days from the latest finish to now; none without any finish.
    std::optional<std::int64_t> daysSinceLast;
    // Consecutive days ending today on which some book was being read, 0 to 365.
    int streak = 0;
    // The books finished in each of the last twelve months, oldest first, this month last.
    QList<MonthCount> months;

    static DatedReadingFigures build(const QList<Book>& books, const QDateTime& now);
};

namespace reading_figures {

// A day counts when some book started on it or before and either finished on it or later, or is
// unfinished with the status "reading". The days are calendar dates counted back from `today`,
// so a night that is shorter or longer than 24 hours loses none. One pass over the books.
int readingStreak(const QList<Book>& books, QDate today);

} // namespace reading_figures

} // namespace vellumora
