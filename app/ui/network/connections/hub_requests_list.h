#pragma once

#include "models/network/hub_follow.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

class HubDirectoryProvider;

// The follow requests waiting for this library's answer in the hub directory, one tile each,
// answered in place. Approving seals this library's contact text to the follower's published key;
// a follower without one is approved without a contact. The tiles follow the provider.
class HubRequestsList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the my-network tab")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, IsNodeIdRole, InitialRole };

    explicit HubRequestsList(HubDirectoryProvider& directory, QObject* parent = nullptr);

    int count() const { return int(tiles_.size()); }

    Q_INVOKABLE void approve(qint64 followId);
    Q_INVOKABLE void reject(qint64 followId);
    Q_INVOKABLE void block(qint64 followId);
    QCoro::Task<bool> answer(std::int64_t followId, QString decision);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    struct Tile
    {
        std::int64_t id = 0;
        QString text;
        bool isNodeId = false;
        QString initial;
        bool operator==(const Tile&) const = default;
    };
    void rebuild();
    std::optional<HubFollow> requestWith(std::int64_t followId) const;

    QPointer<HubDirectoryProvider> directory_;
    std::vector<Tile> tiles_;
};

} // namespace vellumora
