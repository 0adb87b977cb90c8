#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vellumora {

// One card of the avatar editor: a title, the configuration field it sets, and its choices:
// labelled chips ({id, label}) or colour swatches ({id, color}). `selectedId` is the field's
// value, or the id shown for an empty field.
struct AvatarSection
{
    QString key; // unique across the section families: "people.mouth", "robot.mouth"
    QString titleKey;
    QString field;
    bool swatches = false;
    QVariantList options;
    QString selectedId;

    bool operator==(const AvatarSection&) const = default;
};

// The editor's sections for the views. Rows keep their delegates while only a selection
// changes; a new style family removes and inserts only the sections that differ.
class AvatarSectionsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the avatar editor's controller")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleKeyRole,
        FieldRole,
        KindRole,
        OptionsRole,
        SelectedRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Moves the rows to `next`: the sections whose keys are gone are removed, new ones
    // inserted in place, and changed ones updated.
    void update(std::vector<AvatarSection> next);
    const std::vector<AvatarSection>& sections() const { return sections_; }

private:
    std::vector<AvatarSection> sections_;
};

} // namespace vellumora
