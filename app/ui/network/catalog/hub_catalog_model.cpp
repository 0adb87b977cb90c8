/*
 * Presents a catalogue to the grid as a filtered list. The rows stay in place while shown_ holds
 * the indices of those that match the query, so a search replaces only the indices. New rows and
 * new queries both end in show(), which resets the model.
 */
#include "ui/network/catalog/hub_catalog_model.h"

#include "utils/text/text_hash.h"

namespace vellumora {

int HubCatalogModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: an item has no children of its own.
    return parent.isValid() ? 0 : count();
}

const HubCatalogRow* HubCatalogModel::shownRow(int position) const
{
    if (position < 0 || position >= count())
        return nullptr;
    // Two steps: with shown_ holding 2 and 5, position 1 leads to rows_[5].
    return &rows_[shown_[std::size_t(position)]];
}

QVariant HubCatalogModel::data(const QModelIndex& index, int role) const
{
    const HubCatalogRow* row = shownRow(index.row());
    if (!row)
        return {};
    switch (role) {
    case TitleRole:
        // toString() copies the text, so the value handed out does not depend on the catalogue's
        // shared buffer.
        return row->shownTitle().toString();
    case AuthorRole:
        return row->author.toString();
    case CoverUrlRole:
        return row->coverUrl.toString();
    case IsNewRole:
        return row->isNew;
    case SeedRole:
        // The generated cover's colour follows the ISBN, as for the own books.
        return double(row->isbn.isEmpty() ? textHash(row->title.toString() + QLatin1Char('|') +
                                                     row->author.toString())
                                          : textHash(row->isbn.toString()));
    case AccessibleRole:
        return row->author.isEmpty()
                   ? row->shownTitle().toString()
                   : row->shownTitle().toString() + QStringLiteral(", ") + row->author.toString();
    default:
        return {};
    }
}

QHash<int, QByteArray> HubCatalogModel::roleNames() const
{
    return {{TitleRole, "title"}, {AuthorRole, "author"}, {CoverUrlRole, "coverUrl"},
            {IsNewRole, "isNew"}, {SeedRole, "seed"},     {AccessibleRole, "accessibleName"}};
}

void HubCatalogModel::show(std::vector<std::uint32_t> shown)
{
    const int before = count();
    beginResetModel();
    shown_ = std::move(shown);
    endResetModel();
    // Emitted after the reset and only for a different count, so listeners read the new value.
    if (count() != before)
        emit countChanged();
}

void HubCatalogModel::setRows(HubCatalogRows rows)
{
    rows_ = std::move(rows);
    // Searches all rows, because the old indices belong to the replaced ones.
    show(matchHubCatalogRows(rows_.rows(), query_));
}

void HubCatalogModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    // A query that holds the previous one can only match among its matches (typing on).
    const bool narrowing = !query_.isEmpty() && query.toLower().contains(query_.toLower());
    query_ = query;
    // Going from "har" to "harb" searches only the shown rows; going back to "ha" searches all of
    // them again.
    show(matchHubCatalogRows(rows_.rows(), query_, narrowing ? &shown_ : nullptr));
}

} // namespace vellumora
