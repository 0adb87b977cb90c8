#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// People and libraries as the loan pickers list them: a label, an icon name, an optional second
// line and the label's first letter for the avatar. A model, so that thousands of contacts stay
// virtual in the views.
class PersonListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the controllers")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row
    {
        QString label;
        QString icon;
        QString detail;
    };
    enum Roles { LabelRole = Qt::UserRole + 1, IconRole, DetailRole, InitialRole };

    explicit PersonListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    // The upper-case first character of `label`, "?" when it is empty.
    static QString initialOf(const QString& label);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> rows_;
};

} // namespace vellumora
