/*
 * Turns the lists and replies of one load into finished figures and display texts.
 * StatisticsSnapshot::build creates one snapshot and passes it through the helpers, each of which
 * reads the StatisticsData and fills its own fields. One field links them: ratingGroups writes
 * collectionReadCounts, which collectionSubtitle and catalogueFigures read afterwards, so it has
 * to run before both. Rounding to percent texts and ranking by count are shared functions at the
 * end.
 */
#include "providers/statistics/statistics_snapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumora {

using nlohmann::ordered_json;

namespace {

// The timeline's curve: how far its control points reach, and samples per segment.
constexpr double kTimelineSmoothness = 0.35;
constexpr int kTimelineSteps = 16;

bool isRead(const Book& book)
{
    return book.readingStatus() == QStringLiteral("read");
}

bool isRated(const Book& book)
{
    return book.userRating() && *book.userRating() > 0;
}

// A sales value of any numeric kind; anything else (absent, text, null) counts 0.
double realOf(const ordered_json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number())
        return 0;
    return found->get<double>();
}

std::int64_t integerOf(const ordered_json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number())
        return 0;
    if (found->is_number_float()) {
        // Fractions are cut toward zero, 3.9 giving 3. Casting a double outside the 64-bit range
        // is undefined, so infinite values and those from 9.2e18, just under the largest
        // std::int64_t, count 0.
        const double value = std::trunc(found->get<double>());
        if (!std::isfinite(value) || std::abs(value) >= 9.2e18)
            return 0;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return 0;
    return found->get<std::int64_t>();
}

void summaryFigures(const StatisticsData& data, StatisticsSnapshot& s)
{
    std::optional<std::int64_t> oldest;
    for (const Book& book : data.books) {
        if (isRead(book))
            ++s.readBooks;
        if (!book.owned())
            ++s.notOwnedBooks;
        if (const auto& year = book.publicationYear(); year && *year > 1800)
            oldest = oldest ? std::min(*oldest, *year) : *year;
        if (book.finishedReadingAt())
            s.hasReadingHistory = true;
    }
    s.totalBooks = data.books.size();
    // The check for an empty catalogue avoids 0 / 0, and the conversion to double keeps the
    // fraction: 2 read of 3 give 66.7 and so "67".
    s.completion = s.totalBooks == 0
                       ? QStringLiteral("0")
                       : wholePercentText(double(s.readBooks) / double(s.totalBooks) * 100.0);
    s.oldestYear = oldest ? QString::number(*oldest) : QStringLiteral("N/A");
    for (const Book& book : data.books) {
        if (!book.owned() && s.firstBorrowed.size() < 5)
            s.firstBorrowed.append({book.title(), book.author()});
    }
}

void lendingFigures(const StatisticsData& data, const StatisticsSnapshot::Options& options,
                    StatisticsSnapshot& s)
{
    // The table points into data.contacts and is valid only while that list is unchanged. Contacts
    // without an id cannot be matched to a loan and are left out.
    QHash<std::int64_t, const Contact*> contacts;
    for (const Contact& contact : data.contacts)
        if (contact.id())
            contacts.insert(*contact.id(), &contact);
    QStringList borrowers;
    QStringList titles;
    borrowers.reserve(data.loans.size());
    titles.reserve(data.loans.size());
    // Each loan adds exactly one borrower and one title, so the ranks count loans. A loaded
    // contact's name goes before the name kept on the loan. Ranking goes by text, so two contacts
    // with the same full name share one entry.
    for (const Loan& loan : data.loans) {
        if (!loan.returnDate() || loan.returnDate()->isEmpty())
            ++s.openLoans;
        if (const auto found = contacts.constFind(loan.contactId()); found != contacts.cend())
            borrowers.append((*found)->fullName());
        else if (!loan.contactName().isEmpty())
            borrowers.append(loan.contactName());
        else
            borrowers.append(options.unknownContact);
        titles.append(loan.bookTitle().isEmpty() ? options.unknownContact : loan.bookTitle());
    }
    s.loanFigures = LoanStatistics::fromLoans(data.loans);
    s.topBorrowers = rankByCount(borrowers, 5);
    s.mostLentTitles = rankByCount(titles, 5);
}

void ratingGroups(const StatisticsData& data, StatisticsSnapshot& s)
{
    // Shelves were requested by their number of books, so the rated ones may still be fewer than
    // 3. A sum of 13 over 3 ratings gives 4.33, which integer division would cut to 4.
    for (const ShelfRatingSum& shelf : data.shelfRatingSums)
        if (shelf.ratedCount >= 3)
            s.tagRatingGroups.append(
                {shelf.name, double(shelf.ratingSum) / double(shelf.ratedCount), shelf.ratedCount});
    // Without members collectionReadCounts stays empty too, and its readers then take 0 for each
    // collection.
    if (!data.collectionMembers)
        return;
    QHash<std::int64_t, const Book*> booksById;
    booksById.reserve(data.books.size());
    for (const Book& book : data.books)
        if (book.id())
            booksById.insert(*book.id(), &book);
    for (const Collection& collection : data.collections) {
        const QList<std::int64_t> members = data.collectionMembers->value(collection.id());
        std::int64_t read = 0;
        std::int64_t rated = 0;
        std::int64_t ratingSum = 0;
        for (const std::int64_t id : members) {
            // Members that are not in the loaded book list count neither as read nor as rated.
            const auto found = booksById.constFind(id);
            if (found == booksById.cend())
                continue;
            if (isRead(**found))
                ++read;
            if (isRated(**found)) {
                ++rated;
                ratingSum += *(*found)->userRating();
            }
        }
        // Stored before the size check, so that collections too small for a rating group still get
        // their read count.
        s.collectionReadCounts.insert(collection.id(), read);
        if (collection.totalBooks() < 3 || rated < 3)
            continue;
        s.collectionRatingGroups.append(
            {collection.name(), double(ratingSum) / double(rated), rated});
    }
}

void collectionSubtitle(const StatisticsData& data, StatisticsSnapshot& s)
{
    if (data.collections.isEmpty())
        return;
    double completionSum = 0;
    std::int64_t readSum = 0;
    std::int64_t ownedSum = 0;
    for (const Collection& c : data.collections) {
        // A collection without books adds 0 yet stays in the divisor: 2 of 4 owned beside an empty
        // collection gives 0.5 / 2 and so "25".
        if (c.totalBooks() > 0)
            completionSum += double(c.ownedBooks()) / double(c.totalBooks());
        readSum += s.collectionReadCounts.value(c.id(), 0);
        ownedSum += c.ownedBooks();
    }
    s.collectionCompletion =
        wholePercentText(completionSum / double(data.collections.size()) * 100.0);
    s.collectionReadShare = ownedSum <= 0
                                ? QStringLiteral("0")
                                : wholePercentText(double(readSum) / double(ownedSum) * 100.0);
}

void catalogueFigures(const StatisticsData& data, StatisticsSnapshot& s)
{
    s.statusCounts = catalogue_figures::statusCounts(data.books);
    qsizetype authors = 0;
    s.topAuthors = catalogue_figures::topAuthors(data.books, 10, &authors);
    s.uniqueAuthors = authors;
    s.decades = catalogue_figures::decadeCounts(data.books);
    QList<QPointF> points;
    points.reserve(s.decades.size());
    // The size before each append is the new point's index, so x runs 0, 1, 2 and ascends as
    // smoothCurve requires.
    for (const DecadeCount& decade : s.decades)
        points.append(QPointF(double(points.size()), double(decade.count)));
    s.decadeCurve = catalogue_figures::smoothCurve(points, kTimelineSmoothness, kTimelineSteps);
    s.shelfFigures = catalogue_figures::shelves(data.tags);
    s.collectionFigures = catalogue_figures::collections(data.collections, s.collectionReadCounts);
}

} // namespace

QString wholePercentText(double value)
{
    // Adding 0.5 before floor sends halves upward below zero as well: -12.5 gives -12, where
    // std::round would give -13.
    return QString::number(static_cast<std::int64_t>(std::floor(value + 0.5)));
}

QList<RankEntry> rankByCount(const QStringList& names, qsizetype limit)
{
    // `index` maps a name to its position in `entries`. The names B, A, A, C with a limit of 2
    // collect as B 1, A 2, C 1, sort to A 2, B 1, C 1 and are cut to A 2, B 1.
    QList<RankEntry> entries;
    QHash<QString, qsizetype> index;
    for (const QString& name : names) {
        const auto found = index.constFind(name);
        if (found != index.cend()) {
            ++entries[*found].count;
            continue;
        }
        index.insert(name, entries.size());
        entries.append({name, 1});
    }
    // The sort must be stable to keep the order of first occurrence among equal counts, and it
    // must follow the counting, since it makes the positions in `index` stale.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RankEntry& a, const RankEntry& b) { return a.count > b.count; });
    // Without the check, resize would pad a shorter list with blank entries.
    if (entries.size() > limit)
        entries.resize(limit);
    return entries;
}

StatisticsSnapshot StatisticsSnapshot::build(const StatisticsData& data, const Options& options)
{
    StatisticsSnapshot s;
    summaryFigures(data, s);
    lendingFigures(data, options, s);
    if (data.sales) {
        const ordered_json& map = *data.sales;
        s.sales = SalesFigures{realOf(map, "total_revenue"), integerOf(map, "sales_count"),
                               realOf(map, "average_price")};
    }
    s.opLogStats = data.opLogStats;
    s.opLogEntityTypeCount = data.opLogEntityTypes ? data.opLogEntityTypes->size() : 0;
    if (data.tab)
        ratingGroups(data, s);
    collectionSubtitle(data, s);
    catalogueFigures(data, s);
    s.reading = ReadingFigures::build(data.books);
    // An invalid `now` stands for the moment of this call.
    s.dated = DatedReadingFigures::build(
        data.books, options.now.isValid() ? options.now : QDateTime::currentDateTime());
    s.goalYearly = data.goalYearly;
    s.goalProgress = data.goalProgress;
    s.books = data.books;
    s.loans = data.loans;
    s.tags = data.tags;
    s.collections = data.collections;
    return s;
}

} // namespace vellumora
