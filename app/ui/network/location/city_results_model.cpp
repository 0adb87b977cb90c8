/*
 * Serves a flat list of cities to a QML view through named roles, replaced as a whole by
 * setCities.
 */
#include "city_results_model.h"

namespace vellumora {

int CityResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(cities_.size());
}

QVariant CityResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const CityRecord& city = cities_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NameRole:
        return city.name;
    case SubtitleRole:
        // A city without a subtitle gives an empty string, so the view always gets text for this
        // role.
        return city.subtitle().value_or(QString());
    case CityIdRole:
        return QVariant::fromValue(city.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> CityResultsModel::roleNames() const
{
    return {{NameRole, "name"}, {SubtitleRole, "subtitle"}, {CityIdRole, "cityId"}};
}

void CityResultsModel::setCities(std::vector<CityRecord> cities)
{
    // The reset pair has to enclose the assignment, so that views drop their old rows.
    beginResetModel();
    cities_ = std::move(cities);
    endResetModel();
}

} // namespace vellumora
