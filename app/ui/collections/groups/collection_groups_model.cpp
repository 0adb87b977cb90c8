/*
 * Presents the books a list currently shows as one row per group, built in two stages. The loaded
 * books and the memberships give collectionOf_, which is made again only when marked stale, and
 * regroup() combines it with the shown positions into groups_. The groups hold positions into the
 * book list, not books, so rows read the list's present contents and regroup() has to follow a
 * load or a filter. Texts are translated when a role is read, in the locale of the settings.
 */
#include "ui/collections/groups/collection_groups_model.h"

#include "models/book_list/book_list_model.h"
#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/collections/collection_style.h"
#include "ui/theme/palettes/book_color_seed.h"

namespace vellumora {

CollectionGroupsModel::CollectionGroupsModel(const BookListModel& books,
                                             const ThemeProvider& settings, QObject* parent)
    : QAbstractListModel(parent), books_(books), settings_(settings)
{
    // A load only marks the mapping stale; the groups stay as they were until regroup() is called,
    // which then maps the new books first.
    connect(&books_, &BookListModel::booksLoaded, this, [this] { collectionOfStale_ = true; });
}

int CollectionGroupsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows of a flat list have no children, so only the root reports
    // the groups.
    return parent.isValid() ? 0 : count();
}

QString CollectionGroupsModel::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

QString CollectionGroupsModel::counted(const char* key, qint64 count) const
{
    return TranslationService::plural(settings_.locale(), QString::fromLatin1(key), count);
}

void CollectionGroupsModel::setMemberships(QList<Collection> collections,
                                           QList<CollectionMembers> members)
{
    collections_ = std::move(collections);
    members_ = std::move(members);
    hasMemberships_ = true;
    // Without this flag regroup() would reuse the mapping made from the previous memberships.
    collectionOfStale_ = true;
    regroup();
}

void CollectionGroupsModel::regroup()
{
    if (collectionOfStale_) {
        collectionOf_ = collectionOfEachBook(books_.books(), collections_, members_);
        collectionOfStale_ = false;
    }
    // Taken before the reset so that countChanged goes out only for a different number: a filter
    // that leads from 5 groups to 5 others resets the rows but leaves the count alone.
    const int before = count();
    beginResetModel();
    groups_ =
        groupBooksByCollection(books_.shownPositions(), collectionOf_, int(collections_.size()));
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void CollectionGroupsModel::retranslate()
{
    // An empty model has no first or last row to name. With three groups the range is rows 0 to 2,
    // and giving no roles marks all of them as changed.
    if (!groups_.empty())
        emit dataChanged(index(0), index(count() - 1));
}

std::optional<Collection> CollectionGroupsModel::collectionAt(int row) const
{
    // A negative collection marks a group outside the collections; it is no index into
    // collections_, so it has to be caught before the lookup below.
    if (row < 0 || row >= count() || groups_[std::size_t(row)].collection < 0)
        return std::nullopt;
    return collections_[groups_[std::size_t(row)].collection];
}

QList<Book> CollectionGroupsModel::booksAt(int row) const
{
    QList<Book> out;
    if (row < 0 || row >= count())
        return out;
    const CollectionGroup& group = groups_[std::size_t(row)];
    out.reserve(qsizetype(group.books.size()));
    for (const int position : group.books)
        out << books_.books()[position];
    return out;
}

QString CollectionGroupsModel::nameAt(int row) const
{
    const std::optional<Collection> collection = collectionAt(row);
    return collection ? collection->name() : text("collection_group_uncollected");
}

int CollectionGroupsModel::ownedAt(int row) const
{
    if (row < 0 || row >= count())
        return 0;
    return ownedCount(books_.books(), groups_[std::size_t(row)]);
}

bool CollectionGroupsModel::isSingleBook(int row) const
{
    if (row < 0 || row >= count())
        return false;
    const CollectionGroup& group = groups_[std::size_t(row)];
    // Both conditions count: a collection with one book is still a stack, and so is a group
    // without a collection that holds several books.
    return group.collection < 0 && group.books.size() == 1;
}

QVariant CollectionGroupsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const int row = index.row();
    const CollectionGroup& group = groups_[std::size_t(row)];
    const QList<Book>& all = books_.books();
    // Read for every role, stacks included, so each group must hold at least one book.
    const Book& first = all[group.books.front()];
    const auto textOf = [](const std::optional<QString>& value) {
        return value.value_or(QString());
    };
    const QString total = counted("books_count", qint64(group.books.size()));
    switch (role) {
    case KindRole:
        return isSingleBook(row) ? QStringLiteral("book") : QStringLiteral("stack");
    case NameRole:
        return nameAt(row);
    case TotalRole:
        return int(group.books.size());
    case OwnedCountRole:
        return ownedAt(row);
    case CoversRole:
        return stackCoverUrls(all, group);
    case PlaceholderColorRole:
        return CollectionStyle::colorFromName(nameAt(row));
    case ToolTipRole:
        return nameAt(row) + QLatin1Char('\n') + total + QStringLiteral(" - ") +
               counted("owned_count", ownedAt(row));
    case AccessibleRole:
        return nameAt(row) + QStringLiteral(", ") + total + QStringLiteral(". ") +
               text("collection_group_tap_hint");
    case TitleRole:
        return first.title();
    case AuthorRole:
        return textOf(first.author());
    case CoverUrlRole:
        return first.coverUrl().value_or(QString());
    case StatusRole:
        return textOf(first.readingStatus());
    case OwnedRole:
        return first.owned();
    case SeedRole:
        return double(bookColorSeed(first));
    default:
        return {};
    }
}

QHash<int, QByteArray> CollectionGroupsModel::roleNames() const
{
    return {{KindRole, "kind"},         {NameRole, "name"},
            {TotalRole, "total"},       {OwnedCountRole, "ownedCount"},
            {CoversRole, "covers"},     {PlaceholderColorRole, "placeholderColor"},
            {ToolTipRole, "toolTip"},   {AccessibleRole, "accessibleName"},
            {TitleRole, "title"},       {AuthorRole, "author"},
            {CoverUrlRole, "coverUrl"}, {StatusRole, "readingStatus"},
            {OwnedRole, "owned"},       {SeedRole, "seed"}};
}

} // namespace vellumora
