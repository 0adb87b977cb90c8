#pragma once

#include "models/network/city_record.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

// The cities a picker shows: name, and the region line under it when the city has one.
class CityResultsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the city picker")

public:
    enum Role { NameRole = Qt::UserRole + 1, SubtitleRole, CityIdRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCities(std::vector<CityRecord> cities);
    const std::vector<CityRecord>& cities() const { return cities_; }

private:
    std::vector<CityRecord> cities_;
};

} // namespace vellumora
