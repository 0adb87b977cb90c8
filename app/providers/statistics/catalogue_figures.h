#pragma once

#include "models/books/book.h"
#include "models/books/tag.h"
#include "models/collections/collection.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// The figures of the catalogue's own sections: reading statuses, publication decades, shelves and
// collections. Pure functions of the loaded lists; equal values keep the order in which they
// first occur.

struct StatusCount
{
    // "unknown" for books without a reading status.
    QString status;
    std::int64_t count = 0;

    bool operator==(const StatusCount&) const = default;
};

struct DecadeCount
{
    int decade = 0;
    std::int64_t count = 0;

    bool operator==(const DecadeCount&) const = default;
};

// A shelf or a collection by its name and one count.
struct NamedCount
{
    QString name;
    std::int64_t count = 0;
    std::optional<QString> description;

    bool operator==(const NamedCount&) const = default;
};

struct ShelfFigures
{
    std::int64_t shelves = 0;
    // The shelves' own counts summed: a book on two shelves counts twice.
    std::int64_t booksOnShelves = 0;
    // The five fullest by own count.
    QList<NamedCount> top;
};

// One collection of the tab's progress list.
struct CollectionProgress
{
    QString id;
    QString name;
    std::int64_t owned = 0;
    std::int64_t total = 0;
    // owned / total, 0 without books; may exceed 1.
    double completion = 0;
    bool complete = false;
    std::int64_t read = 0;

    bool operator==(const CollectionProgress&) const = default;
};

struct CollectionFigures
{
    std::int64_t collections = 0;
    // The sum of every collection's total count.
    std::int64_t booksInCollections = 0;
    // The mean completion over every collection (empty ones count), in percent.
    double averageCompletion = 0;
    std::int64_t completed = 0;
    // Every collection, by completion, highest first.
    QList<CollectionProgress> byCompletion;
    // The five largest by total count, with their descriptions.
    QList<NamedCount> largest;
};

namespace catalogue_figures {

// Per reading status, in the order statuses first occur.
QList<StatusCount> statusCounts(const QList<Book>& books);
// The `limit` authors with the most books, largest first, equal counts in the order their authors
// first occur; texts compared exactly, empty and absent authors left out. `distinct`, when given,
// receives the number of different authors.
QList<NamedCount> topAuthors(const QList<Book>& books, qsizetype limit,
                             qsizetype* distinct = nullptr);
// Books published after 1800, per decade, ascending.
QList<DecadeCount> decadeCounts(const QList<Book>& books);
ShelfFigures shelves(const QList<Tag>& tags);
// `readCounts`: a collection's read books by its id (absent counts 0).
CollectionFigures collections(const QList<Collection>& collections,
                              const QHash<QString, std::int64_t>& readCounts);

// A smooth curve through `points` (x ascending): cubic segments whose control points lie
// `smoothness` × half the neighbours' distance along the line between the neighbours (none at the
// first point), without correcting an overshoot. Sampled with `steps` points per segment,
// `points` themselves included.
QList<QPointF> smoothCurve(const QList<QPointF>& points, double smoothness, int steps);

// A whole step for grid lines between 0 and `max` that leaves at most about `lines` of them:
// 1 for small counts, else 2, 5 or 10 times a power of ten.
std::int64_t gridStep(std::int64_t max, int lines);

} // namespace catalogue_figures

} // namespace vellumora
