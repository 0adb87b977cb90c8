#pragma once

#include "models/books/book.h"
#include "models/books/tag.h"
#include "models/collections/collection.h"
#include "models/contacts/contact.h"
#include "models/contacts/loan.h"
#include "protocol/records/operation_log_records.h"
#include "providers/statistics/catalogue_figures.h"
#include "providers/statistics/reading_figures.h"
#include "rules/loan_statistics.h"
#include "services/catalogue/statistics_reads.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>

namespace vellumora {

// What one statistics load collected: the library's lists as the repositories answered them and
// the ready-made figures of the core. A failed step leaves its part empty (or absent).
struct StatisticsData
{
    // The tab also derives rating groups and collection read counts; the page reads the goal.
    bool tab = true;
    QList<Book> books;
    QList<Loan> loans;
    // In the order answered; a later contact with the same id wins.
    QList<Contact> contacts;
    QList<Tag> tags;
    QList<Collection> collections;
    // The data of the sales reply, a JSON object.
    std::optional<nlohmann::ordered_json> sales;
    std::optional<protocol::CoreOperationLogStats> opLogStats;
    std::optional<QStringList> opLogEntityTypes;
    // Tab: the rated books of each shelf holding 3 books or more, and every collection's members
    // (none when their read failed: then no group and no read count).
    QList<ShelfRatingSum> shelfRatingSums;
    std::optional<QHash<QString, QList<std::int64_t>>> collectionMembers;
    // Page: the yearly reading goal.
    std::int64_t goalYearly = 12;
    std::int64_t goalProgress = 0;
};

// A shelf or a collection with at least 3 rated books, and the mean of their ratings.
struct RatingGroup
{
    QString groupName;
    double averageRating = 0;
    std::int64_t ratedCount = 0;
};

// A name (a borrower, a lent title) and how many loans it counts.
struct RankEntry
{
    QString name;
    std::int64_t count = 0;

    bool operator==(const RankEntry&) const = default;
};

struct BorrowedBookRow
{
    QString title;
    std::optional<QString> author;
};

struct SalesFigures
{
    double totalRevenue = 0;
    std::int64_t salesCount = 0;
    double averagePrice = 0;
};

// Every figure the statistics views show, computed once per load (off the interface's thread)
// and then only read. The lists of the load stay inside, shared and never copied, for the
// sections that draw them.
struct StatisticsSnapshot
{
    // How a load becomes figures: the texts that stand in for a missing name, and the moment
    // the date-dependent figures are taken at.
    struct Options
    {
        QString unknownContact;
        QDateTime now;
    };

    static StatisticsSnapshot build(const StatisticsData& data, const Options& options);

    // Summary figures.
    std::int64_t totalBooks = 0;
    std::int64_t readBooks = 0;
    // Books whose owned flag is off.
    std::int64_t notOwnedBooks = 0;
    // Loans whose return date is absent or empty, whatever their status.
    std::int64_t openLoans = 0;
    std::int64_t uniqueAuthors = 0;
    // Read share of the catalogue in whole percent ("0" without books).
    QString completion;
    // The smallest publication year above 1800, or "N/A".
    QString oldestYear;
    bool hasReadingHistory = false;

    // Loans.
    LoanStatistics loanFigures;
    QList<RankEntry> topBorrowers;
    QList<RankEntry> mostLentTitles;

    // Books not owned: the first five, in catalogue order.
    QList<BorrowedBookRow> firstBorrowed;

    std::optional<SalesFigures> sales;

    std::optional<protocol::CoreOperationLogStats> opLogStats;
    qsizetype opLogEntityTypeCount = 0;

    // Shelves and collections (the tab's groups and read counts).
    QList<RatingGroup> tagRatingGroups;
    QList<RatingGroup> collectionRatingGroups;
    QHash<QString, std::int64_t> collectionReadCounts;
    // The collection subtitle figures: mean completion and read share, whole percent.
    QString collectionCompletion;
    QString collectionReadShare;

    std::int64_t goalYearly = 12;
    std::int64_t goalProgress = 0;

    // The catalogue's sections: statuses in order of first occurrence, the ten authors with the
    // most books, books per decade and the timeline's curve through them (x the decade's
    // position, y its count), shelves and collections.
    QList<StatusCount> statusCounts;
    QList<NamedCount> topAuthors;
    QList<DecadeCount> decades;
    QList<QPointF> decadeCurve;
    ShelfFigures shelfFigures;
    CollectionFigures collectionFigures;

    // The reading dates; `dated` as of Options::now.
    ReadingFigures reading;
    DatedReadingFigures dated;

    // The lists of the load.
    QList<Book> books;
    QList<Loan> loans;
    QList<Tag> tags;
    QList<Collection> collections;
};

// Rounded to a whole number, a half going up (12.5 gives 13), as text.
QString wholePercentText(double value);

// At most `limit` names by their count, largest first; equal counts keep the order in which their
// names first occurred.
QList<RankEntry> rankByCount(const QStringList& names, qsizetype limit);

} // namespace vellumora
