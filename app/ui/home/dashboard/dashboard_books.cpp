/*
 * Sorts a catalogue list into the dashboard's strips and turns strip entries into maps for QML.
 * build() first moves the list into the result and then records only positions in it, so the lists
 * hold only as long as `source` is not reordered or replaced by itself. strip() resolves those
 * positions later and adds the reading status to the map from bookCardItem().
 */
#include "ui/home/dashboard/dashboard_books.h"

#include "ui/theme/palettes/book_color_seed.h"
#include "utils/covers/cover_url_resolver.h"

#include <QVariantMap>

#include <algorithm>

namespace vellumora {

namespace {

bool hasReadingStatus(const Book& book, QLatin1String status)
{
    return book.readingStatus() && *book.readingStatus() == status;
}

} // namespace

DashboardBooks DashboardBooks::build(QList<Book> books, bool dropBorrowed)
{
    DashboardBooks out;
    out.source = std::move(books);
    const QList<Book>& all = out.source;
    out.kept.reserve(all.size());
    // Indexed by catalogue position, not by place in `kept`, so that the sort can look ids up
    // directly. Entries of dropped books stay 0 and are not read.
    std::vector<std::int64_t> ids(all.size());
    for (int i = 0; i < all.size(); ++i) {
        if (dropBorrowed && hasReadingStatus(all[i], QLatin1String("borrowed")))
            continue;
        ids[i] = all[i].id().value_or(0);
        out.kept.push_back(i);
    }
    out.byIdDescending = out.kept;
    std::stable_sort(out.byIdDescending.begin(), out.byIdDescending.end(),
                     [&ids](int a, int b) { return ids[a] > ids[b]; });
    for (const int i : out.byIdDescending) {
        const Book& book = all[i];
        if (hasReadingStatus(book, QLatin1String("reading")))
            out.reading.push_back(i);
        // The else belongs to this test alone: a to_read book never enters `recent`, while one
        // being read can be in both. With ids 9 (to_read), 8 (reading) and 7 (no status), `recent`
        // gets 8 and 7.
        if (hasReadingStatus(book, QLatin1String("to_read")))
            out.toRead.push_back(i);
        else if (out.recent.size() < kRecentCount)
            out.recent.push_back(i);
    }
    return out;
}

QVariantList DashboardBooks::strip(const std::vector<int>& list) const
{
    QVariantList items;
    const int count = std::min<int>(static_cast<int>(list.size()), kStripCount);
    for (int n = 0; n < count; ++n) {
        const Book& book = source[list[n]];
        QVariantMap item = bookCardItem(book);
        item.insert(QStringLiteral("readingStatus"), book.readingStatus().value_or(QString()));
        items.append(item);
    }
    return items;
}

QVariantMap bookCardItem(const Book& book)
{
    return {
        {QStringLiteral("id"), book.id() ? QVariant::fromValue(*book.id()) : QVariant()},
        {QStringLiteral("title"), book.title()},
        {QStringLiteral("author"), book.author().value_or(QString())},
        {QStringLiteral("coverUrl"),
         CoverUrlResolver::resolveForLocal(book.storedCoverUrl(), book.isbn()).value_or(QString())},
        // The generated cover's hue, as the library's grid picks it for the same book.
        {QStringLiteral("seed"), double(bookColorSeed(book))},
    };
}

} // namespace vellumora
