/*
 * Holds the editor's sections as a flat list for QML and replaces them by difference, not by a
 * model reset. update() takes the complete new list, matches it to the held rows by key, and
 * signals removals, insertions and changes one row at a time. The views then read the values back
 * through data(), under the names roleNames() gives.
 */
#include "ui/gamification/avatar/avatar_sections_model.h"

#include <algorithm>

namespace vellumora {

int AvatarSectionsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(sections_.size());
}

QVariant AvatarSectionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const AvatarSection& s = sections_[std::size_t(index.row())];
    switch (role) {
    case KeyRole:
        return s.key;
    case TitleKeyRole:
        return s.titleKey;
    case FieldRole:
        return s.field;
    case KindRole:
        return s.swatches ? QStringLiteral("swatches") : QStringLiteral("chips");
    case OptionsRole:
        return s.options;
    case SelectedRole:
        return s.selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> AvatarSectionsModel::roleNames() const
{
    return {{KeyRole, "sectionKey"}, {TitleKeyRole, "titleKey"}, {FieldRole, "field"},
            {KindRole, "kind"},      {OptionsRole, "options"},   {SelectedRole, "selectedId"}};
}

// Keys must be unique, and sections found in both lists must stand in the same order, or a
// leftover duplicate would stay behind. From A, B, C to A, X, C: B is removed, row 1 then holds C,
// so X is inserted before it, and row 2 matches.
void AvatarSectionsModel::update(std::vector<AvatarSection> next)
{
    const auto hasKey = [](const std::vector<AvatarSection>& list, const QString& key) {
        return std::any_of(list.begin(), list.end(),
                           [&key](const AvatarSection& s) { return s.key == key; });
    };
    // Sections are always listed in one global order, so a removal pass and an insertion pass
    // line the rows up with `next`.
    for (int row = int(sections_.size()) - 1; row >= 0; --row) {
        if (hasKey(next, sections_[std::size_t(row)].key))
            continue;
        beginRemoveRows({}, row, row);
        // Going from the last row down, an erase shifts only rows already checked.
        sections_.erase(sections_.begin() + row);
        endRemoveRows();
    }
    for (std::size_t row = 0; row < next.size(); ++row) {
        if (row < sections_.size() && sections_[row].key == next[row].key) {
            if (!(sections_[row] == next[row])) {
                // A new selection alone leaves the chips in place.
                const bool selectionOnly = sections_[row].options == next[row].options;
                sections_[row] = next[row];
                const QModelIndex at = index(int(row));
                // An empty role list tells the views that every role may have changed. Naming only
                // the selection relies on a key fixing its title, field and kind.
                emit dataChanged(at, at, selectionOnly ? QList<int>{SelectedRole} : QList<int>{});
            }
            continue;
        }
        beginInsertRows({}, int(row), int(row));
        sections_.insert(sections_.begin() + std::ptrdiff_t(row), next[row]);
        endInsertRows();
    }
}

} // namespace vellumora
